# tsl_embed_window_descriptions(TARGET DIR): compiles every DIR/*.wd with wdc and links
# the results into TARGET as resources of type DABDUMP named after their modules. The
# generated use-variable headers are reachable as "windows/<name>_uses.h". Sets
# TSL_WDC_EXE (the wdc to run) and <TARGET>_WINDOW_BINS (the compiled files) for the caller.
# A cross build cannot run its own wdc, so it builds one for the build machine first.
include_guard(GLOBAL)

set(TSL_WDC_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tsl_host_wdc out_exe out_dep)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${out_exe} $<TARGET_FILE:wdc> PARENT_SCOPE)
    set(${out_dep} wdc PARENT_SCOPE)
    return()
  endif()
  set(exe ${CMAKE_BINARY_DIR}/host-tools/wdc)
  if(NOT TARGET wdc_host)
    include(ExternalProject)
    find_program(TSL_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    ExternalProject_Add(wdc_host
      SOURCE_DIR ${TSL_WDC_DIR}/host
      BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
      CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${TSL_HOST_CXX}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${exe}
      USES_TERMINAL_BUILD OFF)
  endif()
  set(${out_exe} ${exe} PARENT_SCOPE)
  set(${out_dep} wdc_host ${exe} PARENT_SCOPE)
endfunction()

function(tsl_embed_window_descriptions target dir)
  tsl_host_wdc(wdc_exe wdc_dep)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.wd)
  list(SORT sources)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
  file(MAKE_DIRECTORY ${out_dir})
  set(outputs)
  set(rc_text "// Generated: the window descriptions of ${target}.\n")
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    set(bin ${out_dir}/${name}.bin)
    set(rc ${out_dir}/${name}.rc)
    set(uses ${out_dir}/${name}_uses.h)
    add_custom_command(OUTPUT ${bin} ${rc} ${uses}
      COMMAND ${wdc_exe} ${src} -o ${bin} --uses ${uses} --rc ${rc}
      DEPENDS ${src} ${wdc_dep}
      COMMENT "Compiling window description ${name}.wd"
      VERBATIM)
    list(APPEND outputs ${bin} ${rc} ${uses})
    string(APPEND rc_text "#include \"${rc}\"\n")
  endforeach()
  # Named after the folder too, so that a target may embed more than one folder.
  file(RELATIVE_PATH dir_name ${CMAKE_SOURCE_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "${dir_name}" dir_name)
  set(all_rc ${out_dir}/${target}_${dir_name}_windows.rc)
  file(GENERATE OUTPUT ${all_rc} CONTENT "${rc_text}")
  target_sources(${target} PRIVATE ${all_rc})
  set_source_files_properties(${all_rc} PROPERTIES OBJECT_DEPENDS "${outputs}")
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  set(bins ${outputs})
  list(FILTER bins INCLUDE REGEX "\\.bin$")
  set(${target}_WINDOW_BINS ${bins} PARENT_SCOPE)
  set(TSL_WDC_EXE ${wdc_exe} PARENT_SCOPE)
endfunction()
