#!/bin/sh
# Installs the build into a fresh prefix and runs what was installed.
# Usage: install_check.sh CMAKE BUILD_DIR VERSION
set -eu
cmake=$1
build=$2
version=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/tovset" || { echo "no $prefix/bin/tovset"; exit 1; }
test -f "$prefix/share/man/man1/tovset.1.gz" || { echo "no manual page"; exit 1; }
test -f "$prefix/share/doc/tovset/copyright" || { echo "no copyright file"; exit 1; }
v=$("$prefix/bin/tovset" --version)
test "$v" = "tovset $version" || { echo "installed tovset --version said: $v"; exit 1; }
