# Writes the Debian copyright file: TEMPLATE with the licence text of LICENCE (the one the
# window shows) as the license paragraph's body: each line indented by a space, an empty line
# as " .", as the control-file format wants them.
file(READ ${LICENCE} text)
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\n " text " ${text}")
set(previous "")
while(NOT text STREQUAL previous)  # twice for empty lines in a row
  set(previous "${text}")
  string(REPLACE "\n \n" "\n .\n" text "${text}")
endwhile()
set(LICENCE_TEXT "${text}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
