# folion_test(<name> <source>... [LIBRARIES <library>...] [DEFINITIONS <definition>...]
#             [DEPENDS <target>...] [GUI] [NO_RESTRICT])
# A GoogleTest program with the project's warnings, its tests listed for CTest
# under their own names. GUI: a Qt Widgets program, run headless
# (folion_add_gui_test). Otherwise moc is off, and a cross build with nothing
# to run the program on lists its tests when CTest runs, so that the build
# itself still succeeds. NO_RESTRICT: GCC from 12 on reports std::string
# concatenations in these tests as overlapping copies at -O3 (a known false
# positive of -Wrestrict in libstdc++'s inlined code).
function(folion_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI;NO_RESTRICT" "" "LIBRARIES;DEFINITIONS;DEPENDS")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_DEPENDS)
    add_dependencies(${name} ${arg_DEPENDS})
  endif()
  folion_warnings(${name})
  if(arg_NO_RESTRICT AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(${name} PRIVATE -Wno-restrict)
  endif()
  if(arg_GUI)
    folion_add_gui_test(${name})
  else()
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()

# ICU checks the tables of a few tests: the host's, so not in a cross build.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(ICU QUIET COMPONENTS uc)
endif()
