# cmake -DOBJDUMP=<objdump> -DDLL=<dll> -DSOURCE=<file name> -P CheckDllMain.cmake
#
# Passes when the DLL's entry point DllMain (stdcall, 12 bytes of arguments:
# _DllMain@12) is defined exactly once, by the object compiled from SOURCE.
# A DllMain with other linkage or another calling convention still links,
# but then the runtime's default DllMain fills the slot and this check fails.
#
# The COFF symbol table lists each object's symbols after a .file record that
# names its source; the definition belongs to the last such record before it.
foreach(var OBJDUMP DLL SOURCE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckDllMain: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -t "${DLL}"
  OUTPUT_VARIABLE table RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "CheckDllMain: ${OBJDUMP} -t ${DLL} failed: ${err}")
endif()

string(REPLACE ";" "," table "${table}")
string(REPLACE "\n" ";" lines "${table}")
set(source "")
set(owners "")
foreach(line IN LISTS lines)
  if(line MATCHES "\\(scl +103\\) .* ([^ ]+)$")
    # A .file record: the source of the symbols that follow.
    set(source "${CMAKE_MATCH_1}")
  elseif(line MATCHES "\\(sec +[1-9][0-9]*\\).*\\(scl +2\\) .* _DllMain@12$")
    list(APPEND owners "${source}")
  endif()
endforeach()

if(owners STREQUAL "")
  message(FATAL_ERROR "CheckDllMain: ${DLL} defines no _DllMain@12 (is its symbol table stripped?)")
endif()
list(LENGTH owners count)
if(NOT count EQUAL 1 OR NOT owners STREQUAL SOURCE)
  message(FATAL_ERROR "CheckDllMain: _DllMain@12 in ${DLL} comes from '${owners}', not from ${SOURCE}")
endif()
message(STATUS "CheckDllMain: _DllMain@12 in ${DLL} comes from ${SOURCE}")
