# Helpers shared by the areas' CMakeLists.

include(GoogleTest)

# tsl_add_test(NAME SOURCES a.cpp b.cpp LIBS tsl_core ...)
# A GoogleTest program. On the host every test case is its own ctest entry; under Wine
# the whole program is one entry, since each Wine process start costs a tenth of a
# second and the program reports its cases itself.
function(tsl_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "WINEDEBUG=-all")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tsl_portable(target): marks a library as portable; it may be built on either side.
function(tsl_portable target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
