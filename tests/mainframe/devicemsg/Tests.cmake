# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DeviceWorkersControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MassStopLockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BatchDeleteLockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelChoicesKeptTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MassStopCommandsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PauseResumeKeysTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EntriesInsideStopsTest.cpp)
