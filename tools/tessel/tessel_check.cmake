# One end-to-end check of tessel, run as `cmake -DTESSEL=exe [-DEMULATOR=...] -DCODE=n
# [-DOUT=regex] [-DERR=regex] -P tessel_check.cmake -- ARGS...`: runs tessel with ARGS
# (through the cross-compiling emulator when there is one) and fails unless it exits with
# exactly CODE and its standard output and error match the regular expressions given.
# Line ends are normalised to "\n" and one final line end is dropped before matching.
set(args)
set(collect FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND args "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collect TRUE)
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${TESSEL} ${args}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
foreach(stream out err)
  string(REPLACE "\r\n" "\n" ${stream} "${${stream}}")
  string(REGEX REPLACE "\n$" "" ${stream} "${${stream}}")
endforeach()

set(failures)
if(NOT "${code}" STREQUAL "${CODE}")
  list(APPEND failures "exit code ${code}, expected ${CODE}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  list(APPEND failures "standard output does not match '${OUT}'")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  list(APPEND failures "standard error does not match '${ERR}'")
endif()
if(failures)
  list(JOIN failures "; " why)
  list(JOIN args " " shown)
  message(FATAL_ERROR "tessel ${shown}: ${why}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
endif()
