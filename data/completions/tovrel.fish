# fish completion for tovrel, the window: one archive.
complete -c tovrel -l help -l version
complete -c tovrel -k -a '(__fish_complete_suffix .pak)'
