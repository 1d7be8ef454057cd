# Tests of this concern built on its own.
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CameraControllerTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PtzPadOnvifTest.cpp)
target_sources(test_mainframe PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PanoramaViewChangeTest.cpp)
