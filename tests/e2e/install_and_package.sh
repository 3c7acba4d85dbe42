#!/usr/bin/env bash
# The installed tree and the Debian package. `cmake --install` to a scratch
# prefix gives the programs, a desktop entry that desktop-file-validate
# accepts, the icon, the README and the manual pages; `cpack -G DEB` packs
# exactly those files and depends on Qt's run-time packages. The installed
# programs, run by a user who may not write their folder, keep their files in
# the XDG folders, and lcrdesk says so when it cannot.
#
# Usage: install_and_package.sh <cmake> <cpack> <build dir> <version>
set -euo pipefail

cmake=$1
cpack=$2
build=$3
version=$4

fail() {
  echo "install e2e: $*" >&2
  exit 1
}

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  chmod -R u+w "$work"
  rm -rf "$work"
}
trap cleanup EXIT

# --- the installed tree
prefix=$work/prefix/usr
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
expected=$(LC_ALL=C sort <<'LIST'
bin/lcrdesk
bin/lcrdesk-log
bin/lcrdesk-sim
share/applications/lcrdesk.desktop
share/doc/lcrdesk/README.md
share/doc/lcrdesk/docs/connected.png
share/doc/lcrdesk/docs/main-window.png
share/icons/hicolor/scalable/apps/lcrdesk.svg
share/man/man1/lcrdesk-log.1.gz
share/man/man1/lcrdesk-sim.1.gz
share/man/man1/lcrdesk.1.gz
LIST
)
installed=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ from the expected ones:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"

entry=$prefix/share/applications/lcrdesk.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'Exec=lcrdesk' "$entry" && grep -qx 'Icon=lcrdesk' "$entry" ||
  fail "the entry does not start lcrdesk with its icon"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$prefix/share/icons/hicolor/scalable/apps/lcrdesk.svg" ||
  fail "the icon is not an SVG picture"

for program in lcrdesk lcrdesk-sim lcrdesk-log; do
  page=$(zcat "$prefix/share/man/man1/$program.1.gz")
  grep -qF "\"$program $version\"" <<<"$page" || fail "$program.1 does not name version $version"
  grep -qx '.SH FILES' <<<"$page" || fail "$program.1 has no FILES section"
  grep -qF 'XDG\\_CONFIG\\_HOME' <<<"$page" || grep -qF 'XDG_CONFIG_HOME' <<<"$page" ||
    fail "$program.1 does not tell where the files are kept"
  # No display is needed to ask.
  first=$(QT_QPA_PLATFORM=no-such-platform "$prefix/bin/$program" --version | head -n 1)
  [ "$first" = "$program $version" ] || fail "installed $program --version says '$first'"
done

# --- the Debian package
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
debs=("$work"/package/lcrdesk_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single lcrdesk_*.deb"
deb=${debs[0]}
packed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | LC_ALL=C sort)
[ "$packed" = "$installed" ] ||
  fail "the package holds other files than the install:"$'\n'"$(diff <(echo "$installed") <(echo "$packed"))"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6svg6 libc6; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = lcrdesk ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Section)" = electronics ] || fail "section $(dpkg-deb -f "$deb" Section)"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 1 ] || fail "no long description"

# --- the installed program, run by a user who may not write its folder
chmod 0555 "$prefix/bin"
chmod 0755 "$work"
home=$work/home
mkdir -p "$home"
runner=()
if [ "$(id -u)" -eq 0 ]; then
  # Root may write everywhere: nobody runs the program instead.
  command -v setpriv >/dev/null || { echo "install e2e: no setpriv, program runs skipped"; exit 0; }
  chown nobody "$home"
  runner=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

# Polls `test` (a command) every 0.1 s for up to 20 s.
wait_until() {
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
# Starts the installed lcrdesk with HOME set to $1, its errors in $2.
start_installed() {
  env -i PATH=/usr/bin:/bin HOME="$1" QT_QPA_PLATFORM=offscreen \
    "${runner[@]}" "$prefix/bin/lcrdesk" 2>"$2" &
  pid=$!
}
stop_installed() {
  kill -0 "$pid" 2>/dev/null || fail "the installed program ended early: $(cat "$1")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

start_installed "$home" "$work/err1.txt"
wait_until test -d "$home/.config/lcrdesk" -a -d "$home/.local/state/lcrdesk/log" ||
  fail "the installed program made no XDG folders: $(cat "$work/err1.txt")"
stop_installed "$work/err1.txt"
! grep -q "cannot write" "$work/err1.txt" || fail "a false notice: $(cat "$work/err1.txt")"

# Nothing can be made under /proc: the program says so once and keeps running.
start_installed /proc/lcr-none "$work/err2.txt"
wait_until grep -q "^lcrdesk: cannot write " "$work/err2.txt" ||
  fail "no notice of unwritable folders: $(cat "$work/err2.txt")"
stop_installed "$work/err2.txt"
[ "$(grep -c "cannot write" "$work/err2.txt")" -eq 1 ] || fail "the notice is not given once"

# The installed logger follows the same rule: it makes the state folder again
# and the daily log of its attempts to open a port that is not there lands in it.
rm -rf "$home/.local/state"
status=0
env -i PATH=/usr/bin:/bin HOME="$home" "${runner[@]}" "$prefix/bin/lcrdesk-log" --quiet \
  lcr-no-such-port >/dev/null 2>"$work/err3.txt" || status=$?
[ "$status" -eq 2 ] || fail "installed lcrdesk-log on a missing port: status $status, $(cat "$work/err3.txt")"
compgen -G "$home/.local/state/lcrdesk/log/*.log" >/dev/null ||
  fail "the installed lcrdesk-log kept no daily log in the state folder: $(cat "$work/err3.txt")"
echo "install e2e: passed"
