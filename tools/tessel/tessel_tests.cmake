# End-to-end checks of tessel's eval, match, format, deformat, decimal and image commands (natively and,
# in the Windows builds, under Wine through the cross-compiling emulator). Every check
# runs cmake/expect_command.cmake, which compares the exact exit code and matches the
# output with line ends normalised and the final one dropped.
#
# tessel_check(NAME CODE OUT-REGEX ERR-REGEX ARGS...): an empty regex is not checked.
function(tessel_check name code out err)
  set(defines -DEXIT=${code})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND defines "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(NOT out STREQUAL "")
    list(APPEND defines "-DSTDOUT=${out}")
  endif()
  if(NOT err STREQUAL "")
    list(APPEND defines "-DSTDERR=${err}")
  endif()
  add_test(NAME tessel_${name}
    COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_SOURCE_DIR}/cmake/expect_command.cmake
      -- $<TARGET_FILE:tessel> ${ARGN}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(tessel_${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 60)
endfunction()
# tessel_case(NAME OUT-REGEX ARGS...): succeeds (exit 0) printing what OUT-REGEX matches.
function(tessel_case name out)
  tessel_check(${name} 0 "${out}" "" ${ARGN})
endfunction()
# tessel_fails(NAME CODE ERR-REGEX ARGS...): exits with CODE (1 the operation failed, 2 bad
# usage) and prints nothing on standard output.
function(tessel_fails name code err)
  tessel_check(${name} ${code} "^$" "${err}" ${ARGN})
endfunction()

tessel_case(eval_arithmetic "^7$" eval "1 + 2 * 3")
tessel_case(eval_power "^64$" eval "2 ^ 3 ^ 2")
tessel_case(eval_bound "^1$" eval "UPPER(Name) = 'SMITH' AND Total > 100"
  --bind Name=smith --bind Total=150)
tessel_case(eval_false "^$" eval "1 = 2")
tessel_case(eval_today "^ 2/29/2024$" eval "FORMAT(TODAY(), @D2)" --today 81512)
tessel_case(eval_today_age "^10 DAYS$" eval "AGE(DATE(1, 1, 2024))" --today 81463)
# --today also places two-digit years: in June 1950 the window of 80 years runs from 1870
# to 1969, so 44 is 1944 and 74 is 1874 (2044 and 1974 in the 2020s).
tessel_case(eval_today_window "^1944  1/01/1874$" eval
  "YEAR(DATE(1, 1, 44)) & ' ' & FORMAT(DEFORMAT('1/1/74', @D1), @D2)" --today 54591)
tessel_case(eval_double_dash "^5$" eval -- "--5")
# The settings file's month names, collation and message texts.
tessel_case(eval_env_months "^Februar 29, 2024     $" eval "FORMAT(81512, @D4)"
  --env tests/german.ENV)
tessel_case(eval_env_collation "^1$" eval "'a' > 'b'" --env tests/german.ENV)
tessel_case(eval_default_collation "^$" eval "'a' > 'b'")
tessel_fails(eval_env_message 1 "^error 1010: Ausdruck ungueltig at pos 3$"
  eval "1 +" --env tests/german.ENV)
tessel_fails(eval_error 1 "^error 1010: Invalid expression for EVALUATE at pos 3$" eval "1 +")
tessel_fails(eval_env_missing 1 "cannot read settings file" eval 1 --env tests/missing.ENV)
tessel_fails(eval_usage 2 "^usage: tessel eval" eval)
tessel_fails(eval_unknown_option 2 "unknown option '--foo'" eval --foo)
tessel_fails(eval_two_expressions 2 "^usage: tessel eval" eval 1 2)
tessel_fails(eval_today_invalid 2 "not a date serial number" eval 1 --today 3)
tessel_fails(eval_bind_malformed 2 "^usage: tessel eval" eval 1 --bind =5)

tessel_case(match_nocase "^1$" match Hello "h*o" 17)
tessel_case(match_regex "^0$" match abc "{a" 2)
tessel_case(match_soundex "^1$" match Robert Rupert 3)
tessel_case(format_number "^  1,234.50$" format 1234.5 @N10.2)
tessel_fails(format_invalid_picture 1 "invalid picture '@Q'" format 5 @Q)
tessel_fails(format_usage 2 "^usage: tessel format" format 5)
tessel_case(deformat_date "^81512$" deformat 02/29/2024 @D2)
tessel_case(deformat_time "^4860001$" deformat "1:30 PM" @T3)

# Exact decimals: 32 fraction digits, results beyond 32 integer digits are the overflow
# value (printed as 0), a zero divisor gives 0, and cmp prints -1, 0 or 1.
tessel_case(decimal_third "^0\\.33333333333333333333333333333333$" decimal 1 / 3)
tessel_case(decimal_add_signed "^-4\\.75$" decimal -7.25 + 2.5)
tessel_case(decimal_subtract "^-0\\.2$" decimal 0.1 - 0.3)
tessel_case(decimal_product "^12345678901234567890000$" decimal 12345678901234567890 * 1e3)
tessel_case(decimal_product_overflow "^0$" decimal 99999999999999999999999999999999 * 10)
tessel_case(decimal_sum_overflow "^0$" decimal 99999999999999999999999999999999 + 1)
tessel_case(decimal_divide_by_zero "^0$" decimal 1 / 0)
tessel_case(decimal_power_negative "^0\\.0625$" decimal 4 ^ -2)
tessel_case(decimal_power_cubed "^1000000000000000000000000000000$" decimal 1e10 ^ 3)
tessel_case(decimal_cmp_less "^-1$" decimal 2 cmp 10)
tessel_case(decimal_cmp_equal "^0$" decimal 1.50 cmp 1.5)
tessel_fails(decimal_usage 2 "^usage: tessel decimal" decimal 1 +)
tessel_fails(decimal_unknown_operator 2 "unknown operator '%'" decimal 1 % 2)

tessel_fails(unknown_command 2 "unknown command 'frobnicate'" frobnicate)

# Images: info prints one JSON object; convert writes the decoded picture (a GIF frame
# composed over the ones before it, a PNG with its alpha) as a 32-bit BMP, which
# image_check.cmake reads back pixel by pixel.
set(_images ../../runtime/images/tests/data)
tessel_case(image_info_jpeg "^{\"format\": \"jpg\", \"width\": 24, \"height\": 16, \"bits_per_pixel\": 24, \"frames\": 1, \"has_alpha\": false}$"
  image info ${_images}/photo.jpg)
tessel_case(image_info_png "^{\"format\": \"png\", \"width\": 6, \"height\": 5, \"bits_per_pixel\": 32, \"frames\": 1, \"has_alpha\": true}$"
  image info ${_images}/half.png)
tessel_case(image_info_gif "^{\"format\": \"gif\", \"width\": 8, \"height\": 6, \"bits_per_pixel\": 8, \"frames\": 2, \"has_alpha\": false}$"
  image info ${_images}/anim.gif)
tessel_fails(image_info_not_a_picture 1 "is not a picture this runtime decodes" image info tests/german.ENV)
tessel_fails(image_info_missing 1 "cannot read" image info tests/missing.png)
tessel_fails(image_frame_out_of_range 1 "has no frame 2$"
  image convert ${_images}/anim.gif ${CMAKE_CURRENT_BINARY_DIR}/image_unused.bmp --frame 2)
tessel_fails(image_usage 2 "^usage: tessel image" image convert ${_images}/anim.gif)

# tessel_image_check(NAME INPUT FRAME HEADER WIDTH HEIGHT PIXELS): FRAME "" for none.
function(tessel_image_check name input frame header width height pixels)
  set(defines -DTESSEL=$<TARGET_FILE:tessel> -DINPUT=${input}
    -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/image_${name}.bmp -DHEADER=${header} -DWIDTH=${width}
    -DHEIGHT=${height} "-DPIXELS=${pixels}")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND defines "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
  if(NOT frame STREQUAL "")
    list(APPEND defines -DFRAME=${frame})
  endif()
  add_test(NAME tessel_image_${name}
    COMMAND ${CMAKE_COMMAND} ${defines} -P ${CMAKE_CURRENT_SOURCE_DIR}/image_check.cmake
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(tessel_image_${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 60)
endfunction()
# anim.gif: an 8x6 navy frame, then a 4x3 red frame at (2, 1) that keeps what is around it.
tessel_image_check(convert_gif_frame0 ${_images}/anim.gif 0 40 8 6 "0,0,ff000080;2,1,ff000080;7,5,ff000080")
tessel_image_check(convert_gif_frame1 ${_images}/anim.gif 1 40 8 6
  "0,0,ff000080;2,1,ffff0000;5,3,ffff0000;6,3,ff000080;2,4,ff000080")
# half.png: red at half alpha, written with a 108-byte header whose masks carry the alpha.
tessel_image_check(convert_png_alpha ${_images}/half.png "" 108 6 5 "0,0,80ff0000;5,4,80ff0000")
tessel_image_check(convert_jpeg ${_images}/tiny.jpg "" 40 1 1 "")

# tessel event: the event and private message tables.
tessel_case(event_by_name "^561 0x231 EVENT:Sized$" event event:SIZED)
tessel_case(event_by_code "^522 0x20A EVENT:Notify$" event 522)
tessel_case(event_by_hex "^258 0x102 EVENT:Selecting$" event 0x102)
tessel_case(event_list "^1 0x1 EVENT:Accepted\n2 0x2 EVENT:NewSelection\n.*\n578 0x242 EVENT:BuildDone$"
  event)
tessel_case(event_json "^\\{\"code\": 515, \"hex\": \"0x203\", \"name\": \"EVENT:OpenWindow\"\\}$"
  event --json OpenWindow)
tessel_case(event_messages "^45057 0xB001 QUERY_SETUSE\n.*\n45076 0xB014\n.*\n45103 0xB02F QUERY_TABBARCHANGE\nregistered QX_QUERY_PSCREEN\nregistered QX_QUERY_PFIELD$"
  event --messages)
tessel_case(event_message_by_name "^45083 0xB01B QUERY_EVENT$" event --messages query_event)
tessel_case(event_message_unnamed_json "^\\{\"code\": 45084, \"hex\": \"0xB01C\", \"name\": null\\}$"
  event --messages --json 45084)
tessel_fails(event_unnamed_code 1 "no event '14'" event 14)
tessel_fails(event_program_code 1 "no event '1023'" event 1023)
tessel_fails(event_unknown_message 1 "no private message" event --messages 45056)
tessel_fails(event_usage 2 "^usage: tessel event" event --bogus)
tessel_fails(event_two_names 2 "^usage: tessel event" event Sized Moved)
