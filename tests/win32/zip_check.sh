#!/bin/sh
# The zip for Windows users, as a packager makes it: a Windows build of
# the program alone (the tests off) in a tree of its own, `cpack -G ZIP`,
# then its contents listed and checked: the stripped tovset.exe, the
# README for Windows users, the copyright file and the manual page as
# plain text, each text with CR LF line ends.
# Usage: zip_check.sh SOURCE_DIR BUILD_DIR VERSION (JOBS=N)
set -eu
src=$1 build=$2 version=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pkg="$build/package-build"
rm -rf "$pkg"
cmake -S "$src" -B "$pkg" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTOVSET_TESTS=OFF -DTOVSET_BENCH=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
cmake --build "$pkg" -j "${JOBS:-4}" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
(cd "$pkg" && cpack -G ZIP) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G ZIP"; }
zip="$pkg/tovset-$version-win64.zip"
[ -f "$zip" ] || fail "no $(basename "$zip")"
top=tovset-$version-win64
echo "$(basename "$zip"):"
cmake -E tar tvf "$zip"
got=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
want="$top/COPYRIGHT.txt
$top/README.txt
$top/tovset.exe
$top/tovset.txt"
[ "$got" = "$want" ] || { echo "$got"; fail "the zip's files"; }

(cd "$work" && cmake -E tar xf "$zip")
x86_64-w64-mingw32-objdump -h "$work/$top/tovset.exe" | grep -q '\.debug_' && fail "tovset.exe is not stripped"
for f in COPYRIGHT.txt README.txt tovset.txt; do
  lines=$(wc -l <"$work/$top/$f")
  crlf=$(grep -c "$(printf '\r')\$" "$work/$top/$f" || true)
  [ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ] || fail "$f: $crlf of $lines lines end in CR LF"
done
# The manual as text: no overstrikes or escape sequences left, its name
# section as a terminal shows it.
grep -q "$(printf '\010')" "$work/$top/tovset.txt" && fail "overstrikes in tovset.txt"
grep -q "$(printf '\033')" "$work/$top/tovset.txt" && fail "escape sequences in tovset.txt"
grep -q "tovset - install the TOVIK add-on onto DOS drives" "$work/$top/tovset.txt" ||
  fail "tovset.txt is not the manual page"
grep -q "the TOVSET authors" "$work/$top/COPYRIGHT.txt" || fail "COPYRIGHT.txt"
# README.txt is the one for Windows users, not the developers': how to
# start it, the drives, the exit statuses, in Notepad's 80 columns.
readme="$work/$top/README.txt"
for s in "TOVSET for Windows" "double-click TOVSET.EXE" "Press any key to close this window." \
         "TOVSET_DRIVE_X" "%LOCALAPPDATA%\\DOSBox\\" "--answers site.ans" "Exit status"; do
  grep -qF -- "$s" "$readme" || fail "README.txt does not say $s"
done
! grep -q "apt-get\|cmake\|scripts/" "$readme" || fail "README.txt is the developers' README"
[ "$(tr -d '\r' <"$readme" | awk 'length($0) > 79' | wc -l)" = 0 ] || fail "README.txt has lines over 79 columns"
echo "ok: $(basename "$zip")"
