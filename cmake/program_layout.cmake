# The program and the modules it loads, laid out as a Windows user's computer needs them. Included
# by src/CMakeLists.txt and by the Windows layout test (tests/packaging/windows_layout), which builds
# stand-ins of the same targets with mingw-w64.

# The names a Windows user's folder holds; the loader asks for the module by the same name.
set(ZP_PROGRAM_NAME zorim-pelvar)
set(ZP_AUDIO_MODULE_NAME zorim-pelvar-audio)

# A window program: on Windows no console opens with it, and none is shared with the children it
# starts (Qt then gives ffmpeg and PowerShell none either). Only Windows reads the property.
function(zp_program_target target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON ZP_LAYOUT program)
endfunction()

# A module beside the program, loaded by its bare name through QLibrary, which adds "lib" on Unix
# only: a GNU toolchain's "lib" prefix on Windows would name a file Qt never asks for.
function(zp_module_target target name folder)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name}
                          LIBRARY_OUTPUT_DIRECTORY ${folder} ZP_LAYOUT module)
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "")
    endif()
endfunction()

# Windows' own libraries, never copied: the system folder where Windows runs (a test gives its
# stand-in).
set(ZP_WINDOWS_SYSTEM_FOLDER "$ENV{SystemRoot}/System32" CACHE PATH
    "Windows' system folder, whose libraries are never copied beside the program")

# zp_windows_deploy(<program> MODULES <targets...> [FOLDERS <dirs...>]): on Windows,
# `cmake --install` puts the program, its modules and every library either links (found in the
# FOLDERS, the system folder and PATH), except Windows' own, in one folder. A deploy tool run on
# the program alone would not see what only a module links. Qt's own libraries and plugins (Qt
# Multimedia's backend among them) come from windeployqt, when there is one, given the modules too.
function(zp_windows_deploy program)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(D "" "" "MODULES;FOLDERS" ${ARGN})
    if(CMAKE_CROSSCOMPILING)
        # Off Windows the libraries' imports are read with the toolchain's objdump.
        install(CODE "
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
            set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND \"${CMAKE_OBJDUMP}\")")
    endif()
    install(TARGETS ${program} ${D_MODULES} RUNTIME_DEPENDENCY_SET zp_runtime
            RUNTIME DESTINATION . LIBRARY DESTINATION .)
    file(TO_CMAKE_PATH "${ZP_WINDOWS_SYSTEM_FOLDER}" _system)
    # Windows' paths ignore case ("C:/WINDOWS/system32"): the folder as a pattern of any case.
    set(_system_regex "")
    string(LENGTH "${_system}" _length)
    math(EXPR _last "${_length} - 1")
    foreach(_i RANGE ${_last})
        string(SUBSTRING "${_system}" ${_i} 1 _c)
        string(TOUPPER "${_c}" _upper)
        string(TOLOWER "${_c}" _lower)
        if(NOT _upper STREQUAL _lower)
            string(APPEND _system_regex "[${_upper}${_lower}]")
        elseif(_c MATCHES "[][+.*()^$?|\\]")
            string(APPEND _system_regex "\\${_c}")
        else()
            string(APPEND _system_regex "${_c}")
        endif()
    endforeach()
    install(RUNTIME_DEPENDENCY_SET zp_runtime DESTINATION .
            DIRECTORIES ${D_FOLDERS} ${_system}
            # The API sets resolve inside Windows, never to files.
            PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-"
            POST_EXCLUDE_REGEXES "^${_system_regex}/")
    if(TARGET Qt6::windeployqt)
        set(_modules "")
        foreach(_module IN LISTS D_MODULES)
            list(APPEND _modules "$<TARGET_FILE_NAME:${_module}>")
        endforeach()
        install(CODE "
            execute_process(COMMAND \"$<TARGET_FILE:Qt6::windeployqt>\" --no-translations
                                    --dir . \"$<TARGET_FILE_NAME:${program}>\" ${_modules}
                            WORKING_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE _rc)
            if(_rc)
                message(FATAL_ERROR \"windeployqt failed: \${_rc}\")
            endif()")
    endif()
endfunction()
