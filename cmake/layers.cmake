# The layers of the program and what each may use. A layer's sources may
# include only headers of the layers listed for it (checked before anything
# is compiled), and in the native build each layer's library is linked whole
# against the layers below it alone, so a call upwards fails the build.
set(NYX_LAYER_RULES
  "base:base"
  "format:base format"
  "platform:base platform"
  "core:base format platform core"
  "engine:base format platform core engine"
  "actions:base format platform core engine actions"
  "requirements:base format platform core engine actions requirements"
  "flow:base format platform core engine actions requirements flow"
  "startup:base format platform core engine actions requirements flow startup"
  "ui:base format platform core requirements flow startup ui"
  "uninstall:base format platform core engine actions uninstall"
  "update:base update"
)

add_custom_target(nyx_layer_check
  COMMAND ${CMAKE_COMMAND} -DNYX_SRC=${CMAKE_SOURCE_DIR}/src
          "-DNYX_RULES=${NYX_LAYER_RULES}" -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking the include direction of the layers"
  VERBATIM)

# nyx_layer(<target> <folder> DEPENDS <lower layers> SOURCES <files>)
function(nyx_layer target folder)
  cmake_parse_arguments(L "" "" "DEPENDS;SOURCES" ${ARGN})
  add_library(${target} STATIC ${L_SOURCES})
  target_link_libraries(${target} PUBLIC ${L_DEPENDS})
  add_dependencies(${target} nyx_layer_check)
  if(NOT WIN32 AND NOT NYX_BUILD_FUZZERS)
    add_executable(${target}_link_proof ${CMAKE_SOURCE_DIR}/cmake/link_proof_main.cpp)
    target_link_libraries(${target}_link_proof PRIVATE
      "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>" ${L_DEPENDS})
  endif()
endfunction()
