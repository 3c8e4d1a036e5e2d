# The window's --help and --version without a display (over SSH, in a script): they print
# their text and exit 0, and its manual page lists every option the help lists.
foreach(option --help --version)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=QT_QPA_PLATFORM ${PROGRAM} ${option}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "tovrel ${option} without a display: ${result}\n${text}${errors}")
  endif()
  set(${option} "${text}")
endforeach()
if(NOT "${--version}" STREQUAL "Tovrel ${VERSION}\n")
  message(FATAL_ERROR "not the version text: ${--version}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8
                        ${MAN} -l ${PAGE} OUTPUT_VARIABLE page RESULT_VARIABLE result)
# The options as the help writes them ("  -h, --help  Displays ..."), each in the page.
string(REGEX MATCHALL "\n  (-[^ \n]+(, -[^ \n]+)*)" options "${--help}")
if(NOT options)
  message(FATAL_ERROR "no options in tovrel --help:\n${--help}")
endif()
string(REPLACE "\\-" "-" page "${page}")
foreach(option IN LISTS options)
  string(STRIP "${option}" option)
  string(REPLACE "," ";" names "${option}")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    string(FIND "${page}" "${name}" at)
    if(at LESS 0)
      message(FATAL_ERROR "tovrel(1) does not list ${name}:\n${page}")
    endif()
  endforeach()
endforeach()
