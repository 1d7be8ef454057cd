#pragma once

// The users of the frame: the switch-user and account dialogs (ribbon 62510, 32871) with their
// language hooks, and the rights refresh of the frame after a switch, a logout or an account
// edit.
//
// UI thread only.

#include "mainframe/users/IUsers.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CAccount;
class CSwitchUserDlg;
class CUACSettingDlg;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class UsersController final : public IUsers {
public:
    UsersController(IFrameServices& frame, ControllerLinks& links);
    ~UsersController() override;
    UsersController(const UsersController&) = delete;
    UsersController& operator=(const UsersController&) = delete;

    // The two dialogs (made once, hidden) and ribbon 62510 and 32871.
    void RegisterCommands();

    // Re-dresses the frame for the current user after a switch, a logout or an account edit:
    // tabs and ribbon controls by the rights, the user label, the tiles' live-allowed flags, a
    // running tour stopped, and the steps the panes added. Nothing without a document.
    void ApplyUserRights() override;
    // After the account dialog saved: the rights are applied again, but a running tour and the
    // view on screen stay unless the current account lost them (deleted, the sequence right
    // gone, the toured group or its shown layout or the selected group layout denied).
    void ApplyAccountEdit();
    // Liveview in front after a switch: the selected group layout when the user may see it
    // (else the tree's root is selected), or the operator's tiles again under the new rights.
    void ShowLiveviewForUser(const CAccount& account);
    // Command 62510: shows the switch-user dialog.
    void OnSwitchUser();
    // Command 32871: shows the account dialog.
    void ShowAccountManager() override;
    CSwitchUserDlg* SwitchUserDialog() const;
    CUACSettingDlg* AccountDialog() const;
    // A pane's own rights refresh, run at the end of ApplyUserRights.
    void AddUserRightsStep(std::function<void()> step) override;

private:
    // The rights refresh; `userChanged` also ends the tour and shows the live view again.
    void Redress(bool userChanged);
    bool CurrentAccountLostTheView() const;
    // Each tile's live-allowed flag by the current account; a refused device's picture is
    // blanked and its stream stopped. Waits for nothing.
    void ApplyTileRights();
    // The wall cells' cameras a user change allowed play, once no mass stop runs (looked at
    // again every 100 ms, `triesLeft` times); a cell gone or refused meanwhile plays nothing.
    void PlayAllowedWallCells(const QStringList& keys, int triesLeft);
    // Stops the device of `key` while the current account may not use it and no tile it may
    // use shows it.
    void StopRefusedDevice(const QString& key);
    // The map canvas's camera pop-ups of devices the current account may not use close.
    void CloseRefusedMapPopups();

    IFrameServices& m_frame;
    ControllerLinks& m_links;
    struct AccountDialogs;
    struct AccountDialogsDeleter {
        void operator()(AccountDialogs* dialogs) const;
    };
    std::unique_ptr<AccountDialogs, AccountDialogsDeleter> m_accountDialogs;
    std::vector<std::function<void()>> m_userRightsSteps;
};

} // namespace vyra
