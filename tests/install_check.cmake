# Installs the build into a fresh prefix and runs the installed program
# headless from a folder of its own: the help must come from the installed
# data folder, and the settings saved must land in that folder.
#   cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P install_check.cmake
file(REMOVE_RECURSE ${WORK})
set(_prefix ${WORK}/prefix)
set(_run ${WORK}/run)
file(MAKE_DIRECTORY ${_run})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${_prefix}
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_rc}):\n${_out}")
endif()
foreach(_f bin/dplane share/dplane/dplane.hlp share/applications/dplane.desktop
           share/icons/hicolor/64x64/apps/dplane.png)
  if(NOT EXISTS ${_prefix}/${_f})
    message(FATAL_ERROR "the install has no ${_f}:\n${_out}")
  endif()
endforeach()
if(EXISTS ${_prefix}/bin/dplane.hlp)
  message(FATAL_ERROR "the help file is installed beside the program, not among its data")
endif()

# Past the first picture, the settings' help (F1), then their Save item.
file(WRITE ${_run}/keys.txt
  "Space\nF3\nF1\nSnap\nSpace\nRight\nRight\nRight\nEnter\nSnap\nAlt+X\n")
execute_process(COMMAND ${_prefix}/bin/dplane --headless --keys keys.txt --snap ${_run}
                WORKING_DIRECTORY ${_run} TIMEOUT 60
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _rc MATCHES "^[01]$")
  message(FATAL_ERROR "the installed program ended with ${_rc}:\n${_out}")
endif()

file(READ ${_run}/001.txt _help)
if(NOT _help MATCHES "Справка" OR _help MATCHES "dplane\\.hlp")
  message(FATAL_ERROR "F1 did not show the installed help:\n${_help}")
endif()
if(NOT EXISTS ${_run}/DPLANE.DAT)
  file(GLOB _left RELATIVE ${_run} ${_run}/*)
  message(FATAL_ERROR "the settings were not saved in the folder of the run: ${_left}")
endif()
