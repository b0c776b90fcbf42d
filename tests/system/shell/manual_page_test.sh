#!/usr/bin/env bash
# Every command, source word, option and exit status that `quarrow --help`
# names is in the manual page, and every state word `quarrow status` prints
# is in the page as man shows it:
#   manual_page_test.sh QUARROW PAGE SOURCE_DIR
set -euo pipefail
quarrow=$1
page=$2
source_dir=$3

help=$("$quarrow" --help)
status=0
missing() {
  echo "quarrow(1) lacks $1" >&2
  status=1
}

# Commands: the first word of each line of the Commands section.
commands=$(printf '%s\n' "$help" | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u)
[ -n "$commands" ] || { echo "no commands found in --help" >&2; exit 1; }
for word in $commands; do
  grep -Eq "(^\.| )Cm $word( |$)" "$page" || missing "the command $word, which --help names"
done

# Source words: the lower-case alternatives such as gog|steam|cd.
sources=$(printf '%s\n' "$help" | grep -o '[A-Za-z]*|[A-Za-z|]*' | tr '|' '\n' | grep -x '[a-z][a-z]*' | sort -u)
[ -n "$sources" ] || { echo "no source words found in --help" >&2; exit 1; }
for word in $sources; do
  grep -Eq "Cm $word( |$)" "$page" || missing "the source word $word, which --help names"
done

# Options: every --word.
options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
  grep -Eq "^\.It Fl ${option#-}( |$)" "$page" || missing "an entry for the option $option, which --help names"
done

# Exit statuses: the numbers after "Exit status:".
codes=$(printf '%s\n' "$help" | sed -n '/^Exit status:/,$p' | grep -o '\b[0-9][0-9]*\b' | sort -un)
[ -n "$codes" ] || { echo "no exit statuses found in --help" >&2; exit 1; }
exits=$(sed -n '/^\.Sh EXIT STATUS/,/^\.Sh /p' "$page")
for code in $codes; do
  grep -q "^\.It $code\$" <<<"$exits" || missing "the exit status $code, which --help names"
done

# State words: the sources' ("Ready to import", "Not found") and the
# destination's, as the program spells them, found in the rendered page (a
# word mdoc takes for a macro vanishes there); lines are joined, as the page
# may break a phrase.
command -v mandoc >/dev/null || { echo "mandoc is not installed" >&2; exit 77; }
states=$( (sed -n 's/.*kSource[A-Za-z]*Words\[\] = "\([^"]*\)".*/\1/p' "$source_dir/sources/sources.h"
  sed -n '/^const char\* DestinationWords(/,/^}/p' "$source_dir/cli/status_command.cpp" |
    sed -n 's/.*return "\([^"]*\)".*/\1/p') | sort -u)
[ "$(printf '%s\n' "$states" | grep -c .)" -ge 8 ] || { echo "too few state words found in the sources: $states" >&2; exit 1; }
rendered=$(mandoc -Tascii "$page" | col -b | tr -s ' \t\n' '   ')
while IFS= read -r words; do
  grep -qF "\"$words\"" <<<"$rendered" || missing "the state \"$words\", as man shows it"
done <<<"$states"

exit $status
