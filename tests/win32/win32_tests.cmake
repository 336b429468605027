# Included by src/platform/win32/CMakeLists.txt (the mingw project); the Linux build never reads
# this folder, which is why it has no CMakeLists.txt of its own.
set(ZP_WIN32_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(zp_win32_test_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/harness/win32_test_main.cpp)
target_include_directories(zp_win32_test_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/harness)
target_link_libraries(zp_win32_test_main PUBLIC zp_win32)

# zp_add_win32_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s]): a console program run through Wine
# by CTest.
function(zp_add_win32_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    list(TRANSFORM T_SOURCES PREPEND ${ZP_WIN32_TEST_DIR}/)
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE zp_win32_test_main ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS win32 TIMEOUT ${T_TIMEOUT})
endfunction()

zp_add_win32_test(win32_smoke_test SOURCES smoke_test.cpp)
zp_add_win32_test(win_native_test SOURCES win_native_test.cpp)
zp_add_win32_test(win_clipboard_test SOURCES win_clipboard_test.cpp)
zp_add_win32_test(win_files_test SOURCES win_files_test.cpp)
zp_add_win32_test(win_process_test SOURCES win_process_test.cpp)
zp_add_win32_test(win_shell_test SOURCES win_shell_test.cpp)
# crypt32 only for the test's own calls: the layer binds DPAPI at run time.
zp_add_win32_test(windows_dpapi_test SOURCES windows_dpapi_test.cpp LIBS crypt32)
