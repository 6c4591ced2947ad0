#!/usr/bin/env bash
# The Debian package made from the build folder, unpacked into a temporary
# root with dpkg-deb -x: it holds the programs, the passport templates, the
# desktop entry and its icon, declares its dependencies, and the unpacked
# zmkctl talks to the unpacked zmk-sim on 127.0.0.1.
# Usage: PackageTest.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: PackageTest.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package made"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6widgets6 libqt6serialport6 libqt6network6 libzip qt6-qpa-plugins; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = zmk ] || fail "package name"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/zmk usr/bin/zmkctl usr/bin/zmk-sim \
         usr/share/zmk/day_report_title_v10.xlsx usr/share/zmk/mon_report_title_v10.xlsx \
         usr/share/applications/zmk.desktop usr/share/icons/hicolor/scalable/apps/zmk.svg; do
  [ -s "$root/$f" ] || fail "missing $f"
done
grep -q '^Exec=zmk$' "$root/usr/share/applications/zmk.desktop" || fail "desktop entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/zmk.desktop" || fail "desktop entry does not validate"
fi

# The unpacked simulator on a free port of 127.0.0.1, and the unpacked zmkctl against it.
"$root/usr/bin/zmk-sim" --tcp-port 0 >"$work/sim.log" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 100); do
  grep -q '^ready' "$work/sim.log" && break
  sleep 0.1
done
port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.log")
[ -n "$port" ] || { cat "$work/sim.log" >&2; fail "the unpacked simulator did not start"; }
out=$(env -u ZMK_HOME "$root/usr/bin/zmkctl" --tcp "127.0.0.1:$port" identify) || fail "zmkctl identify: $out"
grep -qx 'type-code: 73' <<<"$out" || fail "identify gave no type code 73: $out"
echo "package $(basename "$deb") ok"
