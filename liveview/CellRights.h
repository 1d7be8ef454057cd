#pragma once

// The current user's live-view rights as a cell command asks them when it runs: the cell's
// menu may have been opened for the previous user, and the hot keys run the same commands.
// Logged out, no command is allowed; the cameras are those of the account the logout made
// current. Holds a temporary copy of the current account, as every rights question takes one.
// UI thread only.

#include <QString>

#include <memory>

class CAccount;

class CCellRights {
public:
    CCellRights();
    ~CCellRights();
    CCellRights(const CCellRights&) = delete;
    CCellRights& operator=(const CCellRights&) = delete;

    bool ImageRatio() const;
    bool DisableLiveview() const;
    bool ImageEffect() const;
    bool Snapshot() const;
    bool StreamType() const;
    // The account may use the device (or NVR channel) of that key; for a playback channel, the
    // channel whose recording it plays.
    bool MayUse(const QString& deviceKey) const;

private:
    std::unique_ptr<CAccount> m_account;
    bool m_loggedOut = false;
};
