# Run after linking a program that may start from a folder where anyone can
# put a DLL (a downloads folder, the temporary folder): every DLL it imports
# must be one that Windows never takes from the program's own folder. Those
# are the known DLLs, which always come from the system folder, and the
# common controls, which the manifest takes from the side-by-side store.
# Any other DLL belongs in the delay-load list (cmake/delayload/README.md),
# where it is loaded from the system folder only.
#   cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
set(allowed ADVAPI32 COMCTL32 GDI32 KERNEL32 MSVCRT OLE32 OLEAUT32 SHELL32 SHLWAPI USER32)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "Cannot read the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")
foreach(line ${names})
  string(REGEX REPLACE "DLL Name: ([^.]+)\\.[dD][lL][lL]" "\\1" dll "${line}")
  string(TOUPPER "${dll}" dll)
  if(NOT dll IN_LIST allowed)
    message(FATAL_ERROR "${PROGRAM} imports ${dll}.dll directly: Windows would look for it "
                        "beside the program first. Add it to the delay-load list.")
  endif()
endforeach()
