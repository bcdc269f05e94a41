# Runs one command and checks its exit code and output; for command-line tests.
#   cmake -DCOMMAND=PROGRAM|ARG|... [-DEXIT=CODE] [-DSTDOUT=REGEX] [-DSTDERR=REGEX]
#         [-DABSENT=FILE] -P expect_command.cmake
# Arguments are separated by '|' (a ';' would be split by add_test). EXIT defaults to 0.
# ABSENT is removed first and must not exist afterwards (a failed run writes nothing).
string(REPLACE "|" ";" command "${COMMAND}")
if(NOT DEFINED EXIT)
  set(EXIT 0)
endif()
if(ABSENT)
  file(REMOVE "${ABSENT}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(failed "")
if(NOT "${code}" STREQUAL "${EXIT}")
  string(APPEND failed "exit code ${code}, expected ${EXIT}\n")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  string(APPEND failed "stdout does not match: ${STDOUT}\n")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  string(APPEND failed "stderr does not match: ${STDERR}\n")
endif()
if(ABSENT AND EXISTS "${ABSENT}")
  string(APPEND failed "${ABSENT} was written\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}--- stdout:\n${out}\n--- stderr:\n${err}")
endif()
