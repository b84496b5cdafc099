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

# The Debian changelog from a CHANGELOG.md of three sections: the
# unreleased changes in the entry of the version built, with that
# version's own; an older version an entry of its own; every line within
# 79 columns, in the format dpkg reads.
cat >"$work/CHANGELOG.md" <<'MD'
# Changes

Newest first.

## Unreleased

### Program
- A change whose text runs over several lines of the file, and after the
  rewrap over several of the changelog, `quoted` as code.

## 2.0

The installer as first rebuilt:
- one item;
- another one.

## 1.0
- The first of all.
MD
sh "$src/cmake/deb_changelog.sh" "$work/CHANGELOG.md" 2.0 "A Packager <a@example.org>" "$work/cl.gz"
zcat "$work/cl.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" --format rfc822 --all | sed -n 's/^Version: //p' | tr '\n' ' ')" = "2.0 1.0 " ] ||
  { cat "$work/changelog"; fail "the changelog's entries"; }
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "A Packager <a@example.org>" ] ||
  fail "the changelog's maintainer"
awk 'length > 79 { bad = 1 } END { exit bad }' "$work/changelog" || { cat "$work/changelog"; fail "a line over 79 columns"; }
for line in '  * Program:' '    - A change whose text runs over several lines of the file, and after the' \
            '      rewrap over several of the changelog, quoted as code.' \
            '  * The installer as first rebuilt:' '    - one item;' '  * The first of all.'; do
  grep -qxF -- "$line" "$work/changelog" || { cat "$work/changelog"; fail "no line: $line"; }
done

pkg="$build/package-build"
rm -rf "$pkg"
"$cmake" -S "$src" -B "$pkg" -DCMAKE_BUILD_TYPE=Release -DTOVSET_TESTS=OFF -DTOVSET_BENCH=OFF \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
"$cmake" --build "$pkg" --target package -j "${JOBS:-4}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; fail "the package target"; }
echo "made: $(cd "$pkg" && ls *.deb *.tar.gz | tr '\n' ' ')"
[ -f "$pkg/$deb" ] || fail "no $deb"
tgz=$(ls "$pkg"/tovset-"$version"-linux-*.tar.gz) || fail "no tarball"

# Not a tag at any level, pedantic ones and overrides among them (its
# notice that it runs as root goes to standard error).
tags=$(lintian -I --pedantic --show-overrides "$pkg/$deb" 2>"$work/lintian.err") ||
  { echo "$tags"; cat "$work/lintian.err"; fail "lintian failed"; }
[ -z "$tags" ] || { echo "$tags"; fail "lintian found tags"; }

# The tree: the program, the manual page and the changelog compressed,
# the copyright file; the same in the tarball.
want="./usr/bin/tovset
./usr/share/doc/tovset/changelog.gz
./usr/share/doc/tovset/copyright
./usr/share/man/man1/tovset.1.gz"
got=$(dpkg-deb --contents "$pkg/$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[ "$got" = "$want" ] || { echo "$got"; fail "the package's files"; }
# the tarball's in one folder of its own name, nothing beside it
top=$(basename "$tgz" .tar.gz)
[ "$(tar tzf "$tgz" | grep -cv "^$top/")" = 0 ] || { tar tzf "$tgz"; fail "the tarball has more than $top/"; }
got=$(tar tzf "$tgz" | grep -v '/$' | sed "s|^$top/|./|" | sort)
[ "$got" = "$want" ] || { echo "$got"; fail "the tarball's files"; }
[ "$(dpkg-deb -f "$pkg/$deb" Version)" = "$version" ] || fail "not the native version $version"
dpkg-deb -f "$pkg/$deb" Maintainer | grep -q '<.*@.*>' || fail "no maintainer address"

dpkg-deb -x "$pkg/$deb" "$work/root"
v=$("$work/root/usr/bin/tovset" --version)
[ "$v" = "tovset $version" ] || fail "the packaged tovset --version said: $v"
readelf -S "$work/root/usr/bin/tovset" | grep -q -e '\.debug_' -e '\.symtab' -e '\.comment' &&
  fail "the program is not stripped"
readelf -d "$work/root/usr/bin/tovset" | grep -q BIND_NOW || fail "the program is not bound at once"
[ "$(zcat "$work/root/usr/share/doc/tovset/changelog.gz" | dpkg-parsechangelog -l - -S Version)" = "$version" ] ||
  fail "the changelog's latest entry is not $version"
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
