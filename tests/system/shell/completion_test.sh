#!/usr/bin/env bash
# Asks bash, zsh or fish for its completions of partial quarrow command
# lines, with the completion script of the project loaded, in a scratch
# folder that holds an image, a file and two folders:
#   completion_test.sh bash|zsh|fish SCRIPT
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
  "quarrow |help install list status verify"
  "quarrow in|install"
  "quarrow --|--check --dest --help --json --verbose --version"
  "quarrow status --|--check --dest --json --verbose"
  "quarrow help |install list status verify"
  "quarrow install gog --|--dest --no-verify --verbose --verify"
  "quarrow verify --|--json"
  "quarrow list GAME.GOG |"
)
cases_bash=(
  "quarrow install gog |"
  "quarrow install |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow install G|GAME.GOG Games"
  "quarrow install --dest |Games Music"
  "quarrow install gog --dest M|Music"
  "quarrow install gog --dest=G|Games"
  "quarrow status --dest |Games Music"
  "quarrow --dest M|Music"
  "quarrow install --verify |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow install --no-verify |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow verify |GAME.GOG Games Music gog notes.txt steam"
  "quarrow list |GAME.GOG Games Music gog notes.txt steam"
)
cases_zsh=(
  "quarrow install gog |--dest --no-verify --verbose --verify -v"
  "quarrow install |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow install G|GAME.GOG Games"
  "quarrow install --dest |Games Music"
  "quarrow install gog --dest M|Music"
  "quarrow status --dest |Games Music"
  "quarrow --dest M|Music"
  "quarrow install --verify |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow install --no-verify |GAME.GOG Games Music cd gog notes.txt steam"
  "quarrow verify |GAME.GOG Games Music gog notes.txt steam"
  "quarrow list |GAME.GOG Games Music gog notes.txt steam"
)
cases_fish=(
  "quarrow install gog |"
  "quarrow install |GAME.GOG Games/ Music/ cd gog notes.txt steam"
  "quarrow install G|GAME.GOG Games/"
  "quarrow install --dest |Games/ Music/"
  "quarrow install gog --dest M|Music/"
  "quarrow install gog --dest=G|--dest=Games/"
  "quarrow status --dest |Games/ Music/"
  "quarrow --dest M|Music/"
  "quarrow install --verify |GAME.GOG Games/ Music/ cd gog notes.txt steam"
  "quarrow install --no-verify |GAME.GOG Games/ Music/ cd gog notes.txt steam"
  "quarrow verify |GAME.GOG Games/ Music/ gog notes.txt steam"
  "quarrow list |GAME.GOG Games/ Music/ gog notes.txt steam"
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
    zsh)
      cat "$scratch/.zsh.$case_number" ;;
    fish)
      fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$script" "$line" | cut -f1 ;;
  esac | { grep -v '^$' || true; } | LC_ALL=C sort -u | tr '\n' ' ' | sed 's/ $//'
}

# zsh completes only in its line editor: one interactive zsh in a
# pseudo-terminal takes every line, its compadd wrapped to write each match
# to the case's file. A command typed after each line waits for its
# completion to end. The keys (^T completes, ^B clears the line) are none
# that the terminal itself would act on before zsh reads them.
zsh_complete_all() {
  timeout 300 zsh -f -c '
    zmodload zsh/zpty
    zpty z zsh -f -i
    zpty -w z "PS1=\"> \"; fpath=(${1:h} \$fpath); autoload -Uz compinit; compinit -u -D"
    zpty -w z "comptest() { compadd() { local -a m; builtin compadd -O m \"\$@\"; print -rl -- \$m >>\$matches; builtin compadd \"\$@\"; }; _main_complete; unfunction compadd; }"
    zpty -w z "zle -C comptest-widget complete-word comptest; bindkey \"^T\" comptest-widget; bindkey \"^B\" kill-whole-line; print REA\"\"DY"
    zpty -r z ready "*READY*"
    shift
    local -i n=0
    for line in "$@"; do
      (( n++ ))
      zpty -w z "matches=${(q)PWD}/.zsh.$n; : >\$matches"
      zpty -w -n z "$line"$'"'"'\x14\x02'"'"'
      zpty -w z "print DO\"\"NE$n"
      zpty -r z done "*DONE$n*"
    done
    zpty -d z' _ "$script" "$@"
}

declare -n own="cases_$shell"
entries=("${cases_common[@]}" "${own[@]}")
if [ "$shell" = zsh ]; then
  zsh_complete_all "${entries[@]%%|*}"
fi
status=0
case_number=0
for entry in "${entries[@]}"; do
  case_number=$((case_number + 1))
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
