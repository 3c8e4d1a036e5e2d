# Builds a MIME database from our type alone and checks that it knows *.pak and the magic.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/packages)
file(COPY ${SOURCE} DESTINATION ${WORK}/packages)
execute_process(COMMAND ${UPDATE_MIME_DATABASE} ${WORK} RESULT_VARIABLE result
                ERROR_VARIABLE errors)
# It notes on stderr that the folder is not searched; only errors and warnings count, not
# the words of the folder's own path (a checkout may be named anything).
get_filename_component(above ${WORK} DIRECTORY)
string(REPLACE "${above}" "FOLDER" errors "${errors}")
if(NOT result EQUAL 0 OR errors MATCHES "[Ee]rror|[Ww]arning|[Ii]nvalid|[Uu]nknown")
  message(FATAL_ERROR "update-mime-database failed: ${result} ${errors}")
endif()
file(READ ${WORK}/globs2 globs)
if(NOT globs MATCHES "application/x-tovrel-pak:\\*\\.pak")
  message(FATAL_ERROR "no *.pak glob in:\n${globs}")
endif()
file(READ ${WORK}/magic magic HEX)
# "VPAK" as hex
if(NOT magic MATCHES "5650414b")
  message(FATAL_ERROR "no VPAK magic in the database")
endif()
