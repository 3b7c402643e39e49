# Warnings are attached per target so that third-party headers keep their own.
function(folion_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 at -O3 reports std::string concatenation as overlapping copies and
  # engaged std::optional members as uninitialised (known false positives of
  # that release); they stay warnings there, not errors.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-error=maybe-uninitialized)
  endif()
  if(FOLION_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A GUI test runs headless; the platform is chosen here once for every such test.
function(folion_add_gui_test target)
  # A static Qt links only the default platform; the tests want the headless one.
  if(WIN32 AND TARGET Qt6::QOffscreenIntegrationPlugin)
    qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
  # Listing the tests runs the program too, before any test environment
  # applies, so the platform goes in front of every run of it.
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
