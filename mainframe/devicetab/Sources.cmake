# The device tab (pane 127) and the LAN search. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    devicetab/DeviceTabController.cpp
    devicetab/DeviceTabController.h
    devicetab/DeviceTabLanSearch.cpp
    devicetab/IDeviceTab.h)
