# Command-line checks of wdc and `tessel window` in the host build: exit codes, messages
# on stderr, and a compiled description read back and written back as source.
set(_cli ${CMAKE_CURRENT_LIST_DIR})
set(_work ${CMAKE_CURRENT_BINARY_DIR}/cli)
set(_windows ${CMAKE_SOURCE_DIR}/app/windows)
file(MAKE_DIRECTORY ${_work})

# tsl_cli_case(NAME COMMAND-WITH-| [EXIT n] [STDOUT re] [STDERR re] [ABSENT file])
function(tsl_cli_case name command)
  cmake_parse_arguments(C "" "EXIT;STDOUT;STDERR;ABSENT" "" ${ARGN})
  string(REPLACE "|" ";" command "${command}")
  set(defs)
  foreach(key EXIT STDOUT STDERR ABSENT)
    if(DEFINED C_${key})
      list(APPEND defs "-D${key}=${C_${key}}")
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defs}
    -P ${CMAKE_SOURCE_DIR}/cmake/expect_command.cmake -- ${command})
  set_tests_properties(${name} PROPERTIES TIMEOUT 60)
endfunction()

# wdc: an error is reported as file:line:col on stderr, exits 1 and writes no output.
tsl_cli_case(wdc_cli_error_exits_one
  "$<TARGET_FILE:wdc>|${_cli}/bad_feq.wd|-o|${_work}/bad.bin"
  EXIT 1 ABSENT ${_work}/bad.bin
  STDERR "bad_feq\\.wd:4:15: error: 'button' records take positive field equates")
tsl_cli_case(wdc_cli_usage_exits_two "$<TARGET_FILE:wdc>|${_windows}/nberror.wd"
  EXIT 2 STDERR "^usage: wdc SOURCE -o OUTPUT")
tsl_cli_case(wdc_cli_missing_source "$<TARGET_FILE:wdc>|${_work}/none.wd|-o|${_work}/none.bin"
  EXIT 1 STDERR "none\\.wd: error: cannot read the file")
# The fixture of the tessel cases: the error window compiled, with its uses header.
tsl_cli_case(wdc_cli_compiles
  "$<TARGET_FILE:wdc>|${_windows}/nberror.wd|-o|${_work}/nberror.bin|--uses|${_work}/nberror_uses.h"
  STDERR "^$")
set_tests_properties(wdc_cli_compiles PROPERTIES FIXTURES_SETUP wdc_cli_bin)

# tessel window over the compiled file.
set(_bin ${_work}/nberror.bin)
tsl_cli_case(tessel_window_json "$<TARGET_FILE:tessel>|window|--json|${_bin}"
  STDOUT "\\[\n  {\"resource\": \"NBERROR_RSC\", \"module\": \"NBERROR\", \"label\": \"\\$WINDOW\", \"caption\": \"Error\", \"width\": 320, \"height\": 96, \"timer\": 0, \"controls\": {\"BUTTON\": 8, \"IMAGE\": 1, \"LIST\": 1}}\n\\]")
tsl_cli_case(tessel_window_text "$<TARGET_FILE:tessel>|window|${_bin}"
  STDOUT "NBERROR_RSC  module \"NBERROR\"\n  window \"\\$WINDOW\"  caption \"Error\"  size 320 x 96  timer 0\n    controls 10: BUTTON 8, IMAGE 1, LIST 1$")
tsl_cli_case(tessel_window_tree "$<TARGET_FILE:tessel>|window|--json|--tree|${_bin}"
  STDOUT "\"format\": \"217L\\(2\\)\\|M~Message~S\\(255\\)@s255@42L\\(2\\)\\|M~Category~L\\(1\\)@s255@\"")
add_test(NAME tessel_window_source_round_trip COMMAND ${CMAKE_COMMAND}
  -DTESSEL=$<TARGET_FILE:tessel> -DWDC=$<TARGET_FILE:wdc> -DINPUT=${_bin}
  -DDIR=${_work}/round_trip -DCOUNT=1 -P ${_cli}/source_round_trip.cmake)
set_tests_properties(tessel_window_json tessel_window_text tessel_window_tree
  tessel_window_source_round_trip PROPERTIES FIXTURES_REQUIRED wdc_cli_bin)
tsl_cli_case(tessel_window_usage "$<TARGET_FILE:tessel>|window" EXIT 2 STDERR "usage: tessel window")
tsl_cli_case(tessel_window_out_dir_needs_source
  "$<TARGET_FILE:tessel>|window|--json|--out-dir|${_work}/x|${_windows}/nberror.wd"
  EXIT 2 STDERR "usage: tessel window")
tsl_cli_case(tessel_window_not_a_description "$<TARGET_FILE:tessel>|window|${_cli}/bad_feq.wd"
  EXIT 1 STDERR "bad_feq\\.wd: not a window description")
