# bash completion for quarrow: commands, the source words, each command's
# options, files for IMAGE and folders for FOLDER and --dest.

_quarrow() {
    local cur prev command="" positional=0 i word
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]:-}

    # bash splits --dest=DIR at the '=' (COMP_WORDBREAKS).
    if [[ $prev == --dest || ( $prev == = && ${COMP_WORDS[COMP_CWORD-2]:-} == --dest ) ]]; then
        [[ $cur == = ]] && cur=""
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
    fi

    # The command and how many arguments it has before the word completed.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --dest) ((i++)) ;;
            = | -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                else
                    ((positional++))
                fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        local options
        case $command in
            "") options="--dest --verbose --json --check --help --version" ;;
            status) options="--dest --verbose --json --check" ;;
            install) options="--dest --no-verify --verify --verbose" ;;
            verify) options="--json" ;;
            *) options="" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi

    case $command in
        "")
            mapfile -t COMPREPLY < <(compgen -W "status install verify list help" -- "$cur") ;;
        help)
            ((positional == 0)) || return 0
            mapfile -t COMPREPLY < <(compgen -W "status install verify list" -- "$cur") ;;
        install)
            # gog, steam, cd, an IMAGE or a FOLDER.
            ((positional == 0)) || return 0
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "gog steam cd" -- "$cur"; compgen -f -- "$cur") ;;
        verify)
            ((positional == 0)) || return 0
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "gog steam" -- "$cur"; compgen -f -- "$cur") ;;
        list)
            ((positional == 0)) || return 0
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -W "gog steam" -- "$cur"; compgen -f -- "$cur") ;;
    esac
    return 0
}

complete -F _quarrow quarrow
