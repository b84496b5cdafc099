#!/usr/bin/env bash
# End to end under Wine: tovset.exe in a tmux pane of its own (Wine gives a
# console program a console only on a pseudo-terminal), the screen read
# back cell by cell from the console itself by condump.exe, since a
# terminal's rendering of the console's colours is not to be trusted.
# Every wait is for a state of the screen or of the run, with a bound only
# for giving up. With TOVSET_POSIX_BIN set, the default road is run by that
# POSIX build too and the files the two installed are compared.
# The unattended run needs no console: the answers file drives both hosts'
# runs, and their drives and standard output are compared.
# Usage: wine_e2e.sh road|escape|ctrl-c|no-color|given-back|unattended TOVSET.EXE CONDUMP.EXE DEMO
set -euo pipefail
# The colour checks need the colours; no-color asks for none itself.
unset NO_COLOR
what=$1 exe=$2 dump=$3 demo=$4
if [ "$what" = given-back ]; then
  # The backend's own tests show in process that the user's screen buffer
  # is made active again at every end; seen from outside, it takes a real
  # console, as Wine does not give the original buffer back at exit.
  echo "skipped: Wine does not give the original screen buffer back at exit"
  exit 77
fi
work=$(mktemp -d)
sock="$work/tmux"
trap 'for t in "$work"/tmux*; do tmux -S "$t" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT
mkdir -p "$work/disk" "$work/C"
cp -R "$demo/disk/." "$work/disk"
cp -R "$demo/C/." "$work/C"
cp "$exe" "$work/disk/TOVSET.EXE"
# The installer runs under a name of this test's own: condump finds its
# console by the program's name, and the other tests run theirs at the
# same time.
run_as="T$$.EXE"
cp "$exe" "$work/$run_as"
# Z: is the host's root under Wine.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
winc=$(winpath "$work/C")

fail() { echo "FAIL: $*"; [ -f "$work/screen" ] && cat "$work/screen"; exit 1; }

if [ "$what" = unattended ]; then
  [ -n "${TOVSET_POSIX_BIN:-}" ] || { echo "skipped: no POSIX build to compare with"; exit 77; }
  # Answers that take every road the questions have: a second drive, a
  # directory two deep, other command names, both edits, one of them on a
  # file that is not there yet.
  cat >"$work/answers" <<'ANS'
# both hosts, the same answers
drive = D
directory = \TOVIK\APP
ct_name = XY
tk_name = ZW
autoexec = yes
autoexec_dir = C:\
acadlsp = yes
acadlsp_dir = D:\ACAD
create = yes
ANS
  for h in windows posix; do
    mkdir -p "$work/$h/disk" "$work/$h/C" "$work/$h/D/ACAD"
    cp -R "$demo/disk/." "$work/$h/disk"
    cp -R "$demo/C/." "$work/$h/C"
    cp "$exe" "$work/$h/disk/TOVSET.EXE"
  done
  (cd "$work/windows/disk" &&
   wine "$exe" --drive "C=$(winpath "$work/windows/C")" --drive "D=$(winpath "$work/windows/D")" \
     --answers "$(winpath "$work/answers")" </dev/null >"$work/windows.out" 2>"$work/windows.err") ||
    { cat "$work/windows.out" "$work/windows.err"; fail "the run under Wine failed"; }
  (cd "$work/posix/disk" &&
   "$TOVSET_POSIX_BIN" --drive "C=$work/posix/C" --drive "D=$work/posix/D" \
     --answers "$work/answers" </dev/null >"$work/posix.out" 2>"$work/posix.err") ||
    { cat "$work/posix.out" "$work/posix.err"; fail "the POSIX run failed"; }
  [ -f "$work/windows/D/TOVIK/APP/TOVIK.LSP" ] || fail "nothing installed"
  [ -f "$work/windows/D/ACAD/ACAD.LSP" ] || fail "no ACAD.LSP made"
  diff -r "$work/posix" "$work/windows" || fail "the two hosts left different files"
  # The same report, in the host's own line ends.
  tr -d '\r' <"$work/windows.out" | diff "$work/posix.out" - || fail "the two hosts reported differently"
  [ ! -s "$work/windows.err" ] || { cat "$work/windows.err"; fail "errors under Wine"; }
  # The installed TOVSET.EXE removes the installation from its own
  # directory: every other copy goes, and itself, which Windows will not
  # remove while it runs, is kept and said, so the removal is partial.
  app="$work/windows/D/TOVIK/APP"
  st=0
  (cd "$app" &&
   wine ./TOVSET.EXE --drive "C=$(winpath "$work/windows/C")" --drive "D=$(winpath "$work/windows/D")" \
     --answers "$(winpath "$work/answers")" --uninstall </dev/null >"$work/removal.out" 2>"$work/removal.err") ||
    st=$?
  [ "$st" = 3 ] || { cat "$work/removal.out" "$work/removal.err"; fail "the removal ended $st, not 3"; }
  grep -q 'Kept D:\\TOVIK\\APP\\TOVSET.EXE: it is the running installer' "$work/removal.out" ||
    { cat "$work/removal.out"; fail "the running installer was not said to be kept"; }
  [ "$(ls "$app")" = TOVSET.EXE ] || { ls "$app"; fail "more than the running installer was left"; }
  echo "ok: unattended, the same files and report as the POSIX build's; the removal from the install directory"
  exit 0
fi

# The screen as condump gives it, into $work/screen; false when the
# installer's console is not there (yet, or any more).
# On the POSIX host, for the comparison run, tmux's own text of the pane.
host=windows
screen() {
  if [ "$host" = posix ]; then
    tmux -S "$sock" capture-pane -p -N -t 0 >"$work/screen" 2>/dev/null
  else
    wine "$dump" "$run_as" </dev/null >"$work/screen" 2>/dev/null
  fi
}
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
# Wait until the cell at row r, column c has attribute a; the check after
# it then says what is wrong when it never comes.
wait_attr() {
  for _ in $(seq 600); do
    if screen && [ "$(attr "$1" "$2")" = "$3" ]; then return 0; fi
    sleep 0.1
  done
}
wait_status() {
  for _ in $(seq 600); do
    [ -s "$work/status" ] && { cat "$work/status"; return 0; }
    sleep 0.1
  done
  fail "the installer did not end"
}
keys() { tmux -S "$sock" send-keys -t 0 "$@"; }

# Each question in turn, its default taken with Enter, up to the end.
take_defaults() {
  for q in "4 Enter the path for TOVIK" "5 Name entered to access Change Text" \
           "6 Name entered to access Change Property" "15 and add it to your AUTOEXEC.BAT" \
           "16 Where is AUTOEXEC.BAT located" "18 Should I modify your ACAD.LSP" \
           "19 Where is ACAD.LSP located" "done"; do
    keys Enter
    [ "$q" = done ] && break
    wait_text "$((${q%% *} + 1))" 4 "${q#* }"
  done
}

mono=
[ "$what" = no-color ] && mono="NO_COLOR=1 "
tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/disk" \
  "${mono}wine '$work/$run_as' --drive 'C=$winc'; echo \$? >'$work/status'; sleep 600"

drive_q="Enter the drive letter you wish to install TOVIK to <C> ? "
wait_text 4 4 "$drive_q"
if [ "$what" = no-color ]; then
  # Grey on black, the answer field and the title bar in reverse video.
  wait_attr 4 62 70
  [ "$(attr 1 1)" = 70 ] || fail "title not in reverse"
  for c in $(seq 4 61); do [ "$(attr 4 "$c")" = 07 ] || fail "question cell $c not grey on black"; done
  [ "$(attr 25 1)" = 07 ] || fail "status row not grey on black"
  keys C-c
  [ "$(wait_status)" = 130 ] || fail "status not 130"
  echo "ok: $what"
  exit 0
fi
# The answer field is drawn last: the whole question stands once it is.
wait_attr 4 62 4e
[ "$(attr 1 1)" = 47 ] || fail "title not grey on red"
for c in $(seq 4 61); do [ "$(attr 4 "$c")" = 17 ] || fail "question cell $c not white on blue"; done
[ "$(attr 4 62)" = 4e ] || fail "answer field not yellow on red"

case $what in
road)
  take_defaults
  wait_text 23 4 "Installation complete, press any key to return to system."
  keys x
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  for f in TOVSET.EXE _TOVIK.LSP TOVIK.DCL TOVIK.DOC TOVIK.HLP TOVIK.HLX TK.INI CT.INI \
           RUV_LOGO.SLD LISTING.TXT CATALOG.TXT TOVIK.LSP; do
    [ -f "$work/C/RUVCAD/$f" ] || fail "no $f"
  done
  cmp -s "$exe" "$work/C/RUVCAD/TOVSET.EXE" || fail "TOVSET.EXE not copied whole"
  grep -q $'^SET RUVCAD=C:\\\\RUVCAD\r$' "$work/C/AUTOEXEC.BAT" || fail "AUTOEXEC.BAT without its line"
  # The same keys to the POSIX build, when there is one to compare with:
  # the two drives C: must be the same, byte for byte.
  if [ -n "${TOVSET_POSIX_BIN:-}" ]; then
    host=posix sock="$work/tmux-posix"
    mkdir -p "$work/posix/disk" "$work/posix/C"
    cp -R "$demo/disk/." "$work/posix/disk"
    cp -R "$demo/C/." "$work/posix/C"
    cp "$exe" "$work/posix/disk/TOVSET.EXE"
    tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/posix/disk" \
      "LC_ALL=C.UTF-8 '$TOVSET_POSIX_BIN' --drive 'C=$work/posix/C'; echo \$? >'$work/posix/status'; sleep 600"
    wait_text 4 4 "$drive_q"
    take_defaults
    wait_text 23 4 "Installation complete, press any key to return to system."
    keys x
    for _ in $(seq 600); do [ -s "$work/posix/status" ] && break; sleep 0.1; done
    [ "$(cat "$work/posix/status" 2>/dev/null)" = 0 ] || fail "the POSIX run's status not 0"
    diff -r "$work/posix/C" "$work/C" || fail "the two hosts installed different files"
    echo "the same files as the POSIX build installs"
  fi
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
