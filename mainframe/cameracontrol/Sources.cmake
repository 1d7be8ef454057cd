# The task pane, the dewarping engines and the panorama settings. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    cameracontrol/CameraController.cpp
    cameracontrol/CameraController.h
    cameracontrol/ICameraControl.h)
