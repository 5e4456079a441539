# Read by ctest after the discovered tests: adds the label "threads" to the cases of the suites in
# thread_suites.cmake, which the ThreadSanitizer build runs (scripts/sanitize tsan).
include(${CMAKE_CURRENT_LIST_DIR}/thread_suites.cmake)

while(vkt_thread_suites)
  list(POP_FRONT vkt_thread_suites suite pattern)
  foreach(name IN LISTS ${suite}_TESTS)
    if(name MATCHES "^(${pattern})\\.")
      set_tests_properties("${name}" PROPERTIES LABELS "cpp;threads")
    endif()
  endforeach()
endwhile()
