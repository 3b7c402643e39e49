# The code page table's conversion speed. Include from this folder's
# CMakeLists.txt once benchmark is found.
folion_bench(folion_bench_codepage ${CMAKE_CURRENT_LIST_DIR}/CodePage1250Bench.cpp folion_document)
