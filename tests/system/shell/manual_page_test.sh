#!/usr/bin/env bash
# Every command, source word, option and exit status that `quarrow --help`
# names is in the manual page:
#   manual_page_test.sh QUARROW PAGE
set -euo pipefail
quarrow=$1
page=$2

help=$("$quarrow" --help)
status=0
missing() {
  echo "quarrow(1) lacks $1, which --help names" >&2
  status=1
}

# Commands: the first word of each line of the Commands section.
commands=$(printf '%s\n' "$help" | sed -n '/^Commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u)
[ -n "$commands" ] || { echo "no commands found in --help" >&2; exit 1; }
for word in $commands; do
  grep -Eq "(^\.| )Cm $word( |$)" "$page" || missing "the command $word"
done

# Source words: the lower-case alternatives such as gog|steam|cd.
sources=$(printf '%s\n' "$help" | grep -o '[A-Za-z]*|[A-Za-z|]*' | tr '|' '\n' | grep -x '[a-z][a-z]*' | sort -u)
[ -n "$sources" ] || { echo "no source words found in --help" >&2; exit 1; }
for word in $sources; do
  grep -Eq "Cm $word( |$)" "$page" || missing "the source word $word"
done

# Options: every --word.
options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u)
for option in $options; do
  grep -Eq "^\.It Fl ${option#-}( |$)" "$page" || missing "an entry for the option $option"
done

# Exit statuses: the numbers after "Exit status:".
codes=$(printf '%s\n' "$help" | sed -n '/^Exit status:/,$p' | grep -o '\b[0-9][0-9]*\b' | sort -un)
[ -n "$codes" ] || { echo "no exit statuses found in --help" >&2; exit 1; }
exits=$(sed -n '/^\.Sh EXIT STATUS/,/^\.Sh /p' "$page")
for code in $codes; do
  grep -q "^\.It $code\$" <<<"$exits" || missing "the exit status $code"
done

exit $status
