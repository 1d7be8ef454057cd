#pragma once

// A window whose texts come from the string table: after a change of the user-interface
// language the dialog registry asks every registered window to read them again.
class IDialog {
public:
    IDialog() = default;
    virtual ~IDialog() = default;
    virtual void ReloadString() = 0;
};
