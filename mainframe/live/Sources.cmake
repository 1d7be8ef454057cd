# The live grids and the live cells. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    live/ILiveCells.h
    live/ILiveGrid.h
    MainFrameCells.cpp
    MainFrameLive.cpp
    MainFrameViews.cpp)
