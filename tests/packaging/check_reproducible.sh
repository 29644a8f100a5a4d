#!/usr/bin/env bash
# Two builds of one commit make the same packages: what this build made against what a second
# build of the same sources makes in a folder of its own. On Linux the .deb (made afresh by
# cpack), whose files must also be dated from the last commit and come in name order; for
# Windows, Quorvel.exe, the zip and the installer.
# Usage: check_reproducible.sh BUILD_DIR SOURCE_DIR qt|win32
set -euo pipefail
build=$1 source=$2 backend=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack cmake ninja dpkg-deb git; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whatever the caller's environment says, the date must come from the commit.
unset SOURCE_DATE_EPOCH
epoch=$(git -C "$source" log -1 --format=%ct)

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
second() {
  cmake -S "$source" -B "$work/second" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUORVEL_BACKEND="$backend" -DQUORVEL_TESTS=OFF "$@" >"$work/second.log" 2>&1 &&
    cmake --build "$work/second" --target "$target" -j 2 >>"$work/second.log" 2>&1 ||
    { cat "$work/second.log"; fail "the second build could not make $target"; }
}
if [ "$backend" = win32 ]; then
  target=quorvel_dist
  # The build's own outputs are brought up to date first, as after a build of this commit.
  cmake --build "$build" --target quorvel_dist >"$work/first.log" 2>&1 ||
    { cat "$work/first.log"; fail "the build could not make quorvel_dist"; }
  second -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-i686.cmake"
  for name in Quorvel.exe "$(cd "$build" && ls Quorvel-*-win32.zip)" "$(cd "$build" && ls Quorvel-*-setup.exe)"; do
    cmp "$build/$name" "$work/second/$name" || fail "a second build makes another $name"
    echo "-- $name: $(stat -c %s "$build/$name") bytes, the same"
  done
  echo "windows packages reproducible"
  exit 0
fi

target=package
cpack --config "$build/CPackConfig.cmake" -B "$work/first" >"$work/first.log" 2>&1 ||
  { cat "$work/first.log"; fail "cpack could not make the package"; }
second
first=$(ls "$work"/first/*.deb)
second=$(ls "$work"/second/*.deb)
echo "-- $(basename "$first"): $(stat -c %s "$first") bytes"
if ! cmp "$first" "$second"; then
  dpkg-deb -c "$first" >"$work/first.list"
  dpkg-deb -c "$second" >"$work/second.list"
  diff "$work/first.list" "$work/second.list" || true
  fail "a second build makes another package"
fi

# Every entry carries the commit's time and the entries come in name order.
want=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M')
dates=$(TZ=UTC dpkg-deb --fsys-tarfile "$first" | TZ=UTC tar -tv --full-time | awk '{print $4 " " substr($5, 1, 5)}' | sort -u)
[ "$dates" = "$want" ] || fail "the package's files are dated
$dates
not $want (the last commit)"
names=$(dpkg-deb --fsys-tarfile "$first" | tar -t)
[ "$names" = "$(LC_ALL=C sort <<<"$names")" ] || fail "the package's files are not in name order"
echo "package reproducible"
