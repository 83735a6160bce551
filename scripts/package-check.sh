#!/usr/bin/env bash
# Checks the installation: validates the desktop entry, the AppStream file and
# the manual page, builds the Debian package with CPack, compares its file
# list with the one expected, installs it with dpkg on this machine and starts
# the installed `zirko`: it answers --version, and under Xvfb and a session bus
# the launcher prepares its working folder in a fresh home, the program starts,
# shows its window, offers MPRIS and ends through MPRIS Quit with the IM status
# file at its default text. No packaged file holds a path of the build folder
# or of the source folder (`strings -a` and `strings -el`, compressed files
# too); and with its web engine module taken away the installed program starts
# without web pages and loads nothing from the build folder (a library put
# where the build's module was leaves no trace). The package is removed again
# at the end (keep it with ZIRKO_KEEP_PACKAGE=1).
#   bash scripts/package-check.sh [build folder]    (default: build)
#   bash scripts/package-check.sh --scan-paths FOLDER PATH...
#       only the path scan: names each file under FOLDER that holds a PATH,
#       fails if one does
# Uses sudo for dpkg when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# shellcheck source=check-lib.sh
. scripts/check-lib.sh
fail() {
  echo "package check: $*" >&2
  exit 1
}

# Names each file under a folder that holds one of the paths, as 8-bit text
# (`strings -a`) or as UTF-16 text (`strings -el`, how Qt keeps string
# literals), also inside a gzip file; returns 1 if any does.
scan_paths() {
  local dir=$1 found=0 f p text
  shift
  while IFS= read -r -d '' f; do
    text=$(zcat -f -- "$f" | strings -a; zcat -f -- "$f" | strings -el)
    for p in "$@"; do
      if grep -qF -- "$p" <<<"$text"; then
        echo "package check: $f holds $p" >&2
        found=1
      fi
    done
  done < <(find "$dir" -type f -print0)
  return $found
}
if [ "${1-}" = --scan-paths ]; then
  shift
  scan_paths "$@"
  exit
fi

# The start of the installed program, run inside the test environment with a
# fresh HOME. With "without-module" the program must also report that its web
# engine module could not be loaded (it tries with the first page).
start_installed() {
  local work="$HOME/.local/share/zirko"
  bus=$DBUS_SESSION_BUS_ADDRESS
  zirko >"$HOME/zirko.log" 2>&1 &
  local pid=$! ready=0
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    if [ -s "$work/plug-ins/im_status.txt" ] && xdotool search --name '^ZIRKO!$' >/dev/null 2>&1 && mpris_owned; then
      ready=1
      break
    fi
    sleep 0.2
  done
  if [ "$ready" != 1 ]; then
    kill "$pid" 2>/dev/null || true
    cat "$HOME/zirko.log" >&2
    fail "the installed program did not come up (working folder, window, MPRIS name)"
  fi
  if [ "${1-}" = without-module ]; then
    local tried=0
    for _ in $(seq 1 150); do
      grep -q "web engine module (zirko_webengine.so) could not be loaded" "$HOME/zirko.log" && tried=1 && break
      sleep 0.2
    done
    if [ "$tried" != 1 ]; then
      kill "$pid" 2>/dev/null || true
      cat "$HOME/zirko.log" >&2
      fail "without its module the program did not report the module missing"
    fi
  fi
  for d in config db plug-ins; do
    [ -d "$work/$d" ] || fail "the launcher did not make $work/$d"
    [ ! -e "$HOME/$d" ] || fail "$HOME/$d was made in the home folder itself"
  done
  local identity
  identity=$(mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 Identity)
  [ "$identity" = "(<'ZIRKO!'>,)" ] || fail "MPRIS Identity: $identity"

  quit_program "$pid" 60
  [ "$run_status" = 0 ] || { cat "$HOME/zirko.log" >&2; fail "the program ended with status $run_status"; }
  local text
  text=$(cat "$work/plug-ins/im_status.txt")
  [ "$text" = "Internet radio, TV and webcams / 127.0.0.1" ] || fail "IM status file at the end: $text"
  echo "started in $work with its window and MPRIS name; MPRIS Quit ended it with \"$text\""
}
if [ "${1-}" = --start-installed ]; then
  start_installed "${2-}"
  exit 0
fi

echo "== validators"
desktop-file-validate dist/zirko.desktop
appstreamcli validate --no-net dist/*.metainfo.xml
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l dist/zirko.1 2>&1 >/dev/null)
[ -z "$man_warnings" ] || fail "zirko.1: $man_warnings"

echo "== package"
[ -f "$BUILD/build.ninja" ] ||
  cmake -G Ninja -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIRKO_BUILD_FUZZ=OFF >/dev/null
ninja -C "$BUILD" zirko zirko_dist
rm -f "$BUILD"/zirko_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/zirko_*.deb)
echo "$deb"

expected="/usr/bin/zirko
/usr/libexec/zirko/zirko
/usr/libexec/zirko/zirko_webengine.so
/usr/share/applications/zirko.desktop
/usr/share/doc/zirko/copyright
/usr/share/doc/zirko/zirko.conf.example
$(for s in 16 22 24 32 48 64 128 256; do echo "/usr/share/icons/hicolor/${s}x$s/apps/zirko.png"; done)
/usr/share/icons/hicolor/scalable/apps/zirko.svg
/usr/share/man/man1/zirko.1.gz
/usr/share/metainfo/example.zirko.Zirko.metainfo.xml"
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's#^\./#/#')
diff <(sort <<<"$expected") <(sort <<<"$actual") || fail "the package's files differ from the list (< expected, > in the package)"
echo "== no path of the build or source folder in the package"
build_dir=$(realpath "$BUILD")
data=$(mktemp -d /tmp/zirko-package-data.XXXXXX)
dpkg-deb -x "$deb" "$data"
scan_paths "$data" "$build_dir" "$PWD" ||
  { rm -rf "$data"; fail "packaged files hold a path of the build folder ($build_dir) or the source folder ($PWD)"; }
rm -rf "$data"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libmpv2 libqt6webenginewidgets6 libqt6webenginecore6-bin libqt6dbus6 libpulse0 libcurl4; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

echo "== install"
keep=${ZIRKO_KEEP_PACKAGE:-0}
remove() {
  [ "$keep" = 1 ] || $SUDO dpkg -r zirko >/dev/null || true
}
trap remove EXIT
$SUDO dpkg -i "$deb" >/dev/null
[ "$(command -v zirko)" = /usr/bin/zirko ] || fail "zirko is not /usr/bin/zirko but $(command -v zirko)"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY zirko --version)
grep -qx "ZIRKO! [0-9.]*" <<<"$(head -1 <<<"$version")" || fail "--version: $version"
grep -q "^libmpv: " <<<"$version" || fail "--version without libmpv: $version"
grep -q "^Qt: " <<<"$version" || fail "--version without Qt: $version"
echo "$version"
desktop-file-validate /usr/share/applications/zirko.desktop
[ "$(man -w zirko)" = /usr/share/man/man1/zirko.1.gz ] || fail "man zirko finds $(man -w zirko)"

echo "== start under Xvfb"
home=$(mktemp -d /tmp/zirko-package-home.XXXXXX)
trap 'remove; rm -rf "$home"' EXIT
# Port 9 of the loopback: every server refuses at once, nothing goes out.
HOME=$home ZIRKO_HOSTS=127.0.0.1:9 ZIRKO_VIDEO_OUTPUT=null ZIRKO_AUDIO_OUTPUT=null \
  scripts/with-test-env.sh env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u ZIRKO_WEBENGINE_MODULE \
  bash scripts/package-check.sh --start-installed

echo "== without its module, a library at the build folder's module path"
# The installed module moved aside, and in the build folder's module path a
# library whose constructor leaves a mark: loading it at all would run that.
module=/usr/libexec/zirko/zirko_webengine.so
build_module=$build_dir/src/app/zirko_webengine.so
mark=$home/planted-library-ran
planted=0
restore() {
  [ ! -e "$module.away" ] || $SUDO mv -f "$module.away" "$module"
  [ "$planted" = 1 ] || return 0
  rm -f "$build_module"
  [ ! -e "$build_module.away" ] || mv -f "$build_module.away" "$build_module"
  planted=0
}
trap 'restore; remove; rm -rf "$home"' EXIT
$SUDO mv "$module" "$module.away"
[ ! -e "$build_module" ] || mv "$build_module" "$build_module.away"
planted=1
mkdir -p "$(dirname "$build_module")"
printf '#include <stdio.h>\n__attribute__((constructor)) static void planted(void)\n{ FILE *f = fopen("%s", "w"); if (f) fclose(f); }\n' \
  "$mark" | cc -shared -fPIC -x c -o "$build_module" -
rm -rf "$home/.local" "$home/zirko.log"
HOME=$home ZIRKO_HOSTS=127.0.0.1:9 ZIRKO_VIDEO_OUTPUT=null ZIRKO_AUDIO_OUTPUT=null \
  scripts/with-test-env.sh env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u ZIRKO_WEBENGINE_MODULE \
  bash scripts/package-check.sh --start-installed without-module
[ ! -e "$mark" ] || fail "the installed program ran the library at $build_module"
restore
echo "the program started without web pages and loaded nothing from $build_dir"
echo "package check passed"
