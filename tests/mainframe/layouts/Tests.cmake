# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SequenceControllerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TourStepWaitTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowTextsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GroupLayoutRibbonTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GroupDeniedCellTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GroupRightsEndToEndTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GroupLayoutFromLaterPageTest.cpp)
