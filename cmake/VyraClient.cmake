# The product folders are densely linked by design (the document owns the model, the main frame
# calls everything), so they build into one static library; each folder's CMakeLists.txt lists
# its own sources. The shell (mainframe/, app/) sits on top; app/ also holds the program's main.
add_library(vyra_client STATIC)
target_link_libraries(vyra_client PUBLIC vyra_platform_ui vyra_platform_core vyrasite vyra_imaging
    vyra_netsupport vyra_resources Qt6::Widgets Qt6::Concurrent PkgConfig::FFMPEG
    PkgConfig::PUGIXML PkgConfig::SQLITE3 PkgConfig::CURL PkgConfig::EVDEV vyra_mbedcrypto)
vyra_pch(vyra_client)
# A cold build on a small machine spends most of its time parsing the same headers again for each
# of the product's sources; compiling them in batches cuts that several times over.
# A batch is the next 8 sources in listed order, so adding or removing one source regroups every
# later batch: each source includes (and declares, and `using`s) all it uses itself instead of
# leaning on an earlier source of its batch, and a file-local name (anonymous namespace, static)
# is not defined again by a source of the same folder unless one of them is compiled alone (list
# below); otherwise the build breaks far from the change. To check, build once with
# -DVYRA_UNITY_PRODUCT=OFF -DVYRA_UNITY_TESTS=OFF -DVYRA_PCH=OFF (not in CI: a second compile).
option(VYRA_UNITY_PRODUCT "Compile the product sources in batches" ON)
if(VYRA_UNITY_PRODUCT)
    set_target_properties(vyra_client PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endif()
# Sources whose file-local helpers share a name with another source's, and sources added since
# the batches were laid out (a new batch member shifts every later batch, and some sources
# still lean on includes of their batch neighbours): compiled alone.
set(vyra_unity_alone cameractl/JoystickControl.cpp devices/NVSInfoXml.cpp emap/EmapTreeDlg.cpp
    events/EventSettingTabDlg.cpp xml/EnXMLDOMNode.cpp liveview/Snapshot.cpp
    devices/NVSInfoChannelSettings.cpp devices/DeviceManagerLookup.cpp)
if(TARGET vyra_dewarp)
    target_link_libraries(vyra_client PUBLIC vyra_dewarp vyra_dewarp_ui)
endif()
if(TARGET vyra_controls)
    target_link_libraries(vyra_client PUBLIC vyra_controls)
endif()

foreach(dir IN ITEMS
        xml
        settings
        runtime
        accounts
        devices
        devicemgmt
        liveview
        playback
        events
        emap
        cameractl
        videowall
        mainframe
        app)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
        add_subdirectory(${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/src/${dir})
    endif()
endforeach()

list(TRANSFORM vyra_unity_alone PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${vyra_unity_alone} TARGET_DIRECTORY vyra_client
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

add_executable(Vyra-Client ${CMAKE_SOURCE_DIR}/app/main.cpp)
target_link_libraries(Vyra-Client PRIVATE vyra_client)
