# Runs one command and checks how it ended; the script behind the command-line tests.
#   cmake [-DEXIT=n] [-DSTDOUT=regex] [-DSTDERR=regex] [-DABSENT=file] [-DEMULATOR=prog]
#         -P expect_command.cmake -- PROGRAM ARGS...
# EXIT defaults to 0. Line ends in both streams are normalised to "\n" and one final line
# end is dropped before matching. ABSENT is removed first and must not exist afterwards
# (a failed run writes nothing). EMULATOR runs the program (Wine in the Windows builds).
set(command)
set(collect FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collect TRUE)
  endif()
endforeach()
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
if(ABSENT)
  file(REMOVE "${ABSENT}")
endif()

execute_process(COMMAND ${EMULATOR} ${command}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(stream out err)
  string(REPLACE "\r\n" "\n" ${stream} "${${stream}}")
  string(REGEX REPLACE "\n$" "" ${stream} "${${stream}}")
endforeach()

set(failures)
if(NOT "${code}" STREQUAL "${EXIT}")
  list(APPEND failures "exit code ${code}, expected ${EXIT}")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  list(APPEND failures "standard output does not match '${STDOUT}'")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  list(APPEND failures "standard error does not match '${STDERR}'")
endif()
if(ABSENT AND EXISTS "${ABSENT}")
  list(APPEND failures "${ABSENT} was written")
endif()
if(failures)
  list(JOIN failures "; " why)
  list(JOIN command " " shown)
  message(FATAL_ERROR "${shown}: ${why}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
endif()
