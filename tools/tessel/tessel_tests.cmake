# End-to-end checks of tessel's eval, match, format and deformat commands (natively and,
# in the Windows builds, under Wine through the cross-compiling emulator).
# tessel_case(NAME EXPECTED-REGEX ARGS...)
function(tessel_case name regex)
  add_test(NAME tessel_${name} COMMAND tessel ${ARGN})
  set_tests_properties(tessel_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${regex}"
    ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 60)
endfunction()
# tessel_fails(NAME ARGS...): the command must exit with a non-zero code.
function(tessel_fails name)
  add_test(NAME tessel_${name} COMMAND tessel ${ARGN})
  set_tests_properties(tessel_${name} PROPERTIES WILL_FAIL TRUE ENVIRONMENT "WINEDEBUG=-all"
    TIMEOUT 60)
endfunction()

tessel_case(eval_arithmetic "^7[\r\n]*$" eval "1 + 2 * 3")
tessel_case(eval_power "^64[\r\n]*$" eval "2 ^ 3 ^ 2")
tessel_case(eval_bound "^1[\r\n]*$" eval "UPPER(Name) = 'SMITH' AND Total > 100"
  --bind Name=smith --bind Total=150)
tessel_case(eval_false "^[\r\n]*$" eval "1 = 2")
tessel_case(eval_today "^ 2/29/2024[\r\n]*$" eval "FORMAT(TODAY(), @D2)" --today 81512)
tessel_case(eval_error_text "error 1010: Invalid expression for EVALUATE at pos 3" eval "1 +")
tessel_fails(eval_error_exit eval "1 +")
tessel_fails(eval_usage eval)
tessel_case(match_nocase "^1[\r\n]*$" match Hello "h*o" 17)
tessel_case(match_regex "^0[\r\n]*$" match abc "{a" 2)
tessel_case(format_number "^  1,234.50[\r\n]*$" format 1234.5 @N10.2)
tessel_case(deformat_date "^81512[\r\n]*$" deformat 02/29/2024 @D2)
