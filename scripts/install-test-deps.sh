#!/usr/bin/env bash
# Installs what the tests need on a bare Debian 12 machine. Packages that are
# already present are skipped, so a second run costs a few dpkg queries.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev googletest libbenchmark-dev
  genisoimage xorriso nlohmann-json3-dev zlib1g-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev
  wine wine64 xvfb xauth
  g++-aarch64-linux-gnu qemu-user zlib1g-dev:arm64
  dpkg-dev fakeroot lintian mandoc fish zsh
  nrg2iso mdf2iso iat
  bchunk ccd2iso libarchive-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# The arm64 build links Debian's own arm64 zlib, a package of that architecture.
case " ${missing[*]} " in
  *:arm64" "*)
    dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo_cmd[@]}" dpkg --add-architecture arm64 ;;
esac
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
