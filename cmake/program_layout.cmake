# The program and the modules it loads, laid out as a Windows user's computer needs them. Included
# by src/CMakeLists.txt and by the Windows layout test (tests/packaging/windows_layout), which builds
# stand-ins of the same targets with mingw-w64.

# The names a Windows user's folder holds; the loader asks for the module by the same name.
set(ZP_PROGRAM_NAME zorim-pelvar)
set(ZP_AUDIO_MODULE_NAME zorim-pelvar-audio)
# What Explorer, Task Manager and the installer's shortcuts call the program (config.h's title).
set(ZP_PRODUCT_TITLE "Zorim Pelvar Skill Test & Interview")
set(_zp_layout_dir ${CMAKE_CURRENT_LIST_DIR})
set(_zp_windows_resources ${CMAKE_CURRENT_LIST_DIR}/../src/app/windows)

# A window program: on Windows no console opens with it, and none is shared with the children it
# starts (Qt then gives ffmpeg and PowerShell none either). Only Windows reads the property. On
# Windows it also carries its icon, its manifest and its version (the calling project's).
function(zp_program_target target)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON ZP_LAYOUT program)
    if(NOT WIN32)
        return()
    endif()
    if(NOT PROJECT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "The program's version '${PROJECT_VERSION}' is not major.minor.patch")
    endif()
    set(ZP_RC_VERSION ${PROJECT_VERSION})
    set(ZP_RC_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
    set(ZP_RC_VERSION_DOTS "${PROJECT_VERSION}.0")
    get_target_property(ZP_RC_NAME ${target} OUTPUT_NAME)
    if(NOT ZP_RC_NAME)
        set(ZP_RC_NAME ${target})
    endif()
    string(REPLACE "&" "&amp;" ZP_MANIFEST_TITLE "${ZP_PRODUCT_TITLE}")
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
    set(ZP_RC_ICON ${_zp_windows_resources}/zorim-pelvar.ico)
    set(ZP_RC_MANIFEST ${_out}/program.manifest)
    configure_file(${_zp_windows_resources}/program.manifest.in ${ZP_RC_MANIFEST} @ONLY)
    configure_file(${_zp_windows_resources}/program.rc.in ${_out}/program.rc @ONLY)
    target_sources(${target} PRIVATE ${_out}/program.rc)
    if(MSVC)
        # Its linker merges a listed manifest into the one it writes.
        target_sources(${target} PRIVATE ${ZP_RC_MANIFEST})
        set_source_files_properties(${_out}/program.rc PROPERTIES COMPILE_DEFINITIONS
                                    ZP_LINKER_MANIFEST)
    endif()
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

# windeployqt, which lays out Qt's libraries and plugins: Qt's target from Qt 6.5 on; before it
# the program in Qt's folder of programs (Qt's tools package); or the one ZP_WINDEPLOYQT names.
# A folder without Qt's plugins would not start, so a build without one stops here.
function(zp_find_windeployqt out)
    if(NOT ZP_WINDEPLOYQT AND TARGET Qt6::windeployqt)
        set(${out} "$<TARGET_FILE:Qt6::windeployqt>" PARENT_SCOPE)
        return()
    endif()
    set(_hints "")
    if(QT6_INSTALL_PREFIX AND QT6_INSTALL_BINS)
        list(APPEND _hints ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
    endif()
    if(TARGET Qt6::qmake)
        get_target_property(_qmake Qt6::qmake LOCATION)
        if(_qmake)
            get_filename_component(_qmake_folder "${_qmake}" DIRECTORY)
            list(APPEND _hints ${_qmake_folder})
        endif()
    endif()
    find_program(ZP_WINDEPLOYQT NAMES windeployqt windeployqt6 HINTS ${_hints}
                 DOC "windeployqt, which puts Qt's libraries and plugins beside the program")
    if(NOT ZP_WINDEPLOYQT)
        message(FATAL_ERROR "windeployqt was not found (looked in: ${_hints} and PATH). The "
                "installed folder needs it for Qt's libraries and plugins. Qt 6.5 and later "
                "bring it with Qt itself; before 6.5 it comes with Qt's tools (the qttools "
                "module). Name it with -DZP_WINDEPLOYQT=<path to windeployqt.exe>.")
    endif()
    set(${out} "${ZP_WINDEPLOYQT}" PARENT_SCOPE)
endfunction()

# zp_windows_deploy(<program> MODULES <targets...> [FOLDERS <dirs...>]): on Windows,
# `cmake --install` puts the program, its modules and every library either links (found in the
# FOLDERS, the system folder and PATH), except Windows' own, in one folder. A deploy tool run on
# the program alone would not see what only a module links. Qt's own libraries and plugins (Qt
# Multimedia's backend among them) come from windeployqt, given the modules too; the libraries
# those plugins link are then found by the same rules and put beside the program, where Windows
# looks for a plugin's libraries.
function(zp_windows_deploy program)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(D "" "" "MODULES;FOLDERS" ${ARGN})
    zp_find_windeployqt(_windeployqt)
    if(MINGW)
        # The compiler's runtime (libstdc++, libgcc, winpthread) lies beside the compiler.
        get_filename_component(_compiler_folder "${CMAKE_CXX_COMPILER}" DIRECTORY)
        list(APPEND D_FOLDERS ${_compiler_folder})
    endif()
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
    # The API sets resolve inside Windows, never to files.
    set(_pre "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-")
    set(_post "^${_system_regex}/")
    install(RUNTIME_DEPENDENCY_SET zp_runtime DESTINATION .
            DIRECTORIES ${D_FOLDERS} ${_system}
            PRE_EXCLUDE_REGEXES ${_pre} POST_EXCLUDE_REGEXES ${_post})
    set(_modules "")
    foreach(_module IN LISTS D_MODULES)
        list(APPEND _modules "$<TARGET_FILE_NAME:${_module}>")
    endforeach()
    install(CODE "
        execute_process(COMMAND \"${_windeployqt}\" --no-translations
                                --dir . \"$<TARGET_FILE_NAME:${program}>\" ${_modules}
                        WORKING_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\" RESULT_VARIABLE _rc)
        if(_rc)
            message(FATAL_ERROR \"windeployqt failed: \${_rc}\")
        endif()")
    install(CODE "
        set(_zp_folders [==[${D_FOLDERS};${_system}]==])
        set(_zp_pre [==[${_pre}]==])
        set(_zp_post [==[${_post}]==])")
    install(SCRIPT ${_zp_layout_dir}/deploy_plugin_libraries.cmake)
    if(MSVC)
        # Visual C++'s runtime lies in the system folder only where its redistributable was
        # installed, and nothing from there is copied: the folder carries its own copy.
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        include(InstallRequiredSystemLibraries)
    endif()
endfunction()
