# Fails when the window's sources have texts the translation does not list, or the translation
# lists texts the sources no longer have: lupdate run over the sources into a copy of the .ts
# must leave it unchanged (else run `cmake --build BUILD --target update_translations` and
# translate what it adds).
#   cmake -DLUPDATE=... -DROOT=<repo> -DTS=<.ts file> -DWORK=<scratch folder> -P Translationscurrent.cmake
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${TS}" NAME)
set(copy "${WORK}/${name}")
configure_file("${TS}" "${copy}" COPYONLY)
file(GLOB sources "${ROOT}/ui/*.cpp" "${ROOT}/ui/*.h")
execute_process(COMMAND "${LUPDATE}" -I "${ROOT}" -no-obsolete -locations none ${sources} -ts "${copy}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed: ${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${TS}" "${copy}" RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u "${TS}" "${copy}" OUTPUT_VARIABLE changes)
  message(FATAL_ERROR "${name} is not current with the sources:\n${output}\n${changes}")
endif()
message(STATUS "${name} is current: ${output}")
