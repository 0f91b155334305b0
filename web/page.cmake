# The program as a web page (included by app/ in a build with Emscripten):
# dplane.html with its .js, .wasm and .data (the fonts and the help file,
# at the paths the program opens them by) in DPLANE_WEB_OUT.
set(DPLANE_WEB_OUT "${PROJECT_BINARY_DIR}/web" CACHE PATH "Where the page goes")

add_executable(dplane ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
target_link_libraries(dplane PRIVATE dplane_app dplane_web)
add_dependencies(dplane dplane_help)
set_target_properties(dplane PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY "${DPLANE_WEB_OUT}")

set(_preload)
foreach(_f /usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz
           /usr/share/consolefonts/FullCyrSlav-VGA14.psf.gz
           /usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz
           /usr/share/consolefonts/Uni2-VGA16.psf.gz
           /usr/share/consolefonts/Uni2-VGA14.psf.gz
           /usr/share/consolefonts/Uni2-VGA8.psf.gz
           /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
           /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
  if(NOT EXISTS ${_f})
    message(FATAL_ERROR "${_f} is missing (sh tools/install-deps.sh)")
  endif()
  list(APPEND _preload "SHELL:--preload-file ${_f}@${_f}")
endforeach()
list(APPEND _preload
  "SHELL:--preload-file ${PROJECT_BINARY_DIR}/app/dplane.hlp@${CMAKE_INSTALL_FULL_DATADIR}/dplane/dplane.hlp")

target_link_options(dplane PRIVATE
  ${_preload}
  "SHELL:--shell-file ${PROJECT_SOURCE_DIR}/web/shell.html"
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/glue.js"
  # Waits sleep in the browser's event loop; the program's nested screens
  # keep a deep stack across them.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=1 -lhtml5 -lidbfs.js
  "SHELL:-s EXPORTED_RUNTIME_METHODS=[ccall,FS,IDBFS]"
  # Debian's emscripten cannot run its HTML minifier.
  -sMINIFY_HTML=0 -fexceptions --closure=0)
set_property(TARGET dplane APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/web/shell.html ${PROJECT_SOURCE_DIR}/web/glue.js)
