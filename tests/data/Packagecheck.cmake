# Builds the Debian package of this build with CPack, unpacks it into a scratch root with
# dpkg -x, and checks that every file lands under the prefix, that the dependencies were
# computed from the programs, and that the thumbnailer runs from there the way its installed
# .thumbnailer file says.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK}/out --config ${BUILD}/CPackConfig.cmake
                WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
file(GLOB debs ${WORK}/out/*.deb)
list(LENGTH debs count)
if(NOT result EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack failed: ${result}\n${output}")
endif()
execute_process(COMMAND dpkg-deb -f ${debs} Package Version Depends OUTPUT_VARIABLE control)
message(STATUS "${control}")
if(NOT control MATCHES "Package: tovrel\n" OR NOT control MATCHES "Version: ${VERSION}\n")
  message(FATAL_ERROR "wrong name or version:\n${control}")
endif()
foreach(library libc6 libstdc\\+\\+6 libdeflate0 liblodepng0)
  if(NOT control MATCHES "Depends:[^\n]*${library} \\(>=")
    message(FATAL_ERROR "no dependency on ${library}:\n${control}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -x ${debs} ${WORK}/root RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg -x failed")
endif()
set(root ${WORK}/root${PREFIX})
foreach(file IN LISTS EXPECTED)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not in the package: ${PREFIX}/${file}")
  endif()
endforeach()

# The thumbnailer's Exec line, substituted, with the package's bin folder first in PATH.
file(STRINGS ${root}/share/thumbnailers/tovrel.thumbnailer exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" exec "${exec}")
string(REPLACE "%s" "128" exec "${exec}")
string(REPLACE "%i" "${DEMO}" exec "${exec}")
string(REPLACE "%o" "${WORK}/thumbnail.png" exec "${exec}")
separate_arguments(exec UNIX_COMMAND "${exec}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${root}/bin:/usr/bin:/bin" ${exec}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
file(READ ${WORK}/thumbnail.png signature LIMIT 8 HEX)
if(NOT result EQUAL 0 OR NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "the packaged thumbnailer made no PNG: ${result} ${errors}")
endif()
file(REMOVE_RECURSE ${WORK})
