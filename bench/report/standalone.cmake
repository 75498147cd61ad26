# For building the report benchmark in a tree whose bench/CMakeLists.txt does not add it:
#   cmake -S . -B build -DCMAKE_PROJECT_INCLUDE=$PWD/bench/report/standalone.cmake
# The target is defined once the top-level CMakeLists.txt has been read, so it gets the same
# include paths, definitions and warnings as the rest of the program.
function(trv_add_report_bench)
  if(NOT TARGET bench_report)
    include(${CMAKE_SOURCE_DIR}/bench/report/CMakeLists.txt)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL trv_add_report_bench)
