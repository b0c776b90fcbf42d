# fish completion for quarrow: commands, the source words, each command's
# options, files for IMAGE and folders for FOLDER and --dest.

set -l commands status install verify list help

complete -c quarrow -f
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -a status -d 'Where each source was found'
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -a install -d 'Import DATA and FMV'
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Check every sector of a raw image'
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -a list -d "The image's files with their sizes"
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -a help -d "One command's help with examples"
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -l help -s h -d 'Show the usage'
complete -c quarrow -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'

# Status is also what quarrow does with no command.
complete -c quarrow -n "not __fish_seen_subcommand_from install verify list help" -l verbose -s v -d 'Every place looked at'
complete -c quarrow -n "not __fish_seen_subcommand_from install verify list help" -l json -d 'As a JSON document'
complete -c quarrow -n "not __fish_seen_subcommand_from install verify list help" -l check -d 'Exit 1 unless the folder is complete'
complete -c quarrow -n "not __fish_seen_subcommand_from install verify list help" -l dest -x -a '(__fish_complete_directories)' -d 'Tell whether this folder is complete'

# The first argument only: a source word, an IMAGE or a FOLDER.
function __quarrow_wants_source
    set -l words (commandline -opc)
    set -l seen 0
    set -l skip 0
    for word in $words[2..-1]
        if test $skip = 1
            set skip 0
        else if test "$word" = --dest
            set skip 1
        else if not string match -q -- '-*' $word
            set seen (math $seen + 1)
        end
    end
    test $seen = 1
end

complete -c quarrow -n '__fish_seen_subcommand_from install; and __quarrow_wants_source' -F -a 'gog steam cd' -d 'Source'
complete -c quarrow -n '__fish_seen_subcommand_from install' -l dest -x -a '(__fish_complete_directories)' -d 'Import into this folder'
complete -c quarrow -n '__fish_seen_subcommand_from install' -l no-verify -d 'Write the sectors as they are, unchecked'
complete -c quarrow -n '__fish_seen_subcommand_from install' -l verify -d 'The default: check every sector, mend what can be'
complete -c quarrow -n '__fish_seen_subcommand_from install' -l verbose -s v -d 'What the import passes over'

complete -c quarrow -n '__fish_seen_subcommand_from verify; and __quarrow_wants_source' -F -a 'gog steam' -d 'Source'
complete -c quarrow -n '__fish_seen_subcommand_from verify' -l json -d 'As a JSON document'

complete -c quarrow -n '__fish_seen_subcommand_from list; and __quarrow_wants_source' -F -a 'gog steam' -d 'Source'
complete -c quarrow -n '__fish_seen_subcommand_from help; and __quarrow_wants_source' -a 'status install verify list' -d 'Command'
