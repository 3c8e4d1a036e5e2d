# Formats each manual page with man -l and groff's warnings on: it must render without a
# warning, with its NAME and SYNOPSIS and without the parser's help formatting (type and
# constraint words, "-h,--help"); the cli's page must describe every subcommand the program
# lists.
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env MANPAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8
                          ${MAN} -l --warnings ${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "man -l ${page} failed: ${result}\n${errors}")
  endif()
  foreach(heading NAME SYNOPSIS DESCRIPTION "SEE ALSO")
    if(NOT text MATCHES "\n${heading}\n")
      message(FATAL_ERROR "${page} has no ${heading} section:\n${text}")
    endif()
  endforeach()
  foreach(leftover "REQUIRED" "INT:INT" "TEXT ..." "Excludes:" "Positionals:" "Subcommands:"
                   ",--")
    string(FIND "${text}" "${leftover}" at)
    if(at GREATER_EQUAL 0)
      message(FATAL_ERROR "${page} shows the help's \"${leftover}\":\n${text}")
    endif()
  endforeach()
  if(page MATCHES "tovrel-cli\\.1$")
    execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE help)
    string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*  " commands "${help}")
    if(NOT commands)
      message(FATAL_ERROR "no subcommands in tovrel-cli --help")
    endif()
    foreach(command IN LISTS commands)
      string(STRIP "${command}" command)
      if(NOT text MATCHES "Usage: tovrel-cli ${command} ")
        message(FATAL_ERROR "${page} does not describe ${command}")
      endif()
    endforeach()
  endif()
endforeach()
