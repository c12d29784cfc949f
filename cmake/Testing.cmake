# One QtTest executable per unit or window; widget tests run offscreen. Its main() is TALLYX_TEST_MAIN (or a
# variant of tests/support/TestEnd.h), so that it ends clean also when a signal ends it.
#   tallyx_add_test(<name> SOURCES ... LIBRARIES ...)
function(tallyx_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES" ${ARGN})
  foreach(source ${T_SOURCES})
    file(STRINGS ${source} qtMain REGEX "^QTEST_(GUILESS_|APPLESS_)?MAIN\\(")
    if(qtMain)
      message(FATAL_ERROR "${source}: a test's main() is TALLYX_TEST_MAIN or TALLYX_TEST_GUILESS_MAIN "
                          "(tests/support/TestEnd.h), not ${qtMain}")
    endif()
  endforeach()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test testend ${T_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALLYX_PROGRAM_DIR=${TALLYX_PROGRAM_DIR}")
endfunction()
