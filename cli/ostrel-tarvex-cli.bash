# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for ostrel-tarvex-cli: actions, options, and the names of
# the stored servers (asked of the program itself, which reads them without
# touching any password).
#
# Works with bash-completion loaded (its _init_completion joins the words bash
# splits at = and :) and without it, when this file is simply sourced: then
# the line up to the cursor is split here. Either way the words are read
# without their quotes, candidates are whole words, and bash itself quotes
# what it inserts (-o filenames), inside an open quote or with backslashes.

_ostrel_tarvex_cli_names()
{
    local prog=$1 dir=$2
    if [[ -n $dir ]]; then
        "$prog" --program-dir "$dir" servers --names 2>/dev/null
    else
        "$prog" servers --names 2>/dev/null
    fi
}

# Sets REPLY to the word $1 as the shell reads it: backslashes and quotes
# removed, an unclosed quote at the end allowed. Nothing in it is evaluated.
_ostrel_tarvex_cli_dequote()
{
    local in=$1 q='' c i
    REPLY=
    for ((i = 0; i < ${#in}; i++)); do
        c=${in:i:1}
        if [[ $q == "'" ]]; then
            [[ $c == "'" ]] && q='' || REPLY+=$c
        elif [[ $c == '\' ]]; then
            # In double quotes a backslash escapes only $ ` " and \.
            if [[ $q == '"' && ${in:i+1:1} != [\$\`\"\\] ]]; then
                REPLY+=$c
            else
                ((i++))
                REPLY+=${in:i:1}
            fi
        elif [[ $q == '"' ]]; then
            [[ $c == '"' ]] && q='' || REPLY+=$c
        elif [[ $c == [\"\'] ]]; then
            q=$c
        else
            REPLY+=$c
        fi
    done
}

# Without bash-completion: sets words to the line $1 split at blanks outside
# quotes, the words still quoted; the last one is the word being completed.
_ostrel_tarvex_cli_split()
{
    local line=$1 w='' q='' c i started=0
    words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -z $q && $c == [[:blank:]] ]]; then
            ((started)) && words+=("$w")
            w='' started=0
            continue
        fi
        started=1
        w+=$c
        if [[ $c == '\' && $q != "'" ]]; then
            ((i++))
            w+=${line:i:1}
        elif [[ -n $q ]]; then
            [[ $c == "$q" ]] && q=''
        elif [[ $c == [\"\'] ]]; then
            q=$c
        fi
    done
    words+=("$w")
}

_ostrel_tarvex_cli()
{
    local cur prev words cword REPLY
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =: || return
    else
        _ostrel_tarvex_cli_split "${COMP_LINE:0:COMP_POINT}"
        cword=$((${#words[@]} - 1))
    fi
    local i
    for ((i = 0; i <= cword; i++)); do
        _ostrel_tarvex_cli_dequote "${words[i]}"
        words[i]=$REPLY
    done
    cur=${words[cword]}
    prev=
    ((cword > 0)) && prev=${words[cword - 1]}
    local prog=${words[0]}
    COMPREPLY=()

    # bash replaces only the end of the word that follows its last = or :
    # (its second argument, still quoted): what comes before stays, and is cut
    # from every candidate.
    _ostrel_tarvex_cli_dequote "$2"
    local lead=''
    [[ $cur == *"$REPLY" ]] && lead=${cur:0:${#cur}-${#REPLY}}

    # An option's value, after the option or after its =.
    local option=$prev value=$cur prefix=''
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=} prefix=$option=
    fi
    local -a found=()
    case $option in
        --timeout | --retries | --answer-silence) found=() ;;
        --password-file) mapfile -t found < <(compgen -f -- "$value") ;;
        --program-dir) mapfile -t found < <(compgen -d -- "$value") ;;
        --format) mapfile -t found < <(compgen -W 'text prometheus' -- "$value") ;;
        --target) ;; # a stored name, once the program folder is known
        *) option='' ;;
    esac
    if [[ -n $option && $option != --target ]]; then
        _ostrel_tarvex_cli_reply "$lead" "${found[@]/#/$prefix}"
        return 0
    fi

    # What stands before the word being completed: the action, its target,
    # and any --program-dir.
    local word action='' targets=0 dir='' skip=0 ended=0 several=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((skip)); then
            skip=0
            [[ ${words[i - 1]} == --program-dir ]] && dir=$word
            continue
        fi
        if ((!ended)) && [[ $word == -* ]] && [[ -z $action || $action == status || $targets -eq 0 ]]; then
            case $word in
                --) ended=1 ;;
                --program-dir=*) dir=${word#--program-dir=} ;;
                --timeout | --retries | --answer-silence | --password-file | --program-dir | --format) skip=1 ;;
                --target) skip=1 several=1 ;;
                --target=* | --all) several=1 ;;
            esac
            continue
        fi
        if [[ -z $action ]]; then
            action=$word
        else
            targets=$((targets + 1))
        fi
    done

    local name
    if [[ $option == --target ]]; then
        while IFS= read -r name; do
            [[ $name == "$value"* ]] && found+=("$prefix$name")
        done < <(_ostrel_tarvex_cli_names "$prog" "$dir")
        _ostrel_tarvex_cli_reply "$lead" "${found[@]}"
        return 0
    fi

    # Every word after a command's target belongs to the server; with --all
    # or --target the first word is already the command's.
    if [[ ($action == rcon || $action == mod) && $targets -gt 0 ]]; then
        return 0
    fi
    if [[ ($action == rcon || $action == mod) && $several -eq 1 && $cur != -* ]]; then
        return 0
    fi

    local options
    case $action in
        '') options='--help --version --json --format --timeout --answer-silence --retries --all --target --yes --names --password-file --program-dir' ;;
        status) options='--all --json --format --retries --timeout --program-dir' ;;
        servers) options='--json --names --program-dir' ;;
        seen) options='--json --program-dir' ;;
        rcon | mod) options='--all --target --yes --json --password-file --timeout --answer-silence --program-dir' ;;
        *) return 0 ;;
    esac
    if [[ $cur == -* ]] && ((!ended)); then
        mapfile -t found < <(compgen -W "$options" -- "$cur")
    elif [[ -z $action ]]; then
        mapfile -t found < <(compgen -W 'status rcon mod servers seen' -- "$cur")
    elif [[ $action != servers && $action != seen ]]; then
        while IFS= read -r name; do
            [[ $name == "$cur"* ]] && found+=("$name")
        done < <(_ostrel_tarvex_cli_names "$prog" "$dir")
    fi
    _ostrel_tarvex_cli_reply "$lead" "${found[@]}"
    return 0
}

# Offers the whole words $2... as the part after $1 that bash replaces, and
# lets bash quote them as it inserts them.
_ostrel_tarvex_cli_reply()
{
    local lead=$1 word
    shift
    COMPREPLY=()
    for word; do
        COMPREPLY+=("${word#"$lead"}")
    done
    ((${#COMPREPLY[@]})) && compopt -o filenames 2>/dev/null
    return 0
}

complete -F _ostrel_tarvex_cli ostrel-tarvex-cli
