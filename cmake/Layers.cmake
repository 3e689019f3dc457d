# The layer rule, kept by the compiler. Every layer's target gets an include folder of its own
# under the build folder that holds links to the source folders it may include, and nothing
# else: the engine sees engine/ only, the game engine/ and game/, the content and the app the
# layers below them. So `#include "game/..."` in an engine file does not compile.
#
# The libraries the engine wraps put their headers in /usr/include, which every compiler
# searches; the game's layers also get a folder of stand-in headers, searched before it, one for
# each header of those libraries, each stopping the build with the rule.

set(SIDESLIP_LAYER_DIR ${CMAKE_BINARY_DIR}/layers)

# sideslip_layer(TARGET FOLDERS...): TARGET includes "FOLDER/..." for the listed folders only.
function(sideslip_layer target)
  set(dir ${SIDESLIP_LAYER_DIR}/${target})
  file(MAKE_DIRECTORY ${dir})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${dir}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# Header folders and files of the wrapped libraries, relative to the system include folders:
# SDL, OpenGL (and its relatives) and epoxy, OpenAL, SQLite, Bullet, ImGui and curl.
set(SIDESLIP_ENGINE_ONLY_HEADERS
  SDL2 GL GLES GLES2 GLES3 EGL KHR epoxy AL sqlite3.h sqlite3ext.h bullet imgui curl)

set(SIDESLIP_FORBIDDEN_DIR ${SIDESLIP_LAYER_DIR}/engine-only)
set(stamp ${SIDESLIP_FORBIDDEN_DIR}/.made)
set(made "")
if(EXISTS ${stamp})
  file(READ ${stamp} made)
endif()
if(NOT made STREQUAL "${SIDESLIP_ENGINE_ONLY_HEADERS}")
  file(REMOVE_RECURSE ${SIDESLIP_FORBIDDEN_DIR})
  set(searched ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
  list(APPEND searched /usr/include /usr/local/include)
  list(REMOVE_DUPLICATES searched)
  foreach(entry ${SIDESLIP_ENGINE_ONLY_HEADERS})
    foreach(base ${searched})
      set(headers "")
      if(IS_DIRECTORY ${base}/${entry})
        file(GLOB_RECURSE headers RELATIVE ${base} ${base}/${entry}/*)
      elseif(EXISTS ${base}/${entry})
        set(headers ${entry})
      endif()
      foreach(h ${headers})
        file(WRITE ${SIDESLIP_FORBIDDEN_DIR}/${h}
          "#error \"<${h}> is the engine's own: game, content and app code include engine/ headers only\"\n")
      endforeach()
    endforeach()
  endforeach()
  file(WRITE ${stamp} "${SIDESLIP_ENGINE_ONLY_HEADERS}")
endif()

# sideslip_engine_only_headers(TARGET): TARGET cannot include the wrapped libraries' headers.
function(sideslip_engine_only_headers target)
  target_include_directories(${target} BEFORE PRIVATE ${SIDESLIP_FORBIDDEN_DIR})
endfunction()
