# Which series of the echo library configuring takes: the 0.3 series only; with any other it
# stops and names what it found.
# cmake -DROOT=<source tree> -DWORK=<scratch folder> -P echo_library_test.cmake
cmake_minimum_required(VERSION 3.25)

# case | the pkg-config files there ("name version", "," between) | found (1) or stopped (0) |
# what the output says
set(_cases
    "0.3.1|webrtc-audio-processing 0.3.1|1|webrtc-audio-processing 0.3.1"
    "0.3 beside 1.x|webrtc-audio-processing 0.3,webrtc-audio-processing-1 1.3|1|webrtc-audio-processing 0.3"
    "only 1.x|webrtc-audio-processing-1 1.3|0|found only webrtc-audio-processing-1 1.3, of another series"
    "1.x and 2.x|webrtc-audio-processing-1 1.0,webrtc-audio-processing-2 2.1|0|found only webrtc-audio-processing-1 1.0, webrtc-audio-processing-2 2.1"
    "an older one|webrtc-audio-processing 0.2|0|found only webrtc-audio-processing 0.2"
    "none||0|pkg-config finds none")

file(REMOVE_RECURSE ${WORK})
set(_n 0)
foreach(_case IN LISTS _cases)
    string(REPLACE "|" ";" _fields "${_case}")
    list(GET _fields 0 _name)
    list(GET _fields 1 _packages)
    list(GET _fields 2 _found)
    list(GET _fields 3 _says)
    string(REPLACE "," ";" _packages "${_packages}")
    math(EXPR _n "${_n} + 1")
    set(_pc ${WORK}/${_n}/pkgconfig)
    file(MAKE_DIRECTORY ${_pc})
    foreach(_package IN LISTS _packages)
        string(REPLACE " " ";" _package "${_package}")
        list(GET _package 0 _module)
        list(GET _package 1 _version)
        file(WRITE ${_pc}/${_module}.pc
             "Name: ${_module}\nDescription: a stand-in\nVersion: ${_version}\nCflags:\n")
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${_pc} PKG_CONFIG_PATH=
                            ${CMAKE_COMMAND} -S ${ROOT}/tests/packaging/echo_library
                            -B ${WORK}/${_n}/build
                    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    string(REGEX REPLACE "[ \n]+" " " _flat "${_out}")
    if((_found AND _rc) OR (NOT _found AND NOT _rc) OR NOT _flat MATCHES "${_says}")
        message(FATAL_ERROR "${_name}: exit ${_rc}, expected to say '${_says}':\n${_out}")
    endif()
    message(STATUS "${_name}: as expected")
endforeach()
