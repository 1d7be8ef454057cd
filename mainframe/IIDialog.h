#pragma once

#include "mainframe/IDialog.h"

#include <vector>

// The dialog registry: windows register themselves when they are made and are told to reload
// their texts after a language change. UI thread only.
class IIDialog {
public:
    virtual ~IIDialog() = default;
    virtual void Register(IDialog* dialog) = 0;
    virtual void Unregister(IDialog* dialog) = 0;
    virtual void UpdateAll() = 0;
};

// Pointers only; the registry owns none of the windows. A window unregisters itself before it
// is destroyed.
class CIIDialog : public IIDialog {
public:
    // Appends the dialog unless it is registered already.
    void Register(IDialog* dialog) override;
    // Removes every entry equal to the dialog.
    void Unregister(IDialog* dialog) override;
    // ReloadString on every entry, in registration order. An entry that unregisters itself
    // (or another) meanwhile is not visited twice nor after its removal.
    void UpdateAll() override;

    const std::vector<IDialog*>& Dialogs() const { return m_dialogs; }

private:
    std::vector<IDialog*> m_dialogs;
};
