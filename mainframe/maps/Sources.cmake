# The map tree pane, the picture-map canvas and the geographic map. Paths are relative to mainframe/.
target_sources(vyra_client PRIVATE
    maps/IMaps.h
    maps/MapRecordEndpoint.cpp
    maps/MapRecordEndpoint.h
    maps/MapsController.cpp
    maps/MapsController.h
    maps/MapsUi.cpp
    maps/MapsUiHost.cpp)
