# Read by CTest: one test per test family of the reliability suite, as the
# suite's binary lists them. Needs reliability_binary and
# reliability_summary_dir. A family of parameterized tests is listed as
# Prefix/Family and filtered as such.
execute_process(COMMAND "${reliability_binary}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  # The binary is missing or broken: a test that fails and says so.
  add_test(reliability.listing "${reliability_binary}" --gtest_list_tests)
  return()
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Family lines start at the first column and end with a dot; test names are indented.
  if(NOT line MATCHES "^([^ #][^ ]*)\\.$")
    continue()
  endif()
  set(family "${CMAKE_MATCH_1}")
  string(REPLACE "/" "_" summary_name "${family}")
  add_test(reliability.${family} "${reliability_binary}" "--gtest_filter=${family}.*")
  # About a minute in all on two cores; a sanitizer build takes several times longer.
  set_tests_properties(reliability.${family} PROPERTIES TIMEOUT 1200 FIXTURES_REQUIRED reliability
    ENVIRONMENT "RELIABILITY_SUMMARY_FILE=${reliability_summary_dir}/${summary_name}.txt")
endforeach()
