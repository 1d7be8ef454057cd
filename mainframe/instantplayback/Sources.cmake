# The instant-playback pop-ups. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    instantplayback/IInstantPlayback.h
    MainFrameInstantPlayback.cpp)
