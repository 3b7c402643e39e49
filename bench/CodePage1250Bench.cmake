# The code page table's conversion speed. Include from this folder's
# CMakeLists.txt once benchmark is found.
add_executable(folion_bench_codepage ${CMAKE_CURRENT_LIST_DIR}/CodePage1250Bench.cpp)
target_link_libraries(folion_bench_codepage PRIVATE folion_document benchmark::benchmark)
set_target_properties(folion_bench_codepage PROPERTIES AUTOMOC OFF)
folion_warnings(folion_bench_codepage)
