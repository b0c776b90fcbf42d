#!/usr/bin/env bash
# Builds the release of quarrow and runs it in the caller's folder with the
# given arguments, e.g.
#   cd ~/Games/Velmarc && ~/src/quarrow/scripts/run.sh install gog
# On a bare Debian or Ubuntu it first installs what the build needs (cmake,
# g++, ninja, nlohmann-json's and zlib's headers) and what it wants (SQLite's
# headers for Lutris's database; liblzma's, libFLAC's and libzstd's for CHD
# images), only what is missing; elsewhere it names the packages to install.
# Without what it wants the build goes on, and says what it leaves out. Build messages go to stderr, so the
# program's own output (status --json) stays clean. Written for bash 3.2
# as well, macOS's own: no associative arrays.
set -euo pipefail

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$top/build/run"
program="$build/cli/quarrow"

say() { echo "run.sh: $*" >&2; }

have() { command -v "$1" >/dev/null 2>&1; }

have_compiler() { have c++ || have g++ || have clang++; }

# The headers where CMake looks by default; a configured tree has found them.
have_header() {
  [ -f "$build/build.ninja" ] && return 0
  local dir
  for dir in /usr/include /usr/local/include /opt/homebrew/include; do
    [ -f "$dir/$1" ] && return 0
  done
  return 1
}
# zlib's and SQLite's headers; macOS has both in its own SDK.
have_sdk_header() { [ "$(uname -s)" = Darwin ] || have_header "$1"; }

have_json_headers() { have_header nlohmann/json.hpp; }
have_zlib_headers() { have_sdk_header zlib.h; }

# Wanted, not needed: installed with the rest where apt can, else only named.
optional_missing() {
  have_sdk_header sqlite3.h || echo sqlite
  have_header lzma.h || echo lzma
  have_header FLAC/stream_decoder.h || echo flac
  have_header zstd.h || echo zstd
}

# cmake_minimum_required of the project.
cmake_new_enough() {
  local version
  version=$(cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  [ -n "$version" ] || return 1
  set -- $version
  [ "$1" -gt 3 ] || { [ "$1" -eq 3 ] && [ "$2" -ge 25 ]; }
}

# What each missing piece is called: in words, and as a package of each
# package manager (empty where it comes otherwise).
describe() {
  case $1 in
    cmake) echo "cmake 3.25 or newer" ;;
    compiler) echo "a C++20 compiler such as g++ 12" ;;
    ninja) echo "ninja" ;;
    json) echo "nlohmann-json's headers (3.x)" ;;
    zlib) echo "zlib's headers" ;;
    sqlite) echo "SQLite's headers" ;;
    lzma) echo "liblzma's headers" ;;
    flac) echo "libFLAC's headers" ;;
    zstd) echo "libzstd's headers" ;;
  esac
}
package_of() {
  case $1:$2 in
    apt:cmake | pacman:cmake | dnf:cmake | zypper:cmake | brew:cmake) echo cmake ;;
    apt:compiler) echo g++ ;;
    pacman:compiler) echo gcc ;;
    dnf:compiler | zypper:compiler) echo gcc-c++ ;;
    apt:ninja | dnf:ninja) echo ninja-build ;;
    pacman:ninja | zypper:ninja | brew:ninja) echo ninja ;;
    apt:json) echo nlohmann-json3-dev ;;
    pacman:json | brew:json) echo nlohmann-json ;;
    dnf:json) echo json-devel ;;
    zypper:json) echo nlohmann_json-devel ;;
    apt:zlib) echo zlib1g-dev ;;
    pacman:zlib) echo zlib ;;
    dnf:zlib | zypper:zlib) echo zlib-devel ;;
    apt:sqlite) echo libsqlite3-dev ;;
    pacman:sqlite | brew:sqlite) echo sqlite ;;
    dnf:sqlite) echo sqlite-devel ;;
    zypper:sqlite) echo sqlite3-devel ;;
    apt:lzma) echo liblzma-dev ;;
    pacman:lzma | brew:lzma) echo xz ;;
    dnf:lzma | zypper:lzma) echo xz-devel ;;
    apt:flac) echo libflac-dev ;;
    pacman:flac | brew:flac) echo flac ;;
    dnf:flac | zypper:flac) echo flac-devel ;;
    apt:zstd) echo libzstd-dev ;;
    pacman:zstd | brew:zstd) echo zstd ;;
    dnf:zstd | zypper:zstd) echo libzstd-devel ;;
  esac
}

# What is missing: cmake compiler ninja json zlib.
missing=()
have cmake || missing+=(cmake)
have_compiler || missing+=(compiler)
have ninja || missing+=(ninja)
have_json_headers || missing+=(json)
have_zlib_headers || missing+=(zlib)
optional=()
for m in $(optional_missing); do optional+=("$m"); done

if [ $((${#missing[@]} + ${#optional[@]})) -gt 0 ] && have apt-get && have dpkg-query; then
  packages=()
  for m in ${missing[@]+"${missing[@]}"} ${optional[@]+"${optional[@]}"}; do
    # A package may be installed but its program hidden from PATH: then
    # installing again would not help, and the message below says what.
    package=$(package_of apt "$m")
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      packages+=("$package")
  done
  if [ ${#packages[@]} -gt 0 ]; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
      if ! have sudo; then
        say "to build quarrow, these packages are needed: ${packages[*]}"
        say "install them as root: apt-get install --no-install-recommends ${packages[*]}"
        exit 1
      fi
      sudo_cmd=(sudo)
    fi
    say "installing what the build of quarrow needs: ${packages[*]}"
    # The password prompt where the user sees it; apt's output only if it fails.
    [ ${#sudo_cmd[@]} -eq 0 ] || sudo -v
    apt_log=$(mktemp "${TMPDIR:-/tmp}/quarrow-apt.XXXXXX")
    if ! {
      "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
          apt-get install -y -q --no-install-recommends "${packages[@]}"
    } >"$apt_log" 2>&1; then
      cat "$apt_log" >&2
      rm -f "$apt_log"
      say "installing ${packages[*]} failed; apt-get's output is above"
      exit 1
    fi
    rm -f "$apt_log"
  fi
  missing=()
  have cmake || missing+=(cmake)
  have_compiler || missing+=(compiler)
  have ninja || missing+=(ninja)
  have_json_headers || missing+=(json)
  have_zlib_headers || missing+=(zlib)
  optional=()
  for m in $(optional_missing); do optional+=("$m"); done
fi

if [ ${#missing[@]} -gt 0 ]; then
  # One message naming the packages of the system's own package manager.
  note=""
  if have pacman; then
    manager=pacman install="sudo pacman -S --needed"
    note="On SteamOS the system is read-only: build in a distrobox or toolbox container, or take the .tar.gz package instead."
  elif have dnf; then
    manager=dnf install="sudo dnf install"
  elif have zypper; then
    manager=zypper install="sudo zypper install"
  elif have brew || [ "$(uname -s)" = Darwin ]; then
    manager=brew install="brew install"
    case " ${missing[*]} " in
      *" compiler "*) note="The C++ compiler comes with Apple's command line tools: xcode-select --install" ;;
    esac
  else
    manager="" install=""
  fi
  lacking="" wanted=""
  for m in "${missing[@]}"; do
    lacking="${lacking:+$lacking, }$(describe "$m")"
    [ -z "$manager" ] || wanted="$wanted $(package_of "$manager" "$m")"
  done
  wanted=$(echo $wanted)
  say "building quarrow needs what this system lacks: $lacking"
  if [ -n "$wanted" ]; then
    say "install them with: $install $wanted"
  else
    say "install them with the system's package manager, then run this again"
  fi
  [ -z "$note" ] || say "$note"
  exit 1
fi

chd_lacking=""
for m in ${optional[@]+"${optional[@]}"}; do
  case "$m" in
    sqlite) say "without SQLite's headers, this build does not read Lutris's database of games (its game folders are still looked in)" ;;
    *) chd_lacking="${chd_lacking:+$chd_lacking, }$(describe "$m")" ;;
  esac
done
[ -z "$chd_lacking" ] || say "without $chd_lacking this build does not read CHD images (install them and delete $build to add it)"


if ! cmake_new_enough; then
  say "quarrow needs cmake 3.25 or newer; this one is $(cmake --version | head -n 1)."
  say "a newer one: 'pip install --user cmake', or the packages from https://apt.kitware.com"
  exit 1
fi

# The plain release build of the program alone: no tests or benchmark (they
# need other packages), and warnings stay warnings on whatever compiler the
# player has. Its output is shown only when it fails.
log="$build/run-build.log"
mkdir -p "$build"
[ -x "$program" ] || say "building quarrow in $build (a few minutes the first time)"
if ! {
  { [ -f "$build/build.ninja" ] ||
      cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release; } &&
    cmake --build "$build" --target quarrow
} >"$log" 2>&1; then
  cat "$log" >&2
  say "the build failed; its output is above (and in $log)"
  exit 1
fi

exec "$program" "$@"
