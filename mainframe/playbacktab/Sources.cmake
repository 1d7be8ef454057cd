# The time search and the Playback tab. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    playbacktab/IPlaybackTab.h
    playbacktab/PlaybackTabController.cpp
    playbacktab/PlaybackTabController.h
    playbacktab/PlaybackTimeSearch.cpp)
