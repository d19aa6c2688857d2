# cmake -DGZIP=<gzip> [-DZOPFLI=<zopfli>] -DIN=<file> -DOUT=<file.gz> -P compress_companion.cmake
# Writes IN gzip-compressed to OUT, with no name or time in the header, so
# the same input gives the same output: through zopfli when the build found
# it (a gzip stream some 5% smaller, the same to unpack), else gzip -9 -n.
# Written beside and renamed, so a failed run leaves no half file.
if(ZOPFLI)
  execute_process(COMMAND ${ZOPFLI} -c --gzip ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE result)
else()
  execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "could not compress ${IN}")
endif()
file(RENAME ${OUT}.part ${OUT})
