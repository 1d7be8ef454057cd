# The live grids and the live cells. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    live/CellsAudio.cpp
    live/CellsController.cpp
    live/CellsSnapshots.cpp
    live/CellsController.h
    live/ILiveCells.h
    live/ILiveGrid.h
    live/LiveController.cpp
    live/LiveController.h
    live/LiveViews.cpp)
