# Rewrites what help2man took over from the parser's help in PAGE (see Helptext.cmake): the
# listing headings, "-h,--help" as "-h, --help", positionals without their type words, and a
# range check as its bounds.
file(READ ${PAGE} page)
string(REPLACE ".SS \"Positionals:\"" ".SS \"Arguments:\"" page "${page}")
string(REPLACE ".SS \"Subcommands:\"" ".SS \"Commands:\"" page "${page}")
# \fB\-h\fR,\-\-help  ->  \fB\-h\fR, \fB\-\-help\fR
string(REGEX REPLACE "\n(\\\\fB\\\\-[A-Za-z]\\\\fR),(\\\\-\\\\-[a-z0-9\\\\-]+)"
       "\n\\1, \\\\fB\\2\\\\fR" page "${page}")
string(REGEX REPLACE "\n([A-Z][A-Z_]*) TEXT REQUIRED\n" "\n\\1\n" page "${page}")
string(REGEX REPLACE "\n([A-Z][A-Z_]*) TEXT\n" "\n\\1\n" page "${page}")
string(REGEX REPLACE " [A-Z]+:[A-Z]+ in \\[([0-9]+) \\\\- ([0-9]+)\\]" " \\\\fIN\\\\fR (\\1 to \\2)"
       page "${page}")
file(WRITE ${PAGE} "${page}")
