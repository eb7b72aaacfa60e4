# The program is built in layers, each a static library that links only the layers below it:
#
#   window/qt, window/win32   the two windows
#   window/handlers           the click handlers and the folder choice
#   sorting                   the scan and the run
#   window/contract           the control table, the control operations, the program's texts
#   platform                  the file-system layer
#
# A layer's headers are reachable only from the layers that link it. Each layer's folder is
# linked into an include root of its own under the build folder, and that root (not the source
# tree) is what the layer hands to the layers above: an include of a header from a layer above,
# or from one not linked, finds no file and the build stops there. Each header is also compiled
# on its own as the layer sees it (the target <layer>_headers), so that a header's own includes
# are held to the same rule.

# Makes `target` the library of the layer in `folder` (relative to the source tree), with the
# sources given, linking `BELOW` (the layers it builds on).
function(orvane_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "SOURCES;BELOW")
  # A layer of headers alone (on some systems) is an interface library.
  if(layer_SOURCES)
    add_library(${target} STATIC ${layer_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  cmake_path(GET folder PARENT_PATH parent)
  file(MAKE_DIRECTORY ${root}/${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${ORVANE_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})

  file(GLOB headers RELATIVE ${ORVANE_SOURCE_ROOT}/${folder} CONFIGURE_DEPENDS
       ${ORVANE_SOURCE_ROOT}/${folder}/*.h)
  # The other system's implementation headers are not built here.
  if(WIN32)
    list(FILTER headers EXCLUDE REGEX "_(posix|linux)\\.h$")
  else()
    list(FILTER headers EXCLUDE REGEX "_win32\\.h$")
  endif()
  set(checks)
  foreach(header IN LISTS headers)
    set(check ${CMAKE_BINARY_DIR}/layers/header_checks/${target}/${header}.cpp)
    file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${folder}/${header}\"\n")
    list(APPEND checks ${check})
  endforeach()
  if(checks)
    add_library(${target}_headers OBJECT ${checks})
    target_link_libraries(${target}_headers PRIVATE ${target})
  endif()

  if(WIN32)
    # Windows 7 and later, with the headers' slimmer forms.
    target_compile_definitions(${target} ${scope} WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  endif()
  if(layer_BELOW)
    target_link_libraries(${target} ${scope} ${layer_BELOW})
  endif()
endfunction()
