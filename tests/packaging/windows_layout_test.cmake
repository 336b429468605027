# The program's Windows layout, checked without Windows:
# 1. the real targets of this build tree went through the layout rules (LAYOUT, written at
#    configure time by src/CMakeLists.txt);
# 2. stand-ins made by the same rules with mingw-w64 are a window program and a module without
#    "lib", and `cmake --install` puts the module and the library it links beside the program,
#    without Windows' own libraries; windeployqt is given the program and the module, and the
#    library its plugin links goes beside the program too; the program carries its icon, its
#    manifest and the project's version;
# 3. without a windeployqt, configuring stops.
# cmake -DROOT=<source tree> -DLAYOUT=<file> -DWORK=<scratch folder> -P windows_layout_test.cmake

include(${ROOT}/cmake/program_layout.cmake)

function(expect what actual wanted)
    if(NOT "${actual}" STREQUAL "${wanted}")
        message(FATAL_ERROR "${what}: '${actual}', expected '${wanted}'")
    endif()
endfunction()

file(STRINGS ${LAYOUT} _lines)
foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([a-z0-9_]+)=(.*)$")
        set(real_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
endforeach()
expect("program's name" "${real_program}" "${ZP_PROGRAM_NAME}")
expect("program's WIN32_EXECUTABLE" "${real_win32_executable}" "ON")
expect("program's layout" "${real_program_layout}" "program")
expect("audio module's name" "${real_audio_module}" "${ZP_AUDIO_MODULE_NAME}")
expect("audio module's layout" "${real_audio_layout}" "module")
if(NOT real_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "the build's version '${real_version}' is not major.minor.patch")
endif()
message(STATUS "the build tree's targets follow the layout rules")

find_program(_mingw x86_64-w64-mingw32-g++-posix)
find_program(_objdump x86_64-w64-mingw32-objdump)
# Windows' own libraries as Wine builds them: what the stand-ins import is found, not copied.
set(_system /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
if(NOT _mingw OR NOT _objdump OR NOT EXISTS ${_system}/kernel32.dll)
    message("SKIP: no mingw-w64 or Wine to build the stand-ins with")
    return()
endif()

file(REMOVE_RECURSE ${WORK})
set(_build ${WORK}/build)
set(_installed ${WORK}/installed)
# Another version than the build's: the resources take the project's, whichever it is.
set(_version 4.5.6)
set(_configure ${CMAKE_COMMAND} -S ${ROOT}/tests/packaging/windows_layout
               -DCMAKE_TOOLCHAIN_FILE=${ROOT}/cmake/mingw-w64-x86_64.cmake
               -DZP_WINDOWS_SYSTEM_FOLDER=${_system})
foreach(_step IN ITEMS configure build install)
    if(_step STREQUAL configure)
        set(_command ${_configure} -B ${_build} -DSTANDIN_VERSION=${_version})
    elseif(_step STREQUAL build)
        set(_command ${CMAKE_COMMAND} --build ${_build})
    else()
        set(_command ${CMAKE_COMMAND} --install ${_build} --prefix ${_installed})
    endif()
    execute_process(COMMAND ${_command} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out
                    ERROR_VARIABLE _out)
    if(_rc)
        message(FATAL_ERROR "${_step} of the stand-ins failed:\n${_out}")
    endif()
endforeach()

# The module and the library it links beside the program, windeployqt's plugin in its folder and
# the library the plugin links beside the program; nothing of Windows' own.
file(GLOB_RECURSE _files RELATIVE ${_installed} ${_installed}/*)
list(SORT _files)
set(_wanted libecho_standin.dll ${ZP_PROGRAM_NAME}.exe ${ZP_AUDIO_MODULE_NAME}.dll
            multimedia/plugin_standin.dll libplugin_library_standin.dll)
list(SORT _wanted)
expect("installed files" "${_files}" "${_wanted}")
file(READ ${_build}/windeployqt-arguments.txt _arguments)
expect("windeployqt's arguments" "${_arguments}"
       "--no-translations --dir . ${ZP_PROGRAM_NAME}.exe ${ZP_AUDIO_MODULE_NAME}.dll\n")

# A window program: the GUI subsystem, so Windows opens no console with it.
execute_process(COMMAND ${_objdump} -p ${_installed}/${ZP_PROGRAM_NAME}.exe
                OUTPUT_VARIABLE _headers RESULT_VARIABLE _rc)
if(_rc OR NOT _headers MATCHES "Subsystem[ \t]+00000002")
    message(FATAL_ERROR "the program is not a window program:\n${_headers}")
endif()

# Its resources: the icon Qt gives its windows (a group of the icon file's six sizes), the
# version and the manifest, each of the type and number Windows looks them up by.
string(REGEX MATCH "The \\.rsrc Resource Directory section:.*" _resources "${_headers}")
foreach(_type IN ITEMS "0x000003" "0x00000e" "0x000010" "0x000018")
    if(NOT _resources MATCHES "\n[0-9a-f]+   Entry: ID: ${_type},")
        message(FATAL_ERROR "no resource of type ${_type}:\n${_resources}")
    endif()
endforeach()
string(REGEX MATCHALL "\n[0-9a-f]+     Entry: ID: 0x0000[0-9a-f][0-9a-f], Value: 0x8" _names
       "${_resources}")
list(LENGTH _names _count)
# Six icons, the version's 1 and the manifest's 1 (CREATEPROCESS_MANIFEST_RESOURCE_ID).
expect("resources numbered" "${_count}" "8")
if(NOT _resources MATCHES "Entry: name: [^\n]*: IDI_ICON1,")
    message(FATAL_ERROR "no icon named IDI_ICON1:\n${_resources}")
endif()
file(READ ${_installed}/${ZP_PROGRAM_NAME}.exe _image HEX)
function(expect_bytes what hex)
    string(FIND "${_image}" "${hex}" _at)
    if(_at LESS 0)
        message(FATAL_ERROR "the program lacks ${what}")
    endif()
endfunction()
function(utf16 out text)
    string(HEX "${text}" _hex)
    string(REGEX REPLACE "(..)" "\\100" _hex "${_hex}")
    set(${out} "${_hex}" PARENT_SCOPE)
endfunction()
# VS_FIXEDFILEINFO: its signature, its structure's version, then 4.5 and 6.0 as 16-bit halves.
expect_bytes("the version's numbers" "bd04effe0000010005000400000006000500040000000600")
foreach(_text IN ITEMS "FileVersion" "${_version}" "${ZP_PRODUCT_TITLE}" "${ZP_PROGRAM_NAME}.exe")
    utf16(_hex "${_text}")
    expect_bytes("the text '${_text}' in its version" "${_hex}")
endforeach()
foreach(_text IN ITEMS "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2"
                       "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
                       "<requestedExecutionLevel level=\"asInvoker\""
                       "version=\"${_version}.0\"")
    string(HEX "${_text}" _hex)
    expect_bytes("'${_text}' in its manifest" "${_hex}")
endforeach()

# No windeployqt to be found: configuring stops and says what is missing.
execute_process(COMMAND ${_configure} -B ${WORK}/without-windeployqt -DSTANDIN_WINDEPLOYQT=OFF
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc OR NOT _out MATCHES "windeployqt was not found")
    message(FATAL_ERROR "configuring without windeployqt did not stop (${_rc}):\n${_out}")
endif()
message(STATUS "the Windows stand-ins are laid out as the program needs")
