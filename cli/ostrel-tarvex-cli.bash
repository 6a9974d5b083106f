# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for ostrel-tarvex-cli: actions, options, and the names of
# the stored servers (asked of the program itself, which reads them without
# touching any password).
#
# Works with bash-completion loaded (its _init_completion joins the words bash
# splits at = and :) and without it, when this file is simply sourced: then
# the line up to the cursor is split here. Either way the words are read
# without their quotes and candidates are whole words. Bash quotes what it
# inserts (-o filenames), inside an open quote or with backslashes, except
# where a candidate names a folder here, which it would end with a slash:
# such names are quoted here.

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
# removed, an unclosed quote at the end allowed (its quote character in
# REPLY_QUOTE). Nothing in it is evaluated.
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
    REPLY_QUOTE=$q
}

# Sets REPLY to the folder a --program-dir word $1 names, as the shell will
# give it: its leading ~ or ~USER expanded, quotes removed.
_ostrel_tarvex_cli_folder()
{
    local word=$1 home user
    _ostrel_tarvex_cli_dequote "$word"
    [[ $word == '~'* ]] || return 0
    user=${REPLY%%/*}
    user=${user#'~'}
    if [[ -z $user ]]; then
        home=$HOME
    elif [[ $user =~ ^[A-Za-z0-9._][A-Za-z0-9._-]*$ ]]; then
        # A plain user name only: nothing else of the word is evaluated.
        eval "home=~$user"
        [[ $home == '~'* ]] && return 0
    else
        return 0
    fi
    [[ $REPLY == */* ]] && REPLY=$home/${REPLY#*/} || REPLY=$home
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
    local cur prev words cword REPLY REPLY_QUOTE
    if declare -F _init_completion >/dev/null; then
        _init_completion -n =: || return
    else
        _ostrel_tarvex_cli_split "${COMP_LINE:0:COMP_POINT}"
        cword=$((${#words[@]} - 1))
    fi
    local i
    local -a raw=("${words[@]}")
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
    # The quote left open in the word being completed, if any.
    _ostrel_tarvex_cli_dequote "${raw[cword]}"
    local quote=$REPLY_QUOTE

    # An option's value, after the option or after its =.
    local option=$prev value=$cur prefix=''
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=} prefix=$option=
    fi
    local -a found=()
    case $option in
        --timeout | --retries | --answer-silence | --limit | --warning | --critical | --warning-ping | --critical-ping | \
            --period | --slot-list-every | --webhook | --metrics) found=() ;;
        --password-file | --command-file | --output | --events | --webhook-secret-file | --key-file | --to) mapfile -t found < <(compgen -f -- "$value") ;;
        --program-dir) mapfile -t found < <(compgen -d -- "$value") ;;
        --format) mapfile -t found < <(compgen -W 'text json prometheus nagios' -- "$value") ;;
        --webhook-format) mapfile -t found < <(compgen -W 'json discord' -- "$value") ;;
        --target) ;; # a stored name, once the program folder is known
        *) option='' ;;
    esac
    if [[ -n $option && $option != --target ]]; then
        _ostrel_tarvex_cli_reply files "$lead" "$quote" "${found[@]/#/$prefix}"
        return 0
    fi

    # What stands before the word being completed: the action, its target,
    # and any --program-dir.
    local word action='' targets=0 dir='' skip=0 ended=0 several=0
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if ((skip)); then
            skip=0
            if [[ ${words[i - 1]} == --program-dir ]]; then
                _ostrel_tarvex_cli_folder "${raw[i]}"
                dir=$REPLY
            fi
            continue
        fi
        if ((!ended)) && [[ $word == -* ]] && [[ -z $action || $action == status || $targets -eq 0 ]]; then
            case $word in
                --) ended=1 ;;
                --program-dir=*) dir=${word#--program-dir=} ;;
                --timeout | --retries | --answer-silence | --limit | --password-file | --program-dir | --format | --output | \
                    --command-file | --warning | --critical | --warning-ping | --critical-ping | --period | \
                    --slot-list-every | --events | --webhook | --webhook-format | --webhook-secret-file | \
                    --metrics | --key-file | --to) skip=1 ;;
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
        _ostrel_tarvex_cli_reply names "$lead" "$quote" "${found[@]}"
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
        '') options='--help --version --json --format --timeout --answer-silence --retries --all --target --yes --names --limit --since --server --password-file --command-file --show-secrets --output --quiet --warning --critical --warning-ping --critical-ping --program-dir' ;;
        status) options='--all --json --format --retries --timeout --output --quiet --warning --critical --warning-ping --critical-ping --program-dir' ;;
        servers) options='--json --names --output --program-dir' ;;
        seen) options='--json --limit --output --program-dir' ;;
        audit) options='--json --since --server --output --program-dir' ;;
        bans) options='--json --name --reason --for --until --server --all' ;;
        rcon | mod) options='--all --target --yes --json --password-file --command-file --show-secrets --timeout --answer-silence --output --quiet --program-dir' ;;
        watch) options='--all --target --period --slot-list-every --events --webhook --webhook-format --webhook-secret-file --metrics --key-file --timeout --program-dir' ;;
        watch-key) options='--to' ;;
        *) return 0 ;;
    esac
    local kind=names
    if [[ $cur == -* ]] && ((!ended)); then
        mapfile -t found < <(compgen -W "$options" -- "$cur")
        kind=files
    elif [[ -z $action ]]; then
        mapfile -t found < <(compgen -W 'status rcon mod servers seen watch watch-key audit bans' -- "$cur")
        kind=files
    elif [[ $action == watch-key ]]; then
        mapfile -t found < <(compgen -W 'export' -- "$cur")
        kind=files
    elif [[ $action == bans && $prev != --server ]]; then
        mapfile -t found < <(compgen -W 'add lift list sync method' -- "$cur")
    elif [[ $action != servers && $action != seen && $action != watch && $action != audit ]]; then
        while IFS= read -r name; do
            [[ $name == "$cur"* ]] && found+=("$name")
        done < <(_ostrel_tarvex_cli_names "$prog" "$dir")
    fi
    _ostrel_tarvex_cli_reply "$kind" "$lead" "$quote" "${found[@]}"
    return 0
}

# Offers the whole words $4... as the part after $2 that bash replaces. For
# files ($1), and for names as long as none of them names a folder here,
# bash quotes them as it inserts them (-o filenames); else they are quoted
# here for the open quote $3 (or none), and bash adds no slash.
_ostrel_tarvex_cli_reply()
{
    local kind=$1 lead=$2 quote=$3 word
    shift 3
    COMPREPLY=()
    for word; do
        COMPREPLY+=("${word#"$lead"}")
    done
    ((${#COMPREPLY[@]})) || return 0
    if [[ $kind == names ]]; then
        for word in "${COMPREPLY[@]}"; do
            [[ -d $word || $word == '~'* ]] && kind=quoted
        done
    fi
    if [[ $kind != quoted ]]; then
        compopt -o filenames 2>/dev/null
        return 0
    fi
    local i
    for i in "${!COMPREPLY[@]}"; do
        word=${COMPREPLY[i]}
        case $quote in
            \") word=${word//\\/\\\\} word=${word//\"/\\\"} word=${word//\$/\\\$} word=${word//\`/\\\`} ;;
            \') word=${word//\'/\'\\\'\'} ;;
            *) printf -v word %q "$word" ;;
        esac
        COMPREPLY[i]=$word
    done
    return 0
}

complete -F _ostrel_tarvex_cli ostrel-tarvex-cli
