# Checks that the state layers (EStateLayer in HEADER) name the layers of
# Layers.cmake in the same order, so a reset of all layers, the highest
# first, follows the one layer order.
#   cmake -DHEADER=<core/State/State.h> -P CheckStateLayers.cmake
if(NOT HEADER)
  message(FATAL_ERROR "usage: cmake -DHEADER=<State.h> -P CheckStateLayers.cmake")
endif()
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

file(READ "${HEADER}" text)
if(NOT text MATCHES "enum class EStateLayer[^{]*{([^}]*)}")
  message(FATAL_ERROR "${HEADER} declares no EStateLayer")
endif()
string(REGEX REPLACE "//[^\n]*" "" body "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t\r\n]" "" body "${body}")
string(REPLACE "," ";" declared "${body}")
list(REMOVE_ITEM declared "" "Count")

set(expected "")
foreach(layer IN LISTS TQ_LAYERS)
  tq_layer_state_name(${layer} name)
  if(name)
    list(APPEND expected ${name})
  endif()
endforeach()

if(NOT declared STREQUAL expected)
  string(REPLACE ";" " " shown_declared "${declared}")
  string(REPLACE ";" " " shown_expected "${expected}")
  message(FATAL_ERROR "EStateLayer is ${shown_declared}; the layer order gives ${shown_expected}")
endif()
message("state layers follow the layer order")
