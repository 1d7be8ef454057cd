# Device messages and the connection workers. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    devicemsg/IDeviceWorkers.h
    MainFrameDeviceMessages.cpp
    MainFrameWorkers.cpp)
