# cmake -DGZIP=<gzip> -DIN=<program> -DOUT=<file.gz> -P compress_companion.cmake
# Writes IN gzip-compressed to OUT: best compression, no name or time in the
# header (-n), written beside and renamed, so a failed run leaves no half file.
execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "gzip could not compress ${IN}")
endif()
file(RENAME ${OUT}.part ${OUT})
