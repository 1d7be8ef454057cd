# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/LiveControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiveTilesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemoCameraStreamsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiveReturnTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExitDoorsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropReplaceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LiveSnapshotTest.cpp)
