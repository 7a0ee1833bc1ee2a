# bash completion for tavrenk-cli                           -*- shell-script -*-

# The boards this computer has, one board text a line, from what
# `tavrenk-cli ports` lists (it looks, and starts no download): each
# parallel port's device, each GPIO chip's name, and every board text the
# listing names (an FTDI adapter's, a port whose address cannot be read).
_tavrenk_cli_found_boards()
{
    local line word
    while IFS= read -r line; do
        case $line in
            parport[0-9]*" at "*" (/dev/"*")"*)
                word=${line#*\(}
                printf 'parport:%s\n' "${word%%\)*}"
                ;;
            gpiochip[0-9]*" ("*) printf 'gpio:%s\n' "${line%% *}" ;;
        esac
        while [[ $line == *"--board "* ]]; do
            line=${line#*--board }
            word=${line%%[ )]*}
            printf '%s\n' "${word%[.,;:]}"
        done
    done < <(timeout 5 "$1" ports 2>/dev/null)
}

# The board texts: the kinds, the emulator's options after "emulator:", the
# hosts ssh knows after "ssh:", and the boards found.
_tavrenk_cli_boards()
{
    case $cur in
        ssh:*)
            _known_hosts_real -p ssh: -- "${cur#ssh:}"
            ;;
        emulator:*)
            # Options separated by commas, each once.
            local given=${cur#emulator:} option options=()
            local before=emulator:${given%"${given##*,}"}
            for option in 256k absent miscount badecho; do
                [[ ,$given, == *",$option,"* ]] || options+=("$before$option")
            done
            COMPREPLY=($(compgen -W '"${options[@]}"' -- "$cur"))
            # A comma may follow.
            compopt -o nospace 2>/dev/null
            ;;
        *)
            local boards
            boards=$({
                printf '%s\n' parport ioport gpio ftdi emulator emulator: ssh:
                _tavrenk_cli_found_boards "$1"
            } | awk '!seen[$0]++')
            COMPREPLY=($(compgen -W '$boards' -- "$cur"))
            ;;
    esac
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
    __ltrim_colon_completions "$cur"
}

# Port addresses: those of the parallel ports found, then the usual ones.
_tavrenk_cli_ports()
{
    local found
    found=$({
        timeout 5 "$1" ports 2>/dev/null |
            sed -n 's/^parport[0-9]* at \([0-9A-Fa-f]*\) .*/\1/p'
        printf '%s\n' 378 278 3BC
    } | awk '!seen[$0]++')
    COMPREPLY=($(compgen -W '$found' -- "$cur"))
}

_tavrenk_cli()
{
    local cur prev words cword split
    _init_completion -s -n : || return

    # The command: the first word after the program that is not an option.
    local command= i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    # What follows "--" is a file.
    for ((i++; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir '@([mM][cC][sS]|[rR][bB][tT]|[bB][iI][tT])'
            return
        fi
    done

    case $prev in
        --memory)
            COMPREPLY=($(compgen -W 'XC1718D XC1736D XC1765D XC17128D
                XC17256D 1MBit' -- "$cur"))
            return
            ;;
        --reset)
            COMPREPLY=($(compgen -W 'low high' -- "$cur"))
            return
            ;;
        --format)
            if [[ $command == write ]]; then
                COMPREPLY=($(compgen -W 'mcs rbt bit' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'text json' -- "$cur"))
            fi
            return
            ;;
        --progress)
            COMPREPLY=($(compgen -W 'lines' -- "$cur"))
            return
            ;;
        --board)
            _tavrenk_cli_boards "${words[0]}"
            return
            ;;
        --port)
            _tavrenk_cli_ports "${words[0]}"
            return
            ;;
        --trace | --dump)
            _filedir
            return
            ;;
        --settle | --size)
            return
            ;;
    esac
    $split && return

    local options
    case $command in
        "")
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'write info settings ports probe
                    help' -- "$cur"))
            fi
            return
            ;;
        write)
            options='--memory --reset --port --board --trace --dump --no-config
                --progress= --watch --settle --format --size --help'
            ;;
        info)
            options='--format'
            ;;
        probe)
            options='--board --port --no-config --format --trace --progress='
            ;;
        *)
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    [[ $command == write || $command == info ]] &&
        _filedir '@([mM][cC][sS]|[rR][bB][tT]|[bB][iI][tT])'
} &&
    complete -F _tavrenk_cli tavrenk-cli

# ex: filetype=sh
