# Completion for revideved-cli in bash, loaded by bash-completion when the command is first completed:
# the commands, each command's options, and files where a file is asked for.

_revideved_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    # The command is the first word that is neither an option nor the value of --file, which may
    # come before the command as after it.
    local command="" at=0 i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --file | -f) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]} at=$i
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $prev == --file || $prev == -f ]]; then
            _filedir
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--file -f --dry-run --keep-out-of-range --help -h --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W 'show check export import' -- "$cur"))
        fi
        return
    fi
    case $command in
        show | check | export | import) ;;
        *) return ;;
    esac

    case $prev in
        --file | -f)
            _filedir
            return
            ;;
    esac
    $split && return

    local options='--file -f --help -h'
    [[ $command == import ]] && options+=' --keep-out-of-range --dry-run'
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # import takes one document, a file or - for standard input; the other commands take none.
    [[ $command == import ]] || return
    for ((i = at + 1; i < cword; i++)); do
        case ${words[i]} in
            --file | -f) ((i++)) ;;
            -) return ;;
            -*) ;;
            *) return ;;
        esac
    done
    _filedir
} &&
    complete -F _revideved_cli revideved-cli
