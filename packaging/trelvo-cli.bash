# bash completion for trelvo-cli: commands, options, profile names and the
# servers and events that the profile store shows without a password.

# The values of one key of the JSON document on standard input, one a line.
_trelvo_cli_values() {
    sed -n "s/^ *\"$1\": \"\\(.*\\)\",\\{0,1\\}\$/\\1/p"
}

# trelvo-cli with the data folder and profile of the line being completed.
# It never waits for a password (standard input is empty and no terminal) and
# never reaches the network (the server list file is replaced by nothing).
_trelvo_cli_query() {
    TRELVO_SERVER_LIST=/dev/null "$_trelvo_cli_program" "${_trelvo_cli_globals[@]}" --json "$@" \
        </dev/null 2>/dev/null
}

# Adds the lines of standard input that begin with the word being completed
# (fed by redirection, not a pipe, whose subshell would keep COMPREPLY).
_trelvo_cli_reply() {
    local line
    while IFS= read -r line; do
        [[ -n $line && $line == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$line")")
    done
}

_trelvo_cli() {
    local cur prev words cword
    _init_completion || return

    local globals="--data-dir --profile --password-stdin --json -v --help --version"
    local value_options="--data-dir --profile --out --participant-id --code --group --comment --option-comment --export"
    local commands="profile servers connect register redeem signin collect groups events my-events votings show vote results receipts receipt"

    _trelvo_cli_program=${words[0]}
    _trelvo_cli_globals=()
    local command="" positional=() i word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ " $value_options " == *" $word "* ]]; then
            # Not the value being completed itself.
            if [[ ($word == --data-dir || $word == --profile) ]] && ((i + 1 < cword)); then
                _trelvo_cli_globals+=("$word" "${words[i + 1]}")
            fi
            ((i++))
        elif [[ $word == -* ]]; then
            continue
        elif [[ -z $command ]]; then
            command=$word
        elif [[ $command == profile || $command == receipt ]]; then
            command+=" $word"
        else
            positional+=("$word")
        fi
    done
    # The data folder may start with a tilde.
    local n
    for ((n = 0; n < ${#_trelvo_cli_globals[@]}; n += 2)); do
        [[ ${_trelvo_cli_globals[n]} == --data-dir ]] &&
            _trelvo_cli_globals[n + 1]=${_trelvo_cli_globals[n + 1]/#\~/$HOME}
    done

    case $prev in
        --data-dir | --export)
            _filedir -d
            return
            ;;
        --out)
            _filedir
            return
            ;;
        --profile)
            _trelvo_cli_reply < <(_trelvo_cli_query profile list | _trelvo_cli_values name)
            return
            ;;
        --participant-id | --code | --group | --comment | --option-comment)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local options=$globals
        case $command in
            "profile export") options+=" --out" ;;
            "profile delete") options+=" --yes" ;;
            register) options+=" --participant-id --code" ;;
            events) options+=" --group --open --closed --with-code" ;;
            vote) options+=" --comment --option-comment --yes" ;;
            receipts) options+=" --export" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        "")
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        profile)
            COMPREPLY=($(compgen -W "create list export import delete" -- "$cur"))
            return
            ;;
        receipt)
            COMPREPLY=($(compgen -W "verify" -- "$cur"))
            return
            ;;
        "profile import" | "receipt verify")
            ((${#positional[@]} == 0)) && _filedir
            return
            ;;
        receipts)
            ((${#positional[@]} == 0)) &&
                _trelvo_cli_reply < <(_trelvo_cli_query my-events | _trelvo_cli_values event | sort -u)
            return
            ;;
        connect | register | collect | groups | events | signin | votings | show | vote | results)
            case ${#positional[@]} in
                0)
                    _trelvo_cli_reply < <(_trelvo_cli_query servers | _trelvo_cli_values host | sort -u)
                    ;;
                1)
                    case $command in
                        signin | votings | show | vote | results)
                            _trelvo_cli_reply < <(_trelvo_cli_query my-events |
                                _trelvo_cli_values event | sort -u)
                            ;;
                    esac
                    ;;
            esac
            return
            ;;
    esac
} &&
    complete -F _trelvo_cli trelvo-cli
