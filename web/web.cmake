# The web page (emcmake cmake): the program's sources compiled with
# Emscripten on its own SDL 1.2, SDL_image and SDL_mixer to demo.js and
# demo.wasm, the native build's files packed into demo.data, and the page
# with its licences, all in the build folder.
if(CMAKE_VERSION VERSION_LESS 3.21)
  message(FATAL_ERROR "web: CMake 3.21 or later is needed (CMAKE_CXX_LINKER_LAUNCHER)")
endif()
set(DEMO_WEB_RUN_DIR "" CACHE PATH "The native build's run-time tree, packed into demo.data")
foreach(f ${DEMO_RUN_FILES})
  if(NOT EXISTS "${DEMO_WEB_RUN_DIR}/${f}")
    message(FATAL_ERROR "web: no ${f} in DEMO_WEB_RUN_DIR (${DEMO_WEB_RUN_DIR}); build the demo first")
  endif()
endforeach()
set(web_dir ${CMAKE_CURRENT_LIST_DIR})
# The options below are all the build's, whatever its type.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(CMAKE_CXX_FLAGS_${build_type} "")

# Emscripten's own SDL 1.2 (later releases ask for it by name); Asyncify
# lets SDL_Delay hand the frame back to the browser (named as a sleeping
# import: later releases no longer list it among their own); stb_image
# decodes the pictures as they are loaded, before the first frame. The
# stack is 1 MiB: the file reader's 64 KiB buffer alone fills the 64 KiB that
# releases since 3.1.27 give by default (TOTAL_STACK, the older name, is
# the one every release takes). The page calls main itself, on the click,
# and reads the tracks from the file system to decode them before it.
set(web_link_settings
  -O2 -sUSE_SDL=1 -sASYNCIFY -sSTB_IMAGE=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=callMain,FS
  -sTOTAL_STACK=1048576 -sASYNCIFY_IMPORTS=SDL_Delay)

# emcc's JavaScript tools find Debian's acorn here. Debian ships Emscripten's
# system libraries prebuilt in a frozen cache; where that lacks one the link
# needs, emcc builds them (minutes, once) into a cache of this tree's own,
# which an empty EM_FROZEN_CACHE lets it fill. A small program linked as the
# demo is tells which, once.
set(web_env NODE_PATH=/usr/share/nodejs)
if(NOT DEFINED DEMO_WEB_OWN_CACHE)
  set(probe ${CMAKE_BINARY_DIR}/cache-probe)
  file(WRITE ${probe}/probe.cpp "#include <string>\nint main(int n, char**) { return std::to_string(n).size(); }\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${web_env} ${CMAKE_CXX_COMPILER}
                          ${web_link_settings} probe.cpp -o probe.js
                  WORKING_DIRECTORY ${probe} RESULT_VARIABLE failed ERROR_VARIABLE log OUTPUT_QUIET)
  set(own OFF)
  if(failed AND log MATCHES "[Ff][Rr][Oo][Zz][Ee][Nn]")
    message(STATUS "web: the packaged Emscripten cache lacks a library; building it into ${CMAKE_BINARY_DIR}/em-cache")
    set(own ON)
  endif()
  file(REMOVE_RECURSE ${probe})
  set(DEMO_WEB_OWN_CACHE ${own} CACHE BOOL "Build Emscripten's system libraries into em-cache/")
endif()
if(DEMO_WEB_OWN_CACHE)
  list(APPEND web_env EM_CACHE=${CMAKE_BINARY_DIR}/em-cache EM_FROZEN_CACHE=)
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${web_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env ${web_env})

add_executable(demo ${DEMO_MAIN_SOURCE} ${DEMO_CORE_SOURCES} ${web_dir}/sdl_web.cpp)
target_include_directories(demo PRIVATE ${PROJECT_SOURCE_DIR}/src)
# sdl_web.h before every source: the calls Emscripten's SDL lacks or gets wrong.
target_compile_options(demo PRIVATE -O2 -sUSE_SDL=1 "SHELL:-include ${web_dir}/sdl_web.h")
set(run_files ${DEMO_RUN_FILES})
list(TRANSFORM run_files PREPEND ${DEMO_WEB_RUN_DIR}/)
target_link_options(demo PRIVATE ${web_link_settings}
  "SHELL:--js-library ${web_dir}/library_web.js"
  "SHELL:--preload-file ${DEMO_WEB_RUN_DIR}/font.png@font.png"
  "SHELL:--preload-file ${DEMO_WEB_RUN_DIR}/data@data")
# demo.data is remade with the link: whenever a file packed into it changes.
set_target_properties(demo PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${web_dir}/library_web.js;${run_files}")

configure_file(${web_dir}/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)

# The licences of what the page holds, beside it.
set(licences LICENSES.txt licences/korpane.txt licences/emscripten.txt licences/musl.txt
    licences/apache-2.0.txt licences/stb_image.txt)
list(TRANSFORM licences PREPEND ${CMAKE_BINARY_DIR}/)
add_custom_command(OUTPUT ${licences}
  COMMAND ${PROJECT_SOURCE_DIR}/web/web-licences.sh ${CMAKE_BINARY_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/web/web-licences.sh ${PROJECT_SOURCE_DIR}/LICENSE.txt
  COMMENT "The page's licences" VERBATIM)
add_custom_target(web_licences ALL DEPENDS ${licences})
