# Configures a fuzz build with clang in its own folder and builds the fuzz
# targets (no run): cmake -DSOURCE=... -DBINARY=... -DJOBS=N -P this file.
foreach(step configure build)
  if(step STREQUAL "configure")
    # Unoptimised and without debug information: the check is that clang
    # takes the code and the targets link, at a third of the build's cost.
    set(command ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFUZZ=ON
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0)
  else()
    set(command ${CMAKE_COMMAND} --build ${BINARY} --target fuzz_targets -j ${JOBS})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the fuzz build failed at its ${step} step")
  endif()
endforeach()
message("fuzz targets built")
