#pragma once

// The "HotKey Setting" page of the Settings sheet: one row per hot-key function with the
// function's name and a one-chord key editor. The page edits the frame's hot-key table in
// place. While it is open the listed keys are unregistered, so they can be typed into the
// editors; OK stores the chords and registers every key, Cancel registers them unchanged.
// Controls carry their ids as object names (group 1116, list 1117).
//
// UI thread only.

#include "platform/ui/PropertySheet.h"

#include <functional>

class CBasicListCtrl;
class CHotKeySettingControl;
class QGroupBox;

class CHotKeySettingDlg : public vyra::PropertyPage {
    Q_OBJECT
public:
    enum { IDC_GROUP = 1116, IDC_LIST = 1117 };
    static constexpr int kNameCell = 16;

    // What the page asks of the frame: all keys registered again, one id unregistered.
    struct Hooks {
        std::function<void()> registerAll;
        std::function<void(int id)> unregister;
    };

    CHotKeySettingDlg(CHotKeySettingControl& table, Hooks hooks, QWidget* parent = nullptr);

    CBasicListCtrl* List() const { return m_list; }

    // Fills the list and unregisters the listed keys; runs when the page is first shown.
    void OnInitDialog();
    void FillHotKeyList();
    void UnregisterListedHotKeys();
    void StoreHotKeys();

    // A chord typed for two functions is refused, naming the function that has it: only one
    // of them could ever be registered.
    bool canLeave() override;
    void apply() override; // OnOK
    void cancel() override; // OnCancel

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
    CHotKeySettingControl& m_table;
    Hooks m_hooks;
    QGroupBox* m_group = nullptr;
    CBasicListCtrl* m_list = nullptr;
};
