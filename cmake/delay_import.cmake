# Delay-loaded system DLLs for the MinGW build.
#
# Every DLL in an executable's import table is loaded and initialised before
# its first line runs (under Wine each one costs start-up time and resident
# memory: comdlg32 alone brings about 6 MB of other DLLs with it). A DLL that
# is only needed for a rare action (the save dialog, an HTTP request, a
# version lookup) is linked through a delay-import library instead: its first
# call loads it, later calls go straight to it.
#
# korvane_delay_import(<target> <name>...) links <target> with a delay-import
# library for each lib<name>.a of the toolchain, made once at configure time
# from the import library's own list of functions (so any function of the
# DLL may be called). The ordinary import library must not be linked as well,
# or the linker would take the functions from it.

function(korvane_delay_import target)
  foreach(name ${ARGN})
    set(out ${CMAKE_BINARY_DIR}/delayimp/lib${name}_delay.a)
    if(NOT EXISTS ${out})
      find_library(KORVANE_IMPLIB_${name} lib${name}.a)
      if(NOT KORVANE_IMPLIB_${name})
        message(FATAL_ERROR "import library lib${name}.a not found")
      endif()
      execute_process(COMMAND ${CMAKE_NM} ${KORVANE_IMPLIB_${name}}
                      OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${CMAKE_NM} could not read ${KORVANE_IMPLIB_${name}}")
      endif()
      # "0000000000000000 I __imp_WinHttpOpen": one export each.
      string(REGEX MATCHALL "I __imp_[A-Za-z0-9_]+" imports "${symbols}")
      list(TRANSFORM imports REPLACE "^I __imp_" "")
      list(REMOVE_DUPLICATES imports)
      list(JOIN imports "\n" exports)
      file(WRITE ${CMAKE_BINARY_DIR}/delayimp/${name}.def
           "LIBRARY ${name}.dll\nEXPORTS\n${exports}\n")
      execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${CMAKE_BINARY_DIR}/delayimp/${name}.def
                              --output-delaylib ${out}
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${out}")
      endif()
    endif()
    target_link_libraries(${target} PRIVATE ${out})
  endforeach()
endfunction()
