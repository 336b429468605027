# The echo-cancelling library of the audio module: the 0.3 series of webrtc-audio-processing,
# whose interface (webrtc::Config, echo_cancellation()) the code is written against. Its later
# series are other packages (webrtc-audio-processing-1, -2) with another interface
# (AudioProcessing::Config, ApplyConfig) that this code does not build with.

# Sets what pkg_check_modules sets for the prefix WEBRTC_APM, with PkgConfig::WEBRTC_APM; stops
# configuring, naming what it found instead, when no 0.3 is found.
macro(zp_find_echo_library)
    pkg_check_modules(WEBRTC_APM QUIET IMPORTED_TARGET webrtc-audio-processing)
    if(NOT WEBRTC_APM_FOUND OR WEBRTC_APM_VERSION VERSION_LESS 0.3
       OR WEBRTC_APM_VERSION VERSION_GREATER_EQUAL 0.4)
        _zp_no_echo_library()
    endif()
    message(STATUS "The echo library: webrtc-audio-processing ${WEBRTC_APM_VERSION}")
endmacro()

function(_zp_no_echo_library)
    set(_found "")
    if(WEBRTC_APM_FOUND)
        list(APPEND _found "webrtc-audio-processing ${WEBRTC_APM_VERSION}")
    endif()
    foreach(_series IN ITEMS 1 2)
        pkg_check_modules(_ZP_ECHO_${_series} QUIET webrtc-audio-processing-${_series})
        if(_ZP_ECHO_${_series}_FOUND)
            list(APPEND _found "webrtc-audio-processing-${_series} ${_ZP_ECHO_${_series}_VERSION}")
        endif()
    endforeach()
    if(_found)
        list(JOIN _found ", " _found)
        set(_what "found only ${_found}, of another series, whose interface this code is not "
                  "written for.")
    else()
        set(_what "pkg-config finds none.")
    endif()
    string(CONCAT _what ${_what})
    message(FATAL_ERROR "The audio module needs the echo-cancelling library of the 0.3 series: "
            "webrtc-audio-processing 0.3 or 0.3.1 (pkg-config name webrtc-audio-processing); "
            "${_what} On Debian install libwebrtc-audio-processing-dev; on Windows build 0.3.1 "
            "from its source with MinGW-w64 and add its lib/pkgconfig folder to "
            "PKG_CONFIG_PATH (README.md, \"The Windows build\").")
endfunction()
