# cmake -DSOURCE=<fuzz dir> -DBINARY=<build dir> -DSECONDS=<n> [-DWERROR=ON] -P run_fuzz.cmake
# Builds the fuzzer with clang and runs it from the seed corpus; new inputs go to the build dir.
# Inputs may be as long as the wide seeds; an input that makes the readers hold more than the
# memory limit is a failure like a crash.
find_program(CLANGXX NAMES clang++-14 clang++ REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=Debug
                        -DZP_WERROR=${WERROR}
                RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "configuring the fuzzer failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j 2 RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "building the fuzzer failed")
endif()
file(MAKE_DIRECTORY ${BINARY}/corpus)
execute_process(COMMAND ${BINARY}/fuzz_records ${BINARY}/corpus ${SOURCE}/seeds
                        -max_total_time=${SECONDS} -max_len=262144 -timeout=10
                        -rss_limit_mb=1024 -print_final_stats=1
                RESULT_VARIABLE rc)
if(rc)
    message(FATAL_ERROR "the fuzzer found a failure (exit ${rc})")
endif()
