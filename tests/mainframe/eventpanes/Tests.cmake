# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EventsControllerTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/EventRightsEndToEndTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AdvEventTreeRightsTest.cpp)
