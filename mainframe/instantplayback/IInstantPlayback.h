#pragma once

// The instant-playback pop-ups as the other concerns see them.

class CInstantPlaybackPopups;

namespace vyra {

class IInstantPlayback {
public:
    virtual ~IInstantPlayback() = default;
    // Closes every pop-up and returns when all their close runs have ended.
    virtual bool CloseAllInstantPlaybackPopups() = 0;
    // Closes, without waiting, the pop-ups of cameras the current user may no longer play back.
    virtual void CloseRefusedInstantPlaybackPopups() = 0;
    // Null without a document.
    virtual CInstantPlaybackPopups* InstantPlaybackPopups() = 0;
    // Some pop-up is open (nothing is made to answer).
    virtual bool HasInstantPlaybackPopups() const = 0;
};

} // namespace vyra
