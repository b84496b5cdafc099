#!/usr/bin/env bash
# End to end under Wine: tovset.exe in a tmux pane of its own (Wine gives a
# console program a console only on a pseudo-terminal), the screen read
# back cell by cell from the console itself by condump.exe, since a
# terminal's rendering of the console's colours is not to be trusted.
# Every wait is for a state of the screen or of the run, with a bound only
# for giving up. Usage: wine_e2e.sh road|escape|ctrl-c|given-back TOVSET.EXE CONDUMP.EXE DEMO
set -euo pipefail
what=$1 exe=$2 dump=$3 demo=$4
work=$(mktemp -d)
sock="$work/tmux"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/disk" "$work/C"
cp -R "$demo/disk/." "$work/disk"
cp -R "$demo/C/." "$work/C"
cp "$exe" "$work/disk/TOVSET.EXE"
winc="Z:$(echo "$work/C" | tr / '\\')"

fail() { echo "FAIL: $*"; [ -f "$work/screen" ] && cat "$work/screen"; exit 1; }

# The screen as condump gives it, into $work/screen; false when the
# installer's console is not there (yet, or any more).
screen() { wine "$dump" TOVSET.EXE </dev/null >"$work/screen" 2>/dev/null; }
# Row r (from 1), its text from column c (from 1), n characters.
text() { sed -n "${1}p" "$work/screen" | cut -f1 | cut -c"$2-$(($2 + $3 - 1))"; }
# The attribute of the cell at row r, column c, as two hex digits.
attr() { sed -n "${1}p" "$work/screen" | cut -f2 | cut -c"$((2 * $2 - 1))-$((2 * $2))"; }
# Wait until row r shows s from column c.
wait_text() {
  for _ in $(seq 600); do
    if screen && [ "$(text "$1" "$2" "${#3}")" = "$3" ]; then return 0; fi
    sleep 0.1
  done
  fail "row $1 never showed \"$3\" from column $2"
}
wait_status() {
  for _ in $(seq 600); do
    [ -s "$work/status" ] && { cat "$work/status"; return 0; }
    sleep 0.1
  done
  fail "the installer did not end"
}
keys() { tmux -S "$sock" send-keys -t 0 "$@"; }

if [ "$what" = given-back ]; then
  # The backend's own tests show in process that the user's screen buffer
  # is made active again at every end; seen from outside, it takes a real
  # console, as Wine does not give the original buffer back at exit.
  echo "skipped: Wine does not give the original screen buffer back at exit"
  exit 77
fi

tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/disk" \
  "wine TOVSET.EXE --drive 'C=$winc'; echo \$? >'$work/status'; sleep 600"

drive_q="Enter the drive letter you wish to install TOVIK to <C> ? "
wait_text 4 4 "$drive_q"
[ "$(attr 1 1)" = 47 ] || fail "title not grey on red"
for c in $(seq 4 61); do [ "$(attr 4 "$c")" = 17 ] || fail "question cell $c not white on blue"; done
[ "$(attr 4 62)" = 4e ] || fail "answer field not yellow on red"

case $what in
road)
  # Each question in turn, its default taken with Enter.
  for q in "4 Enter the path for TOVIK" "5 Name entered to access Change Text" \
           "6 Name entered to access Change Property" "15 and add it to your AUTOEXEC.BAT" \
           "16 Where is AUTOEXEC.BAT located" "18 Should I modify your ACAD.LSP" \
           "19 Where is ACAD.LSP located" "done"; do
    keys Enter
    [ "$q" = done ] && break
    wait_text "$((${q%% *} + 1))" 4 "${q#* }"
  done
  wait_text 23 4 "Installation complete, press any key to return to system."
  keys x
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  for f in TOVSET.EXE _TOVIK.LSP TOVIK.DCL TOVIK.DOC TOVIK.HLP TOVIK.HLX TK.INI CT.INI \
           RUV_LOGO.SLD LISTING.TXT CATALOG.TXT TOVIK.LSP; do
    [ -f "$work/C/RUVCAD/$f" ] || fail "no $f"
  done
  cmp -s "$exe" "$work/C/RUVCAD/TOVSET.EXE" || fail "TOVSET.EXE not copied whole"
  grep -q $'^SET RUVCAD=C:\\\\RUVCAD\r$' "$work/C/AUTOEXEC.BAT" || fail "AUTOEXEC.BAT without its line"
  ;;
escape)
  keys Escape
  wait_text 5 4 "TOVIK Installation cancelled, type TOVSET to restart."
  [ "$(attr 5 4)" = 4e ] || fail "cancel message not yellow on red"
  [ "$(attr 1 1)" = 07 ] || fail "the screen not black"
  keys x
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  [ ! -e "$work/C/RUVCAD" ] || fail "something installed"
  ;;
ctrl-c)
  # through the console's control handler, as the break on the POSIX host
  keys C-c
  [ "$(wait_status)" = 130 ] || fail "status not 130"
  [ ! -e "$work/C/RUVCAD" ] || fail "something installed"
  ;;
esac
echo "ok: $what"
