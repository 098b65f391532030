# Checks that the arena's layers hold: for every library of ARENA_LAYERS, a header of its own folder
# preprocesses with the library's include path, and a header of every folder above it does not
# ("No such file"). Run by ctest (tests/CMakeLists.txt) with:
#   COMPILER      the C++ compiler
#   LAYERS        the folders bottom first, then cli (above them all), joined with "|"
#   INCLUDES_<L>  library L's include path, joined with "|"
#   WORK          a scratch folder
string(REPLACE "|" ";" layers "${LAYERS}")
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# One header of a folder, or "" for a folder without headers (backends/ implements others' seams).
function(some_header folder out)
  file(GLOB headers RELATIVE ${SOURCE_DIR}/arena ${SOURCE_DIR}/arena/${folder}/*.h)
  list(SORT headers)
  list(LENGTH headers count)
  if(count EQUAL 0)
    set(${out} "" PARENT_SCOPE)
  else()
    list(GET headers 0 first)
    set(${out} arena/${first} PARENT_SCOPE)
  endif()
endfunction()

# Preprocesses `#include "HEADER"` with library `layer`'s include path; *status 0 when it did.
function(preprocess layer header status output)
  string(REPLACE "|" ";" includes "${INCLUDES_${layer}}")
  set(flags)
  foreach(dir ${includes})
    list(APPEND flags -I${dir})
  endforeach()
  string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
  file(WRITE ${WORK}/${name}.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${COMPILER} -std=c++20 -E ${flags} ${WORK}/${name}.cpp -o ${WORK}/${name}.i
                  RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
  set(${status} "${result}" PARENT_SCOPE)
  set(${output} "${errors}" PARENT_SCOPE)
endfunction()

list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET layers ${i} layer)
  if(layer STREQUAL "cli")
    continue()  # an executable at the top: nothing above it to keep out
  endif()
  some_header(${layer} own)
  if(own)
    preprocess(${layer} ${own} status errors)
    if(NOT status EQUAL 0)
      string(APPEND failures "arena_${layer} cannot include its own ${own}:\n${errors}\n")
    endif()
  endif()
  math(EXPR j "${i} + 1")
  while(j LESS count)
    list(GET layers ${j} above)
    some_header(${above} header)
    if(header)
      preprocess(${layer} ${header} status errors)
      if(status EQUAL 0)
        string(APPEND failures "arena_${layer} can include ${header}, a layer above it\n")
      elseif(NOT errors MATCHES "No such file")
        string(APPEND failures "arena_${layer} including ${header} failed otherwise:\n${errors}\n")
      endif()
    endif()
    math(EXPR j "${j} + 1")
  endwhile()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "every layer sees its own headers and none of a layer above it")
