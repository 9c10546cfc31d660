# The arrow checks of checks/CMakeLists.txt (cmake -P).
#   -DCHECK=no-qt  -DPROGRAM=<ruvato-export>
#   -DCHECK=upward -DCOMPILER=<c++> -DWORK=<folder> -DUTIL_DIRS=<dirs> -DEXPORT_DIRS=<dirs>

if(CHECK STREQUAL "no-qt")
  execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE libs ERROR_VARIABLE libs
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd ${PROGRAM} failed (${status}): ${libs}")
  endif()
  string(TOLOWER "${libs}" lower)
  if(lower MATCHES "qt")
    message(FATAL_ERROR "ruvato-export loads Qt:\n${libs}")
  endif()
  message(STATUS "ruvato-export loads no Qt")
  return()
endif()

if(NOT CHECK STREQUAL "upward")
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

# Preprocesses `#include "<header>"` with the include folders of a library (what
# is found is all this asks); returns in ${out} the compiler's status and in
# ${out}_text its messages.
function(preprocess_include dirs header out)
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  set(flags -std=c++20 -E -o /dev/null)
  foreach(dir IN LISTS dirs)
    list(APPEND flags -I${dir})
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${COMPILER} ${flags} ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out} ${status} PARENT_SCOPE)
  set(${out}_text "${text}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
# Each library reaches its own headers and those below it ...
foreach(case "UTIL_DIRS;util/text.h" "EXPORT_DIRS;link/row_list.h")
  list(GET case 0 dirs)
  list(GET case 1 header)
  preprocess_include("${${dirs}}" ${header} result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${header} is not found with ${dirs}:\n${result_text}")
  endif()
endforeach()
# ... and no header above it.
foreach(case "UTIL_DIRS;wizard/link_wizard.h" "EXPORT_DIRS;datasel/open_dataset.h")
  list(GET case 0 dirs)
  list(GET case 1 header)
  preprocess_include("${${dirs}}" ${header} result)
  if(result EQUAL 0 OR NOT result_text MATCHES "${header}(: No such file|' file not found)")
    message(FATAL_ERROR "${header} is reachable with ${dirs} (status ${result}):\n${result_text}")
  endif()
endforeach()
message(STATUS "no upward include is found")
