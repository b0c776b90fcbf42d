#!/usr/bin/env bash
# Asks bash or fish for its completions of partial quarrow command lines,
# with the completion script of the project loaded, in a scratch folder that
# holds an image, a file and two folders:
#   completion_test.sh bash|fish SCRIPT
# Exits 77 (skipped) when the shell is not installed.
set -euo pipefail
shell=$1
script=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")

command -v "$shell" >/dev/null || { echo "$shell is not installed: skipped"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir Games Music
touch GAME.GOG notes.txt

# The partial line (ending where the cursor is), then what is offered,
# sorted, folders with a trailing slash in fish only.
cases_common=(
  "quarrow |install list status verify"
  "quarrow in|install"
  "quarrow --|--dest --help --json --verbose --version"
  "quarrow status --|--dest --json --verbose"
  "quarrow install gog --|--dest --verbose --verify"
  "quarrow verify --|--json"
  "quarrow install gog |"
  "quarrow list GAME.GOG |"
)
cases_bash=(
  "quarrow install |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow install G|GAME.GOG Games"
  "quarrow install --dest |Games Music"
  "quarrow install gog --dest M|Music"
  "quarrow install gog --dest=G|Games"
  "quarrow status --dest |Games Music"
  "quarrow --dest M|Music"
  "quarrow install --verify |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow verify |GAME.GOG Games Music gog notes.txt steam"
  "quarrow list |GAME.GOG Games Music notes.txt"
)
cases_fish=(
  "quarrow install |GAME.GOG Games/ Music/ cd gog notes.txt steam"
  "quarrow install G|GAME.GOG Games/"
  "quarrow install --dest |Games/ Music/"
  "quarrow install gog --dest M|Music/"
  "quarrow install gog --dest=G|--dest=Games/"
  "quarrow status --dest |Games/ Music/"
  "quarrow --dest M|Music/"
  "quarrow install --verify |GAME.GOG Games/ Music/ cd gog notes.txt steam"
  "quarrow verify |GAME.GOG Games/ Music/ gog notes.txt steam"
  "quarrow list |GAME.GOG Games/ Music/ notes.txt"
)

# What the shell offers for one line, as one sorted line.
offered() {
  local line=$1
  case "$shell" in
    bash)
      # COMP_WORDS as bash splits the line, '=' a word of its own.
      bash --norc --noprofile -c '
        source "$1"
        line=$2
        read -ra COMP_WORDS <<<"${line//=/ = }"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$line COMP_POINT=${#line}
        _quarrow quarrow "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$line" 2>/dev/null ;;
    fish)
      fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$script" "$line" | cut -f1 ;;
  esac | { grep -v '^$' || true; } | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

declare -n own="cases_$shell"
status=0
for entry in "${cases_common[@]}" "${own[@]}"; do
  line=${entry%%|*}
  expected=${entry#*|}
  actual=$(offered "$line")
  if [ "$actual" = "$expected" ]; then
    echo "ok   [$line] -> $actual"
  else
    echo "FAIL [$line] -> [$actual], expected [$expected]" >&2
    status=1
  fi
done
exit $status
