# The identity of Tovrel's Windows program files, compiled in by windres: a version record
# (the numbers are the project's version, padded to four fields), the application icon made
# from the project's SVG icon, and an application manifest.
#   tovrel_windows_resources(TARGET FILE-NAME DESCRIPTION WINDOW|CONSOLE)
# A window program's manifest also asks for the version 6 common controls and declares
# per-monitor (version 2) awareness of display scaling.
enable_language(RC)
find_program(TOVREL_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TOVREL_ICOTOOL icotool REQUIRED)

set(TOVREL_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(TOVREL_ICO ${TOVREL_WINDOWS_DIR}/Tovrel.ico)
set(_tovrel_svg ${PROJECT_SOURCE_DIR}/data/example.tarnwell.Tovrel.svg)
set(_tovrel_icon_sizes 16 20 24 32 40 48 64 128 256)
set(_tovrel_icon_pngs)
set(_tovrel_icon_commands)
foreach(size IN LISTS _tovrel_icon_sizes)
  set(png ${TOVREL_WINDOWS_DIR}/icon-${size}.png)
  list(APPEND _tovrel_icon_commands
    COMMAND ${TOVREL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${_tovrel_svg})
  if(size EQUAL 256)
    # The largest size stays PNG-compressed inside the icon, as Windows expects it.
    list(APPEND _tovrel_icon_pngs -r ${png})
  else()
    list(APPEND _tovrel_icon_pngs ${png})
  endif()
endforeach()
add_custom_command(OUTPUT ${TOVREL_ICO}
  ${_tovrel_icon_commands}
  COMMAND ${TOVREL_ICOTOOL} -c -o ${TOVREL_ICO} ${_tovrel_icon_pngs}
  DEPENDS ${_tovrel_svg}
  COMMENT "Making the application icon from ${_tovrel_svg}"
  VERBATIM)
add_custom_target(tovrel_windows_icon DEPENDS ${TOVREL_ICO})

set(TOVREL_VERSION_COMMAS)
set(TOVREL_VERSION_DOTS)
foreach(part MAJOR MINOR PATCH TWEAK)
  set(number ${PROJECT_VERSION_${part}})
  if("${number}" STREQUAL "")
    set(number 0)
  endif()
  list(APPEND TOVREL_VERSION_COMMAS ${number})
  list(APPEND TOVREL_VERSION_DOTS ${number})
endforeach()
list(JOIN TOVREL_VERSION_COMMAS "," TOVREL_VERSION_COMMAS)
list(JOIN TOVREL_VERSION_DOTS "." TOVREL_VERSION_DOTS)

function(tovrel_windows_resources target file description kind)
  set(TOVREL_RC_FILE ${file})
  get_filename_component(TOVREL_RC_NAME ${file} NAME_WE)
  # The manifest's assembly name: letters, digits and dots.
  string(REPLACE "-" "." TOVREL_RC_ASSEMBLY ${TOVREL_RC_NAME})
  set(TOVREL_RC_DESCRIPTION ${description})
  set(TOVREL_RC_MANIFEST_WINDOW "")
  if(kind STREQUAL "WINDOW")
    file(READ ${PROJECT_SOURCE_DIR}/data/windows/Manifestwindow.xml TOVREL_RC_MANIFEST_WINDOW)
  endif()
  set(TOVREL_RC_MANIFEST ${TOVREL_WINDOWS_DIR}/${TOVREL_RC_NAME}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/Manifest.in ${TOVREL_RC_MANIFEST} @ONLY)
  set(rc ${TOVREL_WINDOWS_DIR}/${TOVREL_RC_NAME}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${TOVREL_ICO};${TOVREL_RC_MANIFEST}")
  add_dependencies(${target} tovrel_windows_icon)
endfunction()
