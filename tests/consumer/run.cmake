# Configures, builds and runs the consumer with every display package hidden
# from find_package, then checks the program needs none of their libraries.
#   cmake -DSOURCE=<repo> -DWORK=<folder> -P run.cmake
file(REMOVE_RECURSE ${WORK})
set(hidden)
foreach(p Freetype PNG ZLIB SDL2 PkgConfig X11 GTest benchmark)
  list(APPEND hidden -DCMAKE_DISABLE_FIND_PACKAGE_${p}=ON)
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/consumer -B ${WORK} -G Ninja
          -DDPLANE_SOURCE=${SOURCE} -DCMAKE_BUILD_TYPE=Release ${hidden}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "build failed:\n${out}\n${err}")
endif()
execute_process(COMMAND ${WORK}/consumer RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "W 1 = *1\\.0000000")
  message(FATAL_ERROR "the consumer failed (${rc}):\n${out}")
endif()
execute_process(COMMAND objdump -p ${WORK}/consumer OUTPUT_VARIABLE deps)
foreach(lib SDL freetype png chafa tinfo ncurses X11 libz)
  if(deps MATCHES "NEEDED +[^\n]*${lib}")
    message(FATAL_ERROR "the consumer needs ${lib}:\n${deps}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
