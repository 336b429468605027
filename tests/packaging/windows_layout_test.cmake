# The program's Windows layout, checked without Windows:
# 1. the real targets of this build tree went through the layout rules (LAYOUT, written at
#    configure time by src/CMakeLists.txt);
# 2. stand-ins made by the same rules with mingw-w64 are a window program and a module without
#    "lib", and `cmake --install` puts the module and the library it links beside the program,
#    without Windows' own libraries.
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
foreach(_step IN ITEMS configure build install)
    if(_step STREQUAL configure)
        set(_command ${CMAKE_COMMAND} -S ${ROOT}/tests/packaging/windows_layout -B ${_build}
                     -DCMAKE_TOOLCHAIN_FILE=${ROOT}/cmake/mingw-w64-x86_64.cmake
                     -DZP_WINDOWS_SYSTEM_FOLDER=${_system})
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

# The module and the library it links beside the program; nothing of Windows' own.
file(GLOB _files RELATIVE ${_installed} ${_installed}/*)
list(SORT _files)
set(_wanted libecho_standin.dll ${ZP_PROGRAM_NAME}.exe ${ZP_AUDIO_MODULE_NAME}.dll)
list(SORT _wanted)
expect("installed files" "${_files}" "${_wanted}")

# A window program: the GUI subsystem, so Windows opens no console with it.
execute_process(COMMAND ${_objdump} -p ${_installed}/${ZP_PROGRAM_NAME}.exe
                OUTPUT_VARIABLE _headers RESULT_VARIABLE _rc)
if(_rc OR NOT _headers MATCHES "Subsystem[ \t]+00000002")
    message(FATAL_ERROR "the program is not a window program:\n${_headers}")
endif()
message(STATUS "the Windows stand-ins are laid out as the program needs")
