#!/bin/sh
# The Debian package's changelog, made from CHANGELOG.md: a native
# package's changelog.gz is read by the Debian tools, so it must be in
# their format. The unreleased changes go into the entry of the version
# being built, with that version's own section; each older section is an
# entry of its own. A "###" heading becomes a top bullet and its items
# the bullets under it; each item rewrapped within 79 columns. The date is
# SOURCE_DATE_EPOCH's where it is set (as reproducible builds set it),
# else that of CHANGELOG.md's last change on the disk.
#   deb_changelog.sh CHANGELOG.md VERSION "NAME <ADDRESS>" OUT.gz
set -eu
in=$1 version=$2 maintainer=$3 out=$4
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  when=$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")
else
  when=$(LC_ALL=C date -u -R -r "$in")
fi
awk -v version="$version" -v who="$maintainer" -v when="$when" '
function wrap(text, first, rest,    n, w, i, line, out) {
  n = split(text, w, " ")
  line = first
  out = ""
  for (i = 1; i <= n; i++) {
    if (line != first && line != rest && length(line) + 1 + length(w[i]) > 79) {
      out = out line "\n"
      line = rest w[i]
    } else if (line == first || line == rest) {
      line = line w[i]
    } else {
      line = line " " w[i]
    }
  }
  return out line "\n"
}
# The item or paragraph gathered so far, written out.
function flush() {
  if (text == "")
    return
  gsub(/`/, "", text)
  if (kind == "item" && under)
    body = body wrap(text, "    - ", "      ")
  else
    body = body wrap(text, "  * ", "    ")
  text = ""
}
function entry(v) {
  flush()
  if (body != "")
    printf "%s%s (%s) unstable; urgency=medium\n\n%s\n -- %s  %s\n", sep, "tovset", v, body, who, when
  if (body != "")
    sep = "\n"
  body = ""
}
/^## / {
  v = substr($0, 4)
  # The unreleased changes are in the version being built.
  if (v == "Unreleased")
    v = version
  if (v != current) {
    entry(current)
    current = v
  }
  under = 0
  next
}
current == "" { next }
/^### / { flush(); text = substr($0, 5) ":"; kind = "head"; flush(); under = 1; next }
/^- / { flush(); text = substr($0, 3); kind = "item"; next }
/^$/ { flush(); next }
/^  / { sub(/^ +/, ""); text = text " " $0; next }
kind == "para" && text != "" { text = text " " $0; next }
{
  # a paragraph: a top bullet, the items after it under it
  flush()
  text = $0
  kind = "para"
  under = 1
}
END { entry(current) }
' "$in" | gzip -9n >"$out.tmp"
mv "$out.tmp" "$out"
