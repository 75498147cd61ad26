# Libraries and their layers.
#
# trv_library(<target> <layer> [OBJECT] SOURCES <files...> [LINK <libraries...>])
#   One library of the program. Its headers are seen by its own sources and by what links it,
#   and by nothing else: each library's headers are linked into a folder of its own under
#   <build>/include/<target>/, spelled from the source root as the sources include them
#   ("platform/memtable.h"), and that folder is the library's only include path. <layer> is
#   the library's name in cmake/layers.txt, the table of arrows the include check holds the
#   sources to. OBJECT makes an object library (for builds that need the objects themselves).
#
# trv_write_layer_map()
#   Writes <build>/layers/map.txt for the include check: every library's layer, sources, the
#   trv libraries it links and whether it links Qt Widgets or Qt Print Support.

function(trv_stage_headers target)
  set(dir ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${dir})
  foreach(f ${ARGN})
    if(f MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
      get_filename_component(sub ${dir}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${sub})
      file(CREATE_LINK ${abs} ${dir}/${rel} SYMBOLIC)
    endif()
  endforeach()
  set(TRV_STAGED_DIR ${dir} PARENT_SCOPE)
endfunction()

function(trv_library target layer)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OBJECT" "" "SOURCES;LINK")
  if(arg_OBJECT)
    add_library(${target} OBJECT ${arg_SOURCES})
  else()
    # An empty source keeps a header-only or resource-only library a real archive.
    add_library(${target} STATIC ${arg_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  trv_stage_headers(${target} ${arg_SOURCES})
  target_include_directories(${target} PUBLIC ${TRV_STAGED_DIR})
  if(arg_LINK)
    target_link_libraries(${target} PUBLIC ${arg_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY TRV_LIBRARIES ${target})
  set_target_properties(${target} PROPERTIES TRV_LAYER ${layer})
  set(sources "")
  foreach(f ${arg_SOURCES})
    cmake_path(ABSOLUTE_PATH f BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    list(APPEND sources ${rel})
  endforeach()
  set_target_properties(${target} PROPERTIES TRV_SOURCES "${sources}")
endfunction()

function(trv_write_layer_map)
  get_property(libs GLOBAL PROPERTY TRV_LIBRARIES)
  set(out "")
  foreach(t ${libs})
    get_target_property(layer ${t} TRV_LAYER)
    get_target_property(sources ${t} TRV_SOURCES)
    get_target_property(links ${t} LINK_LIBRARIES)
    string(APPEND out "library ${layer} ${t}\n")
    foreach(s ${sources})
      string(APPEND out "source ${layer} ${s}\n")
    endforeach()
    foreach(l ${links})
      if(l MATCHES "^Qt6::(Widgets|PrintSupport)$")
        string(APPEND out "qt ${layer} ${CMAKE_MATCH_1}\n")
      endif()
      if(TARGET ${l} AND l MATCHES "^trv_")
        get_target_property(ll ${l} TRV_LAYER)
        if(ll)
          string(APPEND out "links ${layer} ${ll}\n")
        endif()
      endif()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers/map.txt "${out}")
endfunction()
