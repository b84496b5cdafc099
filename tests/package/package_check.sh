#!/bin/sh
# The packages as a packager makes them: a build of the program alone
# (the tests off) in a tree of its own, `--target package`, then the
# Debian package checked by lintian, its contents listed, and its program
# run from an extraction into a temporary directory, never installed.
# Usage: package_check.sh CMAKE SOURCE_DIR BUILD_DIR VERSION
set -eu
cmake=$1 src=$2 build=$3 version=$4
fail() { echo "FAIL: $*"; exit 1; }
arch=$(dpkg --print-architecture)
deb=tovset_${version}_${arch}.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A build with the tests in it is refused: they would ship their machinery.
if cpack --config "$build/CPackConfig.cmake" -B "$work/refused" >"$work/refused.log" 2>&1; then
  fail "cpack made packages from a build with the tests"
fi
grep -q "packages are made from a build without the tests" "$work/refused.log" ||
  { cat "$work/refused.log"; fail "no reason given for the refusal"; }

pkg="$build/package-build"
rm -rf "$pkg"
"$cmake" -S "$src" -B "$pkg" -DCMAKE_BUILD_TYPE=Release -DTOVSET_TESTS=OFF -DTOVSET_BENCH=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
"$cmake" --build "$pkg" --target package -j "${JOBS:-4}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "the package target"; }
echo "made: $(cd "$pkg" && ls *.deb *.tar.gz | tr '\n' ' ')"
[ -f "$pkg/$deb" ] || fail "no $deb"
tgz=$(ls "$pkg"/tovset-"$version"-linux-*.tar.gz) || fail "no tarball"

lintian --fail-on error "$pkg/$deb" || fail "lintian found errors"

# The tree: the program, the manual page and the changelog compressed,
# the copyright file; the same in the tarball.
want="./usr/bin/tovset
./usr/share/doc/tovset/changelog.gz
./usr/share/doc/tovset/copyright
./usr/share/man/man1/tovset.1.gz"
got=$(dpkg-deb --contents "$pkg/$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$got" = "$want" ] || { echo "$got"; fail "the package's files"; }
got=$(tar tzf "$tgz" | grep -v '/$' | sed 's|^|./|' | sort)
[ "$got" = "$want" ] || { echo "$got"; fail "the tarball's files"; }
[ "$(dpkg-deb -f "$pkg/$deb" Version)" = "$version" ] || fail "not the native version $version"
dpkg-deb -f "$pkg/$deb" Maintainer | grep -q '<.*@.*>' || fail "no maintainer address"

dpkg-deb -x "$pkg/$deb" "$work/root"
v=$("$work/root/usr/bin/tovset" --version)
[ "$v" = "tovset $version" ] || fail "the packaged tovset --version said: $v"
readelf -S "$work/root/usr/bin/tovset" | grep -q -e '\.debug_' -e '\.symtab' && fail "the program is not stripped"
for f in usr/share/man/man1/tovset.1.gz usr/share/doc/tovset/changelog.gz; do
  gzip -t "$work/root/$f" || fail "$f is not gzip"
  # -9n: the best compression, and no name or time in the header
  [ "$(od -An -tx1 -j3 -N6 "$work/root/$f" | tr -d ' ')" = 000000000002 ] ||
    fail "$f not made with gzip -9n"
done
zcat "$work/root/usr/share/man/man1/tovset.1.gz" | cmp -s - "$src/tovset.1" || fail "the manual page"
grep -q "the TOVSET authors" "$work/root/usr/share/doc/tovset/copyright" || fail "copyright holder"
grep -q "not yet been chosen" "$work/root/usr/share/doc/tovset/copyright" || fail "licence"
echo "ok: $deb and $(basename "$tgz")"
