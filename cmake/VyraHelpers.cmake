# Build helpers. Every target names its sources explicitly in its folder's CMakeLists.txt.

# Precompiled headers for the product library: its sources are the Qt-heavy ones (widgets,
# dialogs, the frame), so parsing the common Qt and standard headers once saves more than loading
# the precompiled file costs. Measured on the two-core CI run, the lighter targets (the Qt Core
# libraries and the test suites) got slower with one, so they parse their headers as before.
# A precompiled header is only used where the compiler's definitions include its host's;
# -Winvalid-pch shows any source that cannot use one.
option(VYRA_PCH "Precompile the common Qt and standard headers of the product library" ON)
if(VYRA_PCH AND NOT VYRA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(VYRA_USE_PCH ON)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
else()
    set(VYRA_USE_PCH OFF)
endif()
set(VYRA_PCH_HEADERS <QString> <QByteArray> <QFile> <QDir> <QFileInfo> <QStringList> <QWidget>
    <QPainter> <QImage> <QTimer> <QPointer> <QApplication> <algorithm> <atomic> <cstdint>
    <cstring> <functional> <map> <memory> <mutex> <string> <thread> <vector>)

# vyra_pch(<target>): <target> builds the precompiled header.
function(vyra_pch target)
    if(VYRA_USE_PCH)
        target_precompile_headers(${target} PRIVATE ${VYRA_PCH_HEADERS})
    endif()
endfunction()

# vyra_pch_reuse(<target> <host>): <target> uses <host>'s precompiled header.
function(vyra_pch_reuse target host)
    if(VYRA_USE_PCH)
        target_precompile_headers(${target} REUSE_FROM ${host})
    endif()
endfunction()

option(VYRA_UNITY_TESTS "Compile the test sources of a suite in batches" ON)

# One GoogleTest executable per test folder: tests/<folder> -> test_<name>.
# The shared main (tests/common) creates the QApplication and a private HOME per process.
function(vyra_add_test name)
    # RESOURCE_LOCK: a CTest resource lock the suites hold; LOCKED_SUITES: only these suites
    # hold it (all of them when not given). HOSTILE_SUITES: these suites run once more, as
    # "<name>.Hostile.<suite>", with every wait on the UI thread made hostile
    # (VYRA_HOSTILE_WAITS=1, read by the main-window test fixture). TIMEOUT: seconds each suite
    # may take (suites that start programs: a program that hangs fails its suite instead of
    # stalling the run).
    cmake_parse_arguments(
        T "" "RESOURCE_LOCK;TIMEOUT" "SOURCES;LIBS;LOCKED_SUITES;HOSTILE_SUITES" ${ARGN})
    if(NOT T_SOURCES)
        return()
    endif()
    add_executable(test_${name} ${T_SOURCES})
    # Test sources are compiled in batches: each one costs seconds of the same test-framework
    # and Qt headers and their template code, which a batch pays once. As in the product library
    # (cmake/VyraClient.cmake), each test source includes what it uses and keeps its file-local
    # names its own, since batches regroup whenever a source is added.
    if(VYRA_UNITY_TESTS)
        set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # In a batch every source but the first counts as an included file, so fixtures in an
        # anonymous namespace would warn as if a header had declared them.
        target_compile_options(test_${name} PRIVATE -Wno-subobject-linkage)
    endif()
    target_link_libraries(test_${name} PRIVATE ${T_LIBS} vyra_test_main GTest::gtest GTest::gmock)
    # Suites over the product library share its precompiled header: one compile, no per-suite
    # header of their own (that was slower), and about a sixth less time per test source.
    if(vyra_client IN_LIST T_LIBS)
        vyra_pch_reuse(test_${name} vyra_client)
    endif()
    # Every test case starts its own process, so start-up is paid hundreds of times: a position
    # dependent executable skips about two million load-time relocations (a third of the CPU
    # time of a start). The thread sanitizer needs position independent executables.
    if(NOT VYRA_SANITIZE STREQUAL "thread")
        target_link_options(test_${name} PRIVATE -no-pie)
    endif()
    # One CTest test per GoogleTest suite: a suite's cases run in one process, which pays the
    # start of a sanitizer build once per suite instead of once per case. The list is made
    # when the executable is linked.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_suites.cmake)
    string(REPLACE ";" "," locked "${T_LOCKED_SUITES}")
    string(REPLACE ";" "," hostile "${T_HOSTILE_SUITES}")
    add_custom_command(TARGET test_${name} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -D BIN=$<TARGET_FILE:test_${name}> -D OUT=${list_file}
            -D NAME=${name} -D WD=${CMAKE_CURRENT_BINARY_DIR}
            -D DATA=${CMAKE_SOURCE_DIR}/tests/data "-D LOCK=${T_RESOURCE_LOCK}"
            "-D LOCKED=${locked}" "-D HOSTILE=${hostile}" "-D TIMEOUT=${T_TIMEOUT}"
            -P ${PROJECT_SOURCE_DIR}/cmake/VyraListSuites.cmake
        BYPRODUCTS ${list_file}
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${list_file})
endfunction()

# WIDGETS: the program's main is the shared one that runs the benchmarks inside an off-screen
# QApplication.
function(vyra_add_bench name)
    cmake_parse_arguments(B "WIDGETS" "" "SOURCES;LIBS" ${ARGN})
    if(B_WIDGETS)
        list(APPEND B_SOURCES ${PROJECT_SOURCE_DIR}/bench/common/WidgetBenchMain.cpp)
        list(APPEND B_LIBS Qt6::Widgets)
    endif()
    add_executable(bench_${name} ${B_SOURCES})
    target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark)
    set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

function(vyra_add_fuzz name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(fuzz_${name} ${F_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()
