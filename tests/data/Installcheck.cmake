# Installs the build into a fresh prefix and checks that every expected file is there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file IN LISTS EXPECTED)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/tovrel-cli --help RESULT_VARIABLE ran OUTPUT_QUIET
                ERROR_QUIET TIMEOUT 20)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the installed tovrel-cli does not run: ${ran}")
endif()
file(REMOVE_RECURSE ${PREFIX})
