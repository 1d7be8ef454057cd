# Device messages and the connection workers. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    devicemsg/DeviceWorkers.cpp
    devicemsg/DeviceWorkersController.cpp
    devicemsg/DeviceWorkersController.h
    devicemsg/IDeviceWorkers.h)
