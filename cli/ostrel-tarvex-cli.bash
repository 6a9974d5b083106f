# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for ostrel-tarvex-cli: actions, options, and the names of
# the stored servers (asked of the program itself, which reads them without
# touching any password).

_ostrel_tarvex_cli_names()
{
    local prog=$1 dir=$2
    if [[ -n $dir ]]; then
        "$prog" --program-dir "$dir" servers --names 2>/dev/null
    else
        "$prog" servers --names 2>/dev/null
    fi
}

_ostrel_tarvex_cli()
{
    local cur prev prog
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    prog=${COMP_WORDS[0]}
    COMPREPLY=()

    case $prev in
        --timeout | --retries)
            return 0
            ;;
        --password-file)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        --program-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0
            ;;
    esac

    # What stands before the word being completed: the action, its target,
    # and any --program-dir.
    local i word action='' targets=0 dir='' skip=0 ended=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip)); then
            skip=0
            [[ ${COMP_WORDS[i - 1]} == --program-dir ]] && dir=$word
            continue
        fi
        if ((!ended)) && [[ $word == -* ]] && [[ -z $action || $action == status || $targets -eq 0 ]]; then
            case $word in
                --) ended=1 ;;
                --program-dir=*) dir=${word#--program-dir=} ;;
                --timeout | --retries | --password-file | --program-dir) skip=1 ;;
            esac
            continue
        fi
        if [[ -z $action ]]; then
            action=$word
        else
            targets=$((targets + 1))
        fi
    done

    # Every word after a command's target belongs to the server.
    if [[ ($action == rcon || $action == mod) && $targets -gt 0 ]]; then
        return 0
    fi

    local options
    case $action in
        '') options='--help --version --json --timeout --retries --all --names --password-file --program-dir' ;;
        status) options='--all --json --retries --timeout --program-dir' ;;
        servers) options='--json --names --program-dir' ;;
        rcon | mod) options='--json --password-file --timeout --program-dir' ;;
        *) return 0 ;;
    esac
    if [[ $cur == -* ]] && ((!ended)); then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    case $action in
        '')
            mapfile -t COMPREPLY < <(compgen -W 'status rcon mod servers' -- "$cur")
            ;;
        status | rcon | mod)
            local name
            while IFS= read -r name; do
                [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done < <(_ostrel_tarvex_cli_names "$prog" "$dir")
            ;;
    esac
    return 0
}

complete -F _ostrel_tarvex_cli ostrel-tarvex-cli
