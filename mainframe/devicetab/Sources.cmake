# The device tab (pane 127) and the LAN search. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    devicetab/IDeviceTab.h
    MainFrameDeviceTab.cpp
    MainFrameLanSearch.cpp)
