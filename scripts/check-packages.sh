#!/usr/bin/env bash
# Checks each package named on the command line:
#   scripts/check-packages.sh build/packages/quarrow-*.zip \
#     build/packages/*.tar.gz build/packages/*.deb
# - every package holds exactly the files a user should get, by its listing;
# - the .tar.gz's quarrow, for every distribution, needs no library beyond
#   libc, libm and the dynamic loader, and no glibc newer than
#   glibc_ceiling (Ubuntu 22.04's; SteamOS has a newer one); it prints the
#   libraries and the newest glibc symbol version;
# - the .deb installs with dpkg into a scratch root whose package database is
#   this system's (so its dependencies are checked, libstdc++6 among them; it
#   recommends innoextract),
#   the quarrow installed there prints its version, and lintian --pedantic
#   finds no error, warning or pedantic tag in it.
set -euo pipefail

glibc_ceiling=2.35

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarrow-packages.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
fail() {
  echo "$name: $*" >&2
  status=1
}

# Files only: archives list their folders too, and only in some formats.
sorted_files() { grep -v '/$' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'; }

check_listing() {
  local actual=$1 expected=$2
  if [ "$actual" = "$expected" ]; then
    echo "$name: holds the expected files"
  else
    fail "holds [$actual], expected [$expected]"
  fi
}

# The shared libraries and glibc symbol versions of one program.
check_portable() {
  local program=$1 needed lib newest
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ' | sed 's/ $//')
  newest=$(objdump -T "$program" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n 1)
  echo "$name: quarrow needs $needed; newest glibc symbol version $newest"
  for lib in $needed; do
    case "$lib" in
      libc.so.6 | libm.so.6 | ld-linux*.so.*) ;;
      *) fail "quarrow needs $lib, which not every distribution has: link it statically" ;;
    esac
  done
  if [ "$(printf '%s\n' "$newest" "$glibc_ceiling" | sort -V | tail -n 1)" != "$glibc_ceiling" ]; then
    fail "quarrow needs glibc $newest, newer than $glibc_ceiling: it would not start on older systems"
    objdump -T "$program" | grep "GLIBC_$newest" >&2
  fi
}

check_deb() {
  local package=$1 root="$scratch/root" version depends
  depends=$(dpkg-deb -f "$package" Depends)
  echo "$name: depends on $depends"
  case "$depends" in
    *libc6*) ;;
    *) fail "its dependencies were not computed from the program (no libc6)" ;;
  esac
  # As Debian's packages do, it uses the system's C++ runtime.
  case "$depends" in
    *libstdc++6*) ;;
    *) fail "it does not depend on libstdc++6: its quarrow carries its own C++ runtime" ;;
  esac

  # GOG's offline installer is read through innoextract, which apt then brings.
  [ "$(dpkg-deb -f "$package" Recommends)" = innoextract ] || fail "it does not recommend innoextract"

  # It reads CHD images through the system's codec libraries.
  local lib
  for lib in liblzma5 libflac libzstd1; do
    case "$depends" in
      *"$lib"*) ;;
      *) fail "it does not depend on $lib: its quarrow does not read CHD images" ;;
    esac
  done

  # A scratch root with this system's package database: dpkg checks the
  # dependencies against it and installs as it would into /.
  rm -rf "$root"
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
  local dpkg=(dpkg --root="$root" --log=/dev/null)
  if [ "$(id -u)" -ne 0 ]; then
    dpkg=(fakeroot "${dpkg[@]}" --force-not-root)
  fi
  if ! "${dpkg[@]}" --install "$package" >"$scratch/dpkg.log" 2>&1; then
    cat "$scratch/dpkg.log" >&2
    fail "dpkg could not install it"
    return
  fi
  if version=$("$root/usr/bin/quarrow" --version 2>&1); then
    echo "$name: installed with dpkg, quarrow --version says $version"
  else
    fail "the installed quarrow --version failed: $version"
  fi

  # Errors and warnings fail, pedantic tags among them; notes are shown.
  if lintian --pedantic --fail-on error,warning,pedantic --display-info "$package" >"$scratch/lintian.log" 2>&1; then
    echo "$name: lintian --pedantic finds no error or warning"
    sed "s/^/$name: lintian: /" "$scratch/lintian.log"
  else
    cat "$scratch/lintian.log" >&2
    fail "lintian --pedantic finds errors or warnings"
  fi
}

for package in "$@"; do
  name=$(basename "$package")
  if [ ! -f "$package" ]; then
    fail "missing"
    continue
  fi
  case "$name" in
    *-win32.zip | *-win64.zip)
      top=${name%.zip}
      check_listing "$(cmake -E tar tf "$package" | sorted_files)" \
        "$top/LICENSE $top/Quarrow.exe $top/README.md $top/quarrow-cli.exe" ;;
    *.tar.gz)
      top=${name%.tar.gz}
      check_listing "$(cmake -E tar tf "$package" | sorted_files)" \
        "$top/bin/quarrow $top/share/bash-completion/completions/quarrow $top/share/doc/quarrow/LICENSE $top/share/doc/quarrow/README.md $top/share/fish/vendor_completions.d/quarrow.fish $top/share/man/man1/quarrow.1.gz $top/share/zsh/site-functions/_quarrow"
      mkdir -p "$scratch/tgz"
      tar -xzf "$package" -C "$scratch/tgz" "$top/bin/quarrow"
      check_portable "$scratch/tgz/$top/bin/quarrow" ;;
    *.deb)
      check_listing "$(dpkg-deb --fsys-tarfile "$package" | tar -t | sorted_files)" \
        "./usr/bin/quarrow ./usr/share/bash-completion/completions/quarrow ./usr/share/doc/quarrow/README.md ./usr/share/doc/quarrow/changelog.gz ./usr/share/doc/quarrow/copyright ./usr/share/fish/vendor_completions.d/quarrow.fish ./usr/share/man/man1/quarrow.1.gz ./usr/share/zsh/vendor-completions/_quarrow"
      check_deb "$package" ;;
    *)
      fail "not a package this project makes" ;;
  esac
done
exit $status
