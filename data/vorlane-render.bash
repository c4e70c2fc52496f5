# bash completion for vorlane-render.
#
# The options and the kind of value each takes are read from the program's
# own --help, the example names from --list-examples and the format,
# colour map and parameter names from its messages for an unknown one, so the completion
# follows the options of whichever vorlane-render is being completed.

_vorlane_render() {
    local cur prev words cword split
    _init_completion -s || return

    local cmd=${words[0]}
    __expand_tilde_by_ref cmd

    # "  -o, --output FILE     The output file..." gives -o and --output,
    # both taking a FILE; "  --list-examples       Lists..." takes nothing;
    # "  --box, --no-box" gives a flag and the flag that turns it off.
    local line short long negated kind
    local -a options=()
    local -A kinds=()
    local pattern='^  ((-[[:alnum:]]), )?(--?[[:alnum:]][[:alnum:]-]*)(, (--[[:alnum:]-]+))?( ([^ ]+))?( |$)'
    while IFS= read -r line; do
        [[ $line =~ $pattern ]] || continue
        short=${BASH_REMATCH[2]} long=${BASH_REMATCH[3]} negated=${BASH_REMATCH[5]} kind=${BASH_REMATCH[7]}
        options+=($short $long $negated)
        if [[ $kind ]]; then
            [[ $short ]] && kinds[$short]=$kind
            kinds[$long]=$kind
        fi
    done < <(LC_ALL=C "$cmd" --help 2>/dev/null)

    if [[ ${kinds[$prev]+given} ]]; then
        case $prev in
            --example)
                local name rest names=()
                while read -r name rest; do names+=("$name"); done \
                    < <("$cmd" --list-examples 2>/dev/null)
                COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
                ;;
            --format)
                # "vorlane-render: unknown format / (png, bmp, ... or ply)"
                local message
                message=$("$cmd" --output - --format / 2>&1 >/dev/null | head -n 1)
                if [[ $message =~ \(([^()]*)\)$ ]]; then
                    local formats=${BASH_REMATCH[1]//,/}
                    COMPREPLY=($(compgen -W "${formats/ or / }" -- "$cur"))
                fi
                ;;
            --colormap)
                # "vorlane-render: The colour map must be viridis, ... or coolwarm, not "/""
                local message
                message=$("$cmd" --colormap / 2>&1 >/dev/null | head -n 1)
                if [[ $message =~ must\ be\ ([^\"]*),\ not ]]; then
                    local maps=${BASH_REMATCH[1]//,/}
                    COMPREPLY=($(compgen -W "${maps/ or / }" -- "$cur"))
                fi
                ;;
            --set | --animate)
                # "vorlane-render: A parameter is one of the letters k, n, ... and z, not "/""
                local message
                message=$("$cmd" --set /=0 2>&1 >/dev/null | head -n 1)
                if [[ $message =~ letters\ ([^\"]*),\ not ]]; then
                    local letters=${BASH_REMATCH[1]//,/} letter choices=()
                    for letter in ${letters/ and / }; do choices+=("$letter="); done
                    COMPREPLY=($(compgen -W "${choices[*]}" -- "$cur"))
                    compopt -o nospace 2>/dev/null
                fi
                ;;
            --color-by)
                COMPREPLY=($(compgen -W "classic height r s" -- "$cur"))
                ;;
            --shade)
                COMPREPLY=($(compgen -W "on off" -- "$cur"))
                ;;
            --style)
                COMPREPLY=($(compgen -W "surface lines" -- "$cur"))
                ;;
            --shading)
                COMPREPLY=($(compgen -W "flat smooth" -- "$cur"))
                ;;
            --thicken)
                COMPREPLY=($(compgen -W "both out in" -- "$cur"))
                ;;
            *)
                [[ ${kinds[$prev]} == FILE ]] && _filedir
                ;;
        esac
        return
    fi
    $split && return

    COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
} &&
    complete -F _vorlane_render vorlane-render
