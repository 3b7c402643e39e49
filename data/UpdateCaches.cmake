# Runs at install time. A desktop finds a new document type, desktop entry or
# icon only through the caches built from those folders, so a direct install
# rebuilds them for its prefix. An install into DESTDIR stages a package,
# whose own triggers rebuild the system's caches: it writes none.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
if(IS_ABSOLUTE "${FOLION_DATADIR}")
  set(data "${FOLION_DATADIR}")
else()
  set(data "${CMAKE_INSTALL_PREFIX}/${FOLION_DATADIR}")
endif()
foreach(step IN ITEMS
    "update-mime-database|mime"
    "update-desktop-database|applications"
    "gtk-update-icon-cache|icons/hicolor|-q|-t|-f")
  string(REPLACE "|" ";" step "${step}")
  list(POP_FRONT step tool folder)
  find_program(program NAMES "${tool}" NO_CACHE)
  if(NOT program)
    message(STATUS "Not found, not run: ${tool} (${data}/${folder})")
    continue()
  endif()
  message(STATUS "Updating: ${data}/${folder}")
  execute_process(COMMAND "${program}" ${step} "${data}/${folder}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(WARNING "${tool} ${data}/${folder} failed (${result})")
  endif()
  unset(program)
endforeach()
