# The code page test uses Qt's converter as a reference, so it links Qt Core,
# which the document core itself never does. Include this from the folder's
# CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Core)
add_executable(folion_codepage1250_test ${CMAKE_CURRENT_LIST_DIR}/CodePage1250Test.cpp)
target_link_libraries(folion_codepage1250_test PRIVATE folion_document Qt6::Core GTest::gtest_main)
set_target_properties(folion_codepage1250_test PROPERTIES AUTOMOC OFF)
folion_warnings(folion_codepage1250_test)
gtest_discover_tests(folion_codepage1250_test)
