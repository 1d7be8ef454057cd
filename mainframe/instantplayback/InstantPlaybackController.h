#pragma once

// The instant-playback pop-ups: 32892 opens one for a camera of an NVR at the cursor, 32895
// (posted by a pop-up's worker after its close run) forgets and frees it, and the tab change, a
// change of user and the shutdown close them all.
//
// UI thread only.

#include "mainframe/instantplayback/IInstantPlayback.h"

#include <QString>

#include <memory>

struct InstantPlaybackRequest;

namespace vyra {

class ControllerLinks;
class IFrameServices;

class InstantPlaybackController : public IInstantPlayback {
public:
    // Points the instant-playback link at itself.
    InstantPlaybackController(IFrameServices& frame, ControllerLinks& links);
    ~InstantPlaybackController() override;
    InstantPlaybackController(const InstantPlaybackController&) = delete;
    InstantPlaybackController& operator=(const InstantPlaybackController&) = delete;

    // 32892, 32893 and 32895, and the pop-ups' shutdown step.
    void RegisterCommands();

    // Opens a hidden, disabled pop-up for the request's camera at the cursor; key gets its key.
    bool OpenInstantPlaybackPopup(const InstantPlaybackRequest& request, QString& key);
    void ShowInstantPlaybackPopup(const QString& key);
    void ForgetInstantPlaybackPopup(const QString& key);
    // Closes every pop-up and returns when all their close runs have ended (events run
    // meanwhile); the pop-ups are freed as their 32895 arrive.
    bool CloseAllInstantPlaybackPopups() override;
    void CloseRefusedInstantPlaybackPopups() override;
    // Null without a document.
    CInstantPlaybackPopups* InstantPlaybackPopups() override;
    bool HasInstantPlaybackPopups() const override;

private:
    IFrameServices& m_frame;
    ControllerLinks& m_links;
    struct InstantPopupsDeleter {
        void operator()(CInstantPlaybackPopups* popups) const;
    };
    std::unique_ptr<CInstantPlaybackPopups, InstantPopupsDeleter> m_instantPopups;
    // Close-all waits on the stack; the shutdown frees the pop-ups only when none is.
    int m_closeAllDepth = 0;
    bool m_releasePending = false;
};

} // namespace vyra
