# The video wall. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    wall/IWall.h
    wall/WallController.cpp
    wall/WallController.h
    wall/WallCells.cpp
    wall/WallLinks.cpp
    wall/WallPush.cpp
    wall/WallRibbon.cpp
    wall/WallSend.cpp)
