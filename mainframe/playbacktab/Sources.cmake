# The time search and the Playback tab. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    playbacktab/IPlaybackTab.h
    MainFramePlayback.cpp
    MainFrameTimeSearch.cpp)
