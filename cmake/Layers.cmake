# The layer order of src/, written once, lowest floor first. Peers on one
# floor are joined by '|' and do not include one another; a folder may
# include every folder on the floors below its own. The include check
# (CheckLayers.cmake), the link-closure programs (tests/CMakeLists.txt) and
# the state layers' order (EStateLayer, core/State/State.h, tested against
# this list by CheckStateLayers.cmake) all come from here.
set(TQ_LAYER_FLOORS
  core
  platform
  script
  "graphics|audio|net"
  runtime
  scene
  "debugger|builtins"
  runner
  game
  programs)

# Every layer folder, floor by floor.
set(TQ_LAYERS "")
foreach(floor IN LISTS TQ_LAYER_FLOORS)
  string(REPLACE "|" ";" peers "${floor}")
  list(APPEND TQ_LAYERS ${peers})
endforeach()

# The folders a layer folder may include besides itself: those on lower floors.
function(tq_layers_below folder out)
  set(below "")
  foreach(floor IN LISTS TQ_LAYER_FLOORS)
    string(REPLACE "|" ";" peers "${floor}")
    if(folder IN_LIST peers)
      set(${out} "${below}" PARENT_SCOPE)
      return()
    endif()
    list(APPEND below ${peers})
  endforeach()
  message(FATAL_ERROR "${folder} is not a layer of TQ_LAYER_FLOORS")
endfunction()

# The state layer a folder's structs register with (EStateLayer); the
# world's folder is runtime/, and the programs keep no run state.
function(tq_layer_state_name folder out)
  if(folder STREQUAL "runtime")
    set(name World)
  elseif(folder STREQUAL "programs")
    set(name "")
  else()
    string(SUBSTRING "${folder}" 0 1 head)
    string(SUBSTRING "${folder}" 1 -1 tail)
    string(TOUPPER "${head}" head)
    set(name "${head}${tail}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()
