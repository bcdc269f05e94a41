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
    if("tsl_gui_harness" IN_LIST T_LIBS)
      # These programs' windows take the focus and the activation of the one desktop they
      # share: run side by side, one steals what another's case waits for. One at a time.
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK wine_desktop)
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# tsl_portable(target): marks a library as portable; it may be built on either side.
function(tsl_portable target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# tsl_product_library(target): links the library into Glyphshow.exe.
function(tsl_product_library target)
  set_property(GLOBAL APPEND PROPERTY TSL_PRODUCT_LIBS ${target})
endfunction()

# tsl_add_fuzzer(NAME SOURCES a.cpp LIBS tsl_format CORPUS fuzz/corpus/name)
# A libFuzzer target (fuzz preset only). scripts/fuzz.sh runs every target listed in
# build/fuzz/fuzzers.txt over its committed corpus.
function(tsl_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT TSL_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY TSL_FUZZERS "$<TARGET_FILE:${name}> ${F_CORPUS}")
endfunction()
