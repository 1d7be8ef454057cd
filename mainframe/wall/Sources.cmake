# The video wall. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    wall/IWall.h
    MainFrameWall.cpp
    MainFrameWallCells.cpp
    MainFrameWallPush.cpp
    MainFrameWallRibbon.cpp
    MainFrameWallSend.cpp)
