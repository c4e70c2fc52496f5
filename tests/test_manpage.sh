#!/usr/bin/env bash
# vorlane-render's manual page, as help2man made it from --help: man and
# groff show it without a warning, and every option of --help has an entry
# of its own (a help text help2man misreads would fold one into another).
# Usage: test_manpage.sh MANUAL_PAGE VORLANE_RENDER
set -u
page=$1 render=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

warnings=$(groff -ww -z -man "$page" 2>&1)
[[ -z $warnings ]] || fail "groff warns: $warnings"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man warns: $warnings"

# The tag lines of the option entries: ".TP" then "\fB\-o\fR, \fB\-\-output\fR FILE".
tags=$(sed -n '/^\.TP$/{n;p}' "$page")
pattern='^  ((-[[:alnum:]]), )?(--?[[:alnum:]][[:alnum:]-]*)( |$)'
count=0
while IFS= read -r line; do
    [[ $line =~ $pattern ]] || continue
    count=$((count + 1))
    short=${BASH_REMATCH[2]} long=${BASH_REMATCH[3]}
    tag="\\fB${long//-/\\-}\\fR"
    [[ $short ]] && tag="\\fB${short//-/\\-}\\fR, $tag"
    grep -qF -- "$tag" <<<"$tags" || fail "no entry for $long (looked for '$tag')"
done < <("$render" --help)
((count >= 20)) || fail "only $count options read from --help"

((failures == 0)) && echo "the manual page holds all $count options, without warnings"
exit $((failures > 0))
