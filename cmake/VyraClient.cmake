# Subsystems 1 to 12 are densely linked by design (the document owns the model, the main frame
# calls everything), so they build into one static library, one folder per subsystem.
set(VYRA_CLIENT_DIRS app devices liveview mainframe controls devicemgmt playback events emap
    cameractl accounts videowall)
vyra_add_library(vyra_client
    DIRS ${VYRA_CLIENT_DIRS}
    EXCLUDE "/app/main\\.cpp$"
    LIBS vyra_platform_ui vyra_platform_core vyrasite vyra_dewarp vyra_imaging vyra_netsupport
         vyra_resources Qt6::Widgets Qt6::Concurrent PkgConfig::FFMPEG PkgConfig::PUGIXML
         PkgConfig::SQLITE3 PkgConfig::CURL vyra_mbedcrypto)

if(EXISTS ${CMAKE_SOURCE_DIR}/app/main.cpp)
    add_executable(Vyra-Client ${CMAKE_SOURCE_DIR}/app/main.cpp)
    target_link_libraries(Vyra-Client PRIVATE vyra_client)
endif()
