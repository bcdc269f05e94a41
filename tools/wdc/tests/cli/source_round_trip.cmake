# `tessel window --source --out-dir` writes sources that compile to the bytes they came
# from: dumps INPUT (a compiled description, or an executable), compiles every source
# written with wdc and compares the result with INPUT (for an executable, through
# `wdc --check-exe`).
#   cmake -DTESSEL=EXE [-DEMULATOR=RUNNER] -DWDC=EXE -DINPUT=FILE -DDIR=WORKDIR
#         -DCOUNT=N -P source_round_trip.cmake
file(REMOVE_RECURSE "${DIR}")
execute_process(COMMAND ${EMULATOR} ${TESSEL} window --source --out-dir ${DIR}/src ${INPUT}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "tessel window failed (${code}):\n${out}\n${err}")
endif()
file(GLOB sources ${DIR}/src/*.wd)
list(LENGTH sources n)
if(NOT n EQUAL COUNT)
  message(FATAL_ERROR "${n} source files written, expected ${COUNT}:\n${out}")
endif()
set(bins)
foreach(src ${sources})
  get_filename_component(name ${src} NAME_WE)
  execute_process(COMMAND ${WDC} ${src} -o ${DIR}/${name}.bin RESULT_VARIABLE code
    ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${src} does not compile:\n${err}")
  endif()
  list(APPEND bins ${DIR}/${name}.bin)
endforeach()
if(COUNT EQUAL 1)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${INPUT} ${bins}
    RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${bins} differs from ${INPUT}")
  endif()
else()
  execute_process(COMMAND ${WDC} --check-exe ${INPUT} ${bins} RESULT_VARIABLE code
    OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the recompiled sources differ from ${INPUT}:\n${out}\n${err}")
  endif()
endif()
