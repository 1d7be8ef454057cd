# The instant-playback pop-ups. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    instantplayback/IInstantPlayback.h
    instantplayback/InstantPlaybackController.cpp
    instantplayback/InstantPlaybackController.h)
