# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/UsersControllerTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PaneRightsEndToEndTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RightsPathsEndToEndTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AccountEditTourTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AccountEditPopupsTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/DeniedNvrChannelsTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SwitchUserInsideStopsTest.cpp)
