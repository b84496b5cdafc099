#!/bin/sh
# Plain texts for the Windows zip, with CR LF line ends.
#   doc_text.sh man PAGE OUT     the manual page, typeset for a terminal
#   doc_text.sh crlf FILE OUT    a text file as it is
set -eu
how=$1 in=$2 out=$3
case $how in
  man) groff -man -Tutf8 -P-c "$in" | col -bx | sed 's/$/\r/' >"$out.tmp" ;;
  crlf) sed 's/\r$//; s/$/\r/' "$in" >"$out.tmp" ;;
  *) echo "doc_text.sh: man or crlf, not $how" >&2; exit 2 ;;
esac
mv "$out.tmp" "$out"
