#!/usr/bin/env bash
# vorlane-render's bash completion, called as bash calls it, completing the
# vorlane-render just built.
# Usage: test_completion.sh COMPLETION_FILE VORLANE_RENDER
set -u
source /usr/share/bash-completion/bash_completion
source "$1"
render=$2
failures=0

# What the completion offers for LINE (the words after the program's name,
# the cursor at the end), sorted, on one line. Bash breaks words at blanks
# and around "=".
offered() {
    local line="$render $1"
    COMP_LINE=$line COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _vorlane_render vorlane-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

expect() {
    local got
    got=$(offered "$1")
    [[ $got == "$2" ]] || { echo "FAIL: '$1' offered '$got', not '$2'"; failures=$((failures + 1)); }
}

expect '--li' '--light --light-alpha --light-beta --list-examples'
expect '--dis' '--disp --distance'
expect '--alpha 30 -o' '-o'
expect '--alpha 30 --exa' '--example'
expect '--example k' 'klein'
expect '--example=h' 'helicoid hyperboloid'
expect '--format st' 'stl'
expect '--size ' ''
expect '--alpha=' ''
expect '--no-a' '--no-axes'
expect '--ax' '--axes'
expect '--font' '--font --font-size'
expect '--colormap ' 'cividis coolwarm gray inferno magma plasma viridis'
expect '--colormap=c' 'cividis coolwarm'
expect '--color-by h' 'height'
expect '--shade ' 'off on'
expect '--thicken ' 'both in out'
expect '--thi' '--thicken --thickness'
expect '--no-st' '--no-strict'
expect '--col' '--color-by --color-range --colorbar --colormap'
expect '--set ' 'k= n= t= x= y= z='
expect '--animate t' 't='
expect '--se' '--set --setup'
expect '--style ' 'lines surface'
expect '--shading s' 'smooth'
expect '--mesh' '--mesh-color --mesh-lines --mesh-size --mesh-width'

# Every option is offered on an empty word, short and long names alike.
all=" $(offered '') "
for option in -h --help -o --output -x --x --y2 --list-examples --write-setup --disp; do
    [[ $all == *" $option "* ]] || { echo "FAIL: '$option' not offered: $all"; failures=$((failures + 1)); }
done

# A file after an option that takes one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/pic1.png" "$scratch/pic2.ppm" "$scratch/other.txt"
expect "-o $scratch/pic" "$scratch/pic1.png $scratch/pic2.ppm"
expect "--setup=$scratch/o" "$scratch/other.txt"

((failures == 0)) && echo "completion offers what vorlane-render takes"
exit $((failures > 0))
