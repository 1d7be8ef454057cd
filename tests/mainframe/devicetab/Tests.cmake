# Tests of this concern built on its own: target_sources(test_mainframe PRIVATE ...).
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ReconnectStreamsTest.cpp)
