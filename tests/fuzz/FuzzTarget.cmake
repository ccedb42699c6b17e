# add_fuzz_target(NAME SOURCES ... LIBS ... CORPUS dir ...)
# Normal build: NAME links a replay driver and a CTest test runs it over the
# corpus directories. With TROVEX_FUZZ=ON (clang), NAME links libFuzzer
# instead, for `make fuzz`.
function(add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "" "SOURCES;LIBS;CORPUS" ${ARGN})
  add_executable(${name} ${FUZZ_SOURCES})
  target_link_libraries(${name} PRIVATE ${FUZZ_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(TROVEX_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay_${name} COMMAND ${name} ${FUZZ_CORPUS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TROVEX_FUZZ_TARGETS "${name}|${FUZZ_CORPUS}")
endfunction()
