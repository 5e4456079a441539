# Bash completion for vkt-configurator: its subcommands, their options, profile numbers and file names.
_vkt_configurator_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

_vkt_configurator() {
    local cur prev words cword
    # bash-completion's helper when it is loaded; the plain completion variables otherwise.
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${words[cword]}
        prev=${words[cword - 1]}
    fi

    local global="--json --help --simulated-pedal"
    local commands="devices info live profile backup restore firmware"
    local profile_actions="list show activate export import"

    # The words that are not options: the subcommand and its operands so far.
    local -a plain=()
    local word i
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        [[ $word == -* ]] && continue
        [[ ${words[i - 1]} == --slots || ${words[i - 1]} == --count ]] && continue
        plain+=("$word")
    done

    case $prev in
        --slots)
            COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8 9 10 1-10" -- "$cur"))
            return
            ;;
        --count)
            return
            ;;
    esac

    if ((${#plain[@]} == 0)); then
        COMPREPLY=($(compgen -W "$commands --headless --version $global" -- "$cur"))
        return
    fi

    local options="$global"
    case ${plain[0]} in
        live) options+=" --once --count" ;;
        restore) options+=" --slots --any-pedal" ;;
        profile)
            case ${plain[1]-} in
                import) options+=" --apply --with-calibration" ;;
                export) options+=" --with-calibration" ;;
            esac
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    local slots="1 2 3 4 5 6 7 8 9 10"
    case ${plain[0]} in
        backup | restore)
            ((${#plain[@]} == 1)) && _vkt_configurator_files
            ;;
        firmware)
            ((${#plain[@]} == 1)) && COMPREPLY=($(compgen -W "list update" -- "$cur"))
            ;;
        profile)
            case ${#plain[@]} in
                1) COMPREPLY=($(compgen -W "$profile_actions" -- "$cur")) ;;
                2)
                    case ${plain[1]} in
                        show | activate | export) COMPREPLY=($(compgen -W "$slots" -- "$cur")) ;;
                        import) _vkt_configurator_files vkt ;;
                    esac
                    ;;
                3)
                    case ${plain[1]} in
                        export) _vkt_configurator_files vkt ;;
                        import) COMPREPLY=($(compgen -W "$slots" -- "$cur")) ;;
                    esac
                    ;;
            esac
            ;;
    esac
} &&
    complete -F _vkt_configurator vkt-configurator
