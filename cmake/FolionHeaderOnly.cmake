# Header-only libraries from Debian packages. The host finds them in its own
# include folder; a cross build searches only the target's headers, so the
# header (or its folder) is linked into a folder of the build's own. They are
# the same on every platform.
#
#   folion_header_only(<target> <header> <package>)   e.g. xxhash.h libxxhash-dev,
#                                                     nlohmann/json.hpp nlohmann-json3-dev
function(folion_header_only target header package)
  string(MAKE_C_IDENTIFIER "FOLION_HEADER_${header}" var)
  find_path(${var} NAMES ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "${header} not found (package ${package})")
  endif()
  if(CMAKE_CROSSCOMPILING)
    string(REGEX REPLACE "/.*" "" top "${header}")
    set(dir "${CMAKE_BINARY_DIR}/host-headers")
    file(MAKE_DIRECTORY "${dir}")
    if(NOT EXISTS "${dir}/${top}")
      file(CREATE_LINK "${${var}}/${top}" "${dir}/${top}" SYMBOLIC)
    endif()
    target_include_directories(${target} SYSTEM PRIVATE "${dir}")
  endif()
endfunction()
