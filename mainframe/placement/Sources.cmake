# Placement into the live cells and the selection feedback. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    placement/ISelection.h
    placement/SelectionController.cpp
    placement/SelectionController.h
    placement/SelectionPlacement.cpp)
