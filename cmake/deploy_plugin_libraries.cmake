# Run by `cmake --install` after windeployqt (zp_windows_deploy, cmake/program_layout.cmake), with
# _zp_folders, _zp_pre and _zp_post set: the libraries that the plugins windeployqt laid out in
# their folders (multimedia, tls, imageformats, ...) link, found by the same rules as those of the
# program and its modules and put beside the program, where Windows looks for them.
file(GLOB _zp_plugins "${CMAKE_INSTALL_PREFIX}/*/*.dll")
if(_zp_plugins)
    file(GET_RUNTIME_DEPENDENCIES LIBRARIES ${_zp_plugins}
         RESOLVED_DEPENDENCIES_VAR _zp_found UNRESOLVED_DEPENDENCIES_VAR _zp_missing
         # What is already beside the program (Qt's own libraries) is found there first.
         DIRECTORIES "${CMAKE_INSTALL_PREFIX}" ${_zp_folders}
         PRE_EXCLUDE_REGEXES ${_zp_pre} POST_EXCLUDE_REGEXES ${_zp_post})
    if(_zp_missing)
        message(FATAL_ERROR "Qt's plugins link libraries that were not found: ${_zp_missing}")
    endif()
    foreach(_zp_library IN LISTS _zp_found)
        get_filename_component(_zp_name "${_zp_library}" NAME)
        if(NOT EXISTS "${CMAKE_INSTALL_PREFIX}/${_zp_name}")
            file(INSTALL "${_zp_library}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
        endif()
    endforeach()
endif()
