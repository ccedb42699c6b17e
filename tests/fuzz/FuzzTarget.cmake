# add_fuzz_target(NAME SOURCES ... LIBS ... CORPUS dir ... [SEEDS dir ...] [MAX_LEN bytes])
# Normal build: NAME links a replay driver and a CTest test runs it over the
# corpus directories. With TROVEX_FUZZ=ON (clang), where everything is
# built with the fuzzer's coverage feedback and the sanitizers (the top
# CMakeLists.txt), NAME links libFuzzer instead, for `make fuzz`; its
# options file tells scripts/run-fuzzers the extra seed directories (read,
# never written) and the longest input, which must let whole inputs of the
# seed corpus in.
function(add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "MAX_LEN" "SOURCES;LIBS;CORPUS;SEEDS" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(TROVEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(options "")
    if(FUZZ_MAX_LEN)
      string(APPEND options "-max_len=${FUZZ_MAX_LEN}\n")
    endif()
    foreach(seeds ${FUZZ_SEEDS})
      string(APPEND options "${seeds}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.options "${options}")
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay_${name} COMMAND ${name} ${FUZZ_CORPUS})
  endif()
endfunction()
