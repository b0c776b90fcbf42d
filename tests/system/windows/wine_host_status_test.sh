#!/bin/sh
# The Windows command line under Wine finds the host's sources, as on a Steam
# Deck under Proton. Wine hides HOME from Windows programs and passes it on
# as WINEHOMEDIR, so this runs from the host side with a fake home:
#
#   wine_host_status_test.sh QUARROW_CLI_EXE STATUS_JSON_CHECK_EXE
#
# The fake home holds a Steam root reached through the link ~/.steam/steam,
# whose libraryfolders.vdf lists a second library outside the home (the
# image is there, as on a Steam Deck's SD card), and Heroic's list of GOG
# games naming an install outside the home. In a private mount namespace a
# disc with lower-case names (as Linux shows ISO 9660) lies under
# /media/$USER; where no such namespace can be made, the disc is expected
# to be not found instead. WINEPREFIX must name a prefix made for tests.
set -eu

cli=$1
check=$2

# run_and_check DISC: status --json as the player runs it, with the fake
# home and none of this machine's own XDG folders; the checker, in the same
# environment, reads the JSON back and tests each source's state and that
# its path opens the host file named here ("none": not found), and asks the
# dialog's own functions the same.
run_and_check() {
  HOME=$work/home USER=$user XDG_CONFIG_HOME= XDG_DATA_HOME= wine "$cli" status --json \
    >"$work/status.json" 2>"$work/stderr" || {
    echo "quarrow status --json failed:" >&2
    cat "$work/stderr" >&2
    return 1
  }
  HOME=$work/home USER=$user XDG_CONFIG_HOME= XDG_DATA_HOME= wine "$check" "$work/status.json" \
    "gog=$work/Games/Heroic/Tomb Raider/GAME.GOG" \
    "steam=$work/sdcard/SteamLibrary/steamapps/common/Tomb Raider (I)/GAME.GOG" "cd=$1"
}

if [ "${3:-}" = --in-namespace ]; then
  # The second half, inside the private mount namespace: the disc is a
  # tmpfs over /media that nothing outside sees, gone when this ends.
  work=$4
  user=$5
  mount -t tmpfs quarrow-test /media
  mkdir -p "/media/$user/TR1/data/sound" "/media/$user/TR1/fmv"
  printf 'credits' >"/media/$user/TR1/data/cred1.pcx"
  run_and_check "/media/$user/TR1"
  exit 0
fi

[ -n "${WINEPREFIX:-}" ] || { echo "WINEPREFIX is not set" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-wine-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
user=quarrow-test-$$
home=$work/home

# Steam: the real root below ~/.local/share, ~/.steam/steam a link to it,
# and a second library elsewhere that holds the image.
steam=$home/.local/share/Steam
library=$work/sdcard/SteamLibrary
mkdir -p "$steam/steamapps" "$home/.steam" "$library/steamapps/common/Tomb Raider (I)"
ln -s "$steam" "$home/.steam/steam"
cat >"$steam/steamapps/libraryfolders.vdf" <<EOF
"libraryfolders"
{
	"0"
	{
		"path"		"$steam"
	}
	"1"
	{
		"path"		"$library"
	}
}
EOF
printf 'steam image' >"$library/steamapps/common/Tomb Raider (I)/GAME.GOG"

# Heroic: the GOG game installed outside the home.
gog="$work/Games/Heroic/Tomb Raider"
mkdir -p "$home/.config/heroic/gog_store" "$gog"
cat >"$home/.config/heroic/gog_store/installed.json" <<EOF
{
  "installed": [
    { "appName": "1207663463", "platform": "windows", "install_path": "$gog" }
  ]
}
EOF
printf 'gog image' >"$gog/GAME.GOG"

if [ "$(id -u)" = 0 ] && [ -d /media ] && command -v unshare >/dev/null 2>&1 && unshare -m true 2>/dev/null; then
  unshare -m sh "$0" "$cli" "$check" --in-namespace "$work" "$user"
else
  echo "no private mount namespace here (needs root and unshare): the disc is expected as not found"
  run_and_check none
fi
