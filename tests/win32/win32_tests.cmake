# Included by src/platform/win32/CMakeLists.txt (the mingw project); the Linux build never reads
# this folder, which is why it has no CMakeLists.txt of its own.
set(ZP_WIN32_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(zp_win32_test_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/harness/win32_test_main.cpp)
target_include_directories(zp_win32_test_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/harness)
target_link_libraries(zp_win32_test_main PUBLIC zp_win32)

# zp_add_win32_test(<name> SOURCES ... [LIBS ...] [TIMEOUT s] [APP_BAR]): a console program run
# through Wine by CTest. APP_BAR: it docks app bars, which the shell lays out together on one edge
# whatever process registered them, so no two such programs run at once.
function(zp_add_win32_test name)
    cmake_parse_arguments(T "APP_BAR" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    list(TRANSFORM T_SOURCES PREPEND ${ZP_WIN32_TEST_DIR}/)
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE zp_win32_test_main ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS win32 TIMEOUT ${T_TIMEOUT})
    if(T_APP_BAR)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK app_bar)
    endif()
endfunction()

zp_add_win32_test(win32_smoke_test SOURCES smoke_test.cpp)
zp_add_win32_test(win_native_test SOURCES win_native_test.cpp APP_BAR)
zp_add_win32_test(win_clipboard_test SOURCES win_clipboard_test.cpp)
zp_add_win32_test(win_files_test SOURCES win_files_test.cpp)
zp_add_win32_test(win_process_test SOURCES win_process_test.cpp)
zp_add_win32_test(win_shell_test SOURCES win_shell_test.cpp)
# crypt32 only for the test's own calls: the layer binds DPAPI at run time.
zp_add_win32_test(windows_dpapi_test SOURCES windows_dpapi_test.cpp LIBS crypt32)
# A planted library beside the test program, which the binding must not take.
add_library(zp_fake_crypt SHARED ${ZP_WIN32_TEST_DIR}/fake_crypt_dll.cpp)
set_target_properties(zp_fake_crypt PROPERTIES PREFIX "" OUTPUT_NAME zp-planted-crypt
                      RUNTIME_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:windows_dpapi_test>)
target_link_options(zp_fake_crypt PRIVATE -static)
add_dependencies(windows_dpapi_test zp_fake_crypt)
# Its own program: its first dock installs the crash guard in front of the test's filter.
zp_add_win32_test(win_app_bar_test SOURCES win_app_bar_test.cpp APP_BAR)
zp_add_win32_test(win_mic_consent_test SOURCES win_mic_consent_test.cpp)
