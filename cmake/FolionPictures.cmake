# Pictures from SVG files as Qt resources.
#
#   folion_picture_resources(<target> <name> PREFIX <prefix> BASE <dir>
#                            SIZES <px>... FILES <svg>...)
#
# Where Qt's SVG module is there, the SVG files themselves are the resources.
# The Windows build has none (Debian carries no qtsvg source to build it
# from), so the host's renderer draws each file into PNGs at build time, at
# every given size and its double, named "<name>-<px>.png" at the place the
# SVG would have (a "<name>-<px>.svg" drawn for one size is used for it);
# Pictures.h finds them there.
function(folion_picture_resources target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PREFIX;BASE" "SIZES;FILES")
  if(NOT FOLION_PNG_PICTURES)
    qt_add_resources(${target} ${name} PREFIX "${arg_PREFIX}" BASE "${arg_BASE}" FILES ${arg_FILES})
    return()
  endif()
  if(NOT FOLION_HOST_RENDER_ICON)
    message(FATAL_ERROR "FOLION_HOST_RENDER_ICON: the host's folion_render_icon is needed to draw the pictures")
  endif()
  set(sizes ${arg_SIZES})
  foreach(size IN LISTS arg_SIZES)
    math(EXPR double "${size} * 2")
    list(APPEND sizes ${double})
  endforeach()
  list(REMOVE_DUPLICATES sizes)
  set(out_base "${CMAKE_CURRENT_BINARY_DIR}/pictures-${name}")
  set(pngs)
  foreach(svg IN LISTS arg_FILES)
    get_filename_component(svg "${svg}" ABSOLUTE)
    file(RELATIVE_PATH rel "${arg_BASE}" "${svg}")
    string(REGEX REPLACE "\\.svg$" "" rel "${rel}")
    # "<name>-<px>.svg" beside "<name>.svg" is that size's own drawing, which
    # the renderer takes by itself.
    if(rel MATCHES "^(.*)-[0-9]+$")
      get_filename_component(dir "${svg}" DIRECTORY)
      get_filename_component(stem "${CMAKE_MATCH_1}" NAME)
      if(EXISTS "${dir}/${stem}.svg")
        continue()
      endif()
    endif()
    set(outputs)
    foreach(size IN LISTS sizes)
      list(APPEND outputs "${out_base}/${rel}-${size}.png")
    endforeach()
    get_filename_component(out_dir "${out_base}/${rel}" DIRECTORY)
    get_filename_component(svg_dir "${svg}" DIRECTORY)
    get_filename_component(svg_stem "${svg}" NAME_WE)
    file(GLOB sized_drawings "${svg_dir}/${svg_stem}-*.svg")
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
      COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen
              "${FOLION_HOST_RENDER_ICON}" "${svg}" "${out_base}/${rel}-" - ${sizes}
      DEPENDS "${svg}" ${sized_drawings}
      VERBATIM)
    list(APPEND pngs ${outputs})
  endforeach()
  qt_add_resources(${target} ${name} PREFIX "${arg_PREFIX}" BASE "${out_base}" FILES ${pngs})
endfunction()
