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
# The interactive runs start from an installation disk and a drive C: in
# folders whose names go beyond ASCII, as user names and localised
# Downloads folders make them; so do the unattended runs that compare
# with the POSIX build. TOVSET.EXE is the stripped file a disk carries;
# HOOKS.EXE the installer's test build, which the run held in its rewrite
# takes.
# The image run installs into and removes from a floppy image on both
# hosts and compares the images.
# Usage: wine_e2e.sh road|escape|ctrl-c|summary|no-color|given-back|unattended|image|
#                    beyond-ascii|ctrl-c-rewrite|long-paths|help|window TOVSET.EXE CONDUMP.EXE DEMO
#                    HOOKS.EXE
set -euo pipefail
# The colour checks need the colours; no-color asks for none itself.
unset NO_COLOR
what=$1 exe=$2 dump=$3 demo=$4 hooks=$5
# Wine turns the host's names, arguments and environment into Unicode by
# the locale's character set.
export LC_ALL=C.UTF-8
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
disk="$work/\u4e0b\u8f7d/disk" cdir="$work/Diskette\u00e9/C"
disk=$(printf "$disk") cdir=$(printf "$cdir")
mkdir -p "$disk" "$cdir"
cp -R "$demo/disk/." "$disk"
cp -R "$demo/C/." "$cdir"
cp "$exe" "$disk/TOVSET.EXE"
# The installer runs under a name of this test's own: condump finds its
# console by the program's name, and the other tests run theirs at the
# same time.
run_as="T$$.EXE"
if [ "$what" = ctrl-c-rewrite ]; then
  cp "$hooks" "$work/$run_as"
else
  cp "$exe" "$work/$run_as"
fi
# Z: is the host's root under Wine.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
winc=$(winpath "$cdir")
# The four folder names of the unattended runs.
names=("$(printf 'Diskette\u00e9')" "$(printf '\u0141\u00f3d\u017a')"
       "$(printf '\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438')" "$(printf '\u4e0b\u8f7d')")
ruv=$(printf 'RUV\u00e9')

# What the console and the terminal last showed go with the failure: an
# empty console read means the installer's console was never found.
fail() {
  echo "FAIL: $*"
  [ -f "$work/screen" ] && { echo "-- the console, as condump read it last:"; cat "$work/screen"; }
  [ -S "$sock" ] && { echo "-- the terminal:"; tmux -S "$sock" capture-pane -p -t 0 2>/dev/null || true; }
  exit 1
}

if [ "$what" = image ]; then
  # The same installation and removal into the same disk image under both
  # hosts leave the same image, but for the dates and times its entries
  # got.
  [ -n "${TOVSET_POSIX_BIN:-}" ] || { echo "skipped: no POSIX build to compare with"; exit 77; }
  command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null ||
    { echo "skipped: no dosfstools or mtools (scripts/deps test installs them)"; exit 77; }
  mkfs.fat -F 12 -C "$work/c.img" 1440 >/dev/null
  mcopy -i "$work/c.img" "$demo/C/AUTOEXEC.BAT" ::/
  mmd -i "$work/c.img" ::/ACADR13 ::/ACADR13/COMMON ::/ACADR13/COMMON/SUPPORT
  mcopy -i "$work/c.img" "$demo/C/ACADR13/COMMON/SUPPORT/ACAD.LSP" ::/ACADR13/COMMON/SUPPORT/
  for h in windows posix; do
    mkdir -p "$work/$h/disk"
    cp -R "$demo/disk/." "$work/$h/disk"
    # the start of the installer: all of it would not leave room on a floppy
    head -c 200000 "$exe" >"$work/$h/disk/TOVSET.EXE"
    cp "$work/c.img" "$work/$h/c.img"
  done
  for step in install uninstall; do
    flag=()
    [ "$step" = uninstall ] && flag=(--uninstall)
    (cd "$work/windows/disk" &&
     wine "$exe" "${flag[@]}" --drive "C=$(winpath "$work/windows/c.img")" --set drive=C \
       </dev/null >"$work/windows.out" 2>"$work/windows.err") ||
      { cat "$work/windows.out" "$work/windows.err"; fail "the $step under Wine failed"; }
    (cd "$work/posix/disk" &&
     "$TOVSET_POSIX_BIN" "${flag[@]}" --drive "C=$work/posix/c.img" --set drive=C \
       </dev/null >"$work/posix.out" 2>"$work/posix.err") ||
      { cat "$work/posix.out" "$work/posix.err"; fail "the POSIX $step failed"; }
    python3 "$(dirname "$0")/fat_same.py" "$work/posix/c.img" "$work/windows/c.img" ||
      fail "the two hosts left different images after the $step"
    fsck.fat -n "$work/windows/c.img" >"$work/fsck.out" || { cat "$work/fsck.out"; fail "fsck.fat after the $step"; }
    [ "$step" = uninstall ] || mdir -i "$work/windows/c.img" ::/RUVCAD/TOVIK.LSP >/dev/null ||
      fail "nothing installed into the image"
  done
  echo "ok: image, the same image as the POSIX build's after the installation and the removal"
  exit 0
fi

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

if [ "$what" = help ]; then
  # /? and -? are --help on Windows, and the help is the Windows one.
  for a in /? -? --help; do
    wine "$exe" "$a" </dev/null >"$work/help" 2>"$work/help.err" || fail "$a: status not 0"
    [ ! -s "$work/help.err" ] || fail "$a: $(cat "$work/help.err")"
    grep -q '^Usage: tovset ' "$work/help" || fail "$a: no usage"
    grep -q 'Ctrl-Break' "$work/help" || fail "$a: not the Windows help"
    ! grep -q 'man tovset\|SIGTERM\|SIGHUP\|does not start' "$work/help" || fail "$a: POSIX text"
    # every exit status, in 24 rows of a console's 80 columns (CR LF or not),
    # the manual beside it named last
    for st in 0 1 2 3 4 130; do
      grep -q "^\(Exit status\)\? *$st  " "$work/help" || fail "$a: no exit status $st"
    done
    [ "$(wc -l <"$work/help")" -le 24 ] || fail "$a: more than 24 rows"
    [ "$(tr -d '\r' <"$work/help" | awk 'length($0) > 79' | wc -l)" = 0 ] || fail "$a: a row over 79 columns"
    tr -d '\r' <"$work/help" | tail -1 | grep -q 'tovset\.txt' || fail "$a: the last row does not name tovset.txt"
  done
  echo "ok: help"
  exit 0
fi

# Answers for an install into \RUVé, both edits, on drive C:.
answers_in() {
  printf 'directory = \\%s\nautoexec = yes\nacadlsp = yes\n' "$ruv" >"$1"
}

if [ "$what" = beyond-ascii ]; then
  [ -n "${TOVSET_POSIX_BIN:-}" ] || { echo "skipped: no POSIX build to compare with"; exit 77; }
  # From each folder: the disk, drive C: and the answers file in it; the
  # same files and lines as the POSIX build's from the same folders.
  i=0
  for n in "${names[@]}"; do
    for h in windows posix; do
      mkdir -p "$work/$h/$n/disk" "$work/$h/$n/C"
      cp -R "$demo/disk/." "$work/$h/$n/disk"
      cp -R "$demo/C/." "$work/$h/$n/C"
      cp "$exe" "$work/$h/$n/disk/TOVSET.EXE"
      answers_in "$work/$h/$n/answers"
    done
    # drive C: by --drive, TOVSET_DRIVE_C and a DOSBox configuration's
    # relative mount, in turn; the configuration runs AUTOEXEC.BAT, as
    # the run must see on either host, so that nothing is asked of it
    wc=$(winpath "$work/windows/$n/C")
    printf '[autoexec]\r\nmount c C\r\ncall C:\\AUTOEXEC.BAT\r\n' >"$work/windows/$n/dosbox.conf"
    pc="$work/posix/$n/C"
    case $((i % 3)) in
    0) how=(--drive "C=$wc") env=() phow=(--drive "C=$pc") penv=() ;;
    1) how=() env=(TOVSET_DRIVE_C="$wc") phow=() penv=(TOVSET_DRIVE_C="$pc") ;;
    2) how=(--dosbox "$(winpath "$work/windows/$n/dosbox.conf")") env=()
       phow=(--dosbox "$work/posix/$n/dosbox.conf") penv=() ;;
    esac
    (cd "$work/windows/$n/disk" &&
     env "${env[@]}" wine "$exe" "${how[@]}" --answers "$(winpath "$work/windows/$n/answers")" \
       </dev/null >"$work/windows.out" 2>"$work/windows.err") ||
      { cat "$work/windows.err"; fail "$n: the run under Wine failed"; }
    cp "$work/windows/$n/dosbox.conf" "$work/posix/$n/dosbox.conf"
    (cd "$work/posix/$n/disk" &&
     env "${penv[@]}" "$TOVSET_POSIX_BIN" "${phow[@]}" --answers "$work/posix/$n/answers" \
       </dev/null >"$work/posix.out" 2>"$work/posix.err") || { cat "$work/posix.err"; fail "$n: the POSIX run failed"; }
    [ -f "$work/windows/$n/C/$(printf 'RUV\u00c9')/TOVIK.LSP" ] || fail "$n: nothing installed in C:\\$ruv"
    tr -d '\r' <"$work/windows.out" | diff "$work/posix.out" - || fail "$n: the two hosts reported differently"
    [ ! -s "$work/windows.err" ] || { cat "$work/windows.err"; fail "$n: errors under Wine"; }
    i=$((i + 1))
  done
  diff -r "$work/posix" "$work/windows" || fail "the two hosts left different files"
  echo "ok: beyond-ascii, from ${names[*]}"
  exit 0
fi

if [ "$what" = long-paths ]; then
  # Drive C: and the install directory nested past 260 characters, which
  # the system takes only in the long path form.
  deep="$work/long"
  while [ ${#deep} -lt 300 ]; do deep="$deep/a-rather-long-folder-name-for-the-path"; done
  mkdir -p "$deep/C" "$work/ldisk"
  cp -R "$demo/C/." "$deep/C"
  cp -R "$demo/disk/." "$work/ldisk"
  cp "$exe" "$work/ldisk/TOVSET.EXE"
  printf 'directory = \\TOVIKDIR\\SUBDIR01\\SUBDIR02\\SUBDIR03\nautoexec = yes\nacadlsp = yes\n' >"$work/long.ans"
  (cd "$work/ldisk" && wine "$exe" --drive "C=$(winpath "$deep/C")" --answers "$(winpath "$work/long.ans")" \
     </dev/null >"$work/long.out" 2>"$work/long.err") || { cat "$work/long.out" "$work/long.err"; fail "the run failed"; }
  in="$deep/C/TOVIKDIR/SUBDIR01/SUBDIR02/SUBDIR03"
  [ ${#in} -gt 300 ] || fail "not deep enough"
  for f in TOVSET.EXE _TOVIK.LSP TOVIK.DCL TOVIK.DOC TOVIK.HLP TOVIK.HLX TK.INI CT.INI \
           RUV_LOGO.SLD LISTING.TXT CATALOG.TXT TOVIK.LSP; do
    [ -f "$in/$f" ] || fail "no $f"
  done
  grep -q $'^SET RUVCAD=C:\\\\TOVIKDIR\\\\SUBDIR01\\\\SUBDIR02\\\\SUBDIR03\r$' "$deep/C/AUTOEXEC.BAT" ||
    fail "AUTOEXEC.BAT without its line"
  echo "ok: long-paths, ${#in} characters"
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
# The console's text as the terminal shows it (after the run, what it
# wrote on the console).
# The console hands what a run wrote to the terminal after the run ends:
# wait for the text given, for as long as wait_text would.
pane() {
  for _ in $(seq 600); do
    # rows of 80 with their spaces, one after the other: a text that ran
    # over a row's end reads whole
    tmux -S "$sock" capture-pane -p -J -t 0 | tr -d '\n' >"$work/pane"
    grep -qF "$1" "$work/pane" && return 0
    sleep 0.1
  done
  cat "$work/pane"
  fail "the console never showed \"$1\""
}
# Run alone in its console (tmux gives Wine's console no other process),
# as from a double click in Explorer, every end asks for a key once all
# else is written, and the window (here, the run) stays until one comes;
# the status is the run's own whatever the key.
close_window() {
  pane "Press any key to close this window."
  [ ! -s "$work/status" ] || fail "the run ended without waiting for a key"
  keys "${1:-q}"
}

if [ "$what" = window ]; then
  # A refused option ends alone too, its message standing above the
  # question.
  tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$disk" \
    "wine '$work/$run_as' --no-such-option; echo \$? >'$work/status'; sleep 600"
  close_window
  [ "$(wait_status)" = 2 ] || fail "status not 2"
  grep -qF "unrecognized option '--no-such-option'" "$work/pane" || fail "the refusal not shown"
  # From cmd, which has the console too and keeps it open after the run,
  # and alone but with standard output on a file: neither waits.
  i=0
  for how in "wine cmd /c '$(winpath "$work/$run_as")' --no-such-option" \
             "wine '$work/$run_as' --no-such-option >'$work/out'"; do
    i=$((i + 1))
    rm -f "$work/status"
    tmux -S "$work/tmux$i" -f /dev/null new-session -d -x 80 -y 25 -c "$disk" \
      "$how; echo \$? >'$work/status'; sleep 600"
    [ "$(wait_status)" = 2 ] || fail "$how: status not 2"
    sock="$work/tmux$i" pane "unrecognized option '--no-such-option'"
    ! grep -qF "Press any key to close this window." "$work/pane" || fail "$how: waited for a key"
  done
  echo "ok: window"
  exit 0
fi

if [ "$what" = ctrl-c-rewrite ]; then
  # An unattended run in a console, held once AUTOEXEC.BAT is emptied for
  # its rewrite; Ctrl-C then reaches the console's handler, which must
  # let the rewrite end whole, and the run ends at the next safe point
  # with 130, ACAD.LSP not touched.
  answers_in "$work/cc.ans"
  cp "$cdir/AUTOEXEC.BAT" "$work/autoexec.before"
  cp "$cdir/ACADR13/COMMON/SUPPORT/ACAD.LSP" "$work/acad.before"
  tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$disk" \
    "TOVSET_HOLD_EDIT='$(winpath "$work/held")' wine '$work/$run_as' --drive 'C=$winc' \
       --answers '$(winpath "$work/cc.ans")' 2>'$work/cc.err'; echo \$? >'$work/status'; sleep 600"
  for _ in $(seq 600); do [ -e "$work/held" ] && break; sleep 0.1; done
  [ -e "$work/held" ] || fail "the run never reached the rewrite"
  [ ! -s "$cdir/AUTOEXEC.BAT" ] || fail "AUTOEXEC.BAT not emptied at the hold"
  keys C-c
  close_window
  [ "$(wait_status)" = 130 ] || fail "status not 130"
  # (the line in code page 437, as the file is DOS text)
  { printf 'SET RUVCAD=C:\\RUV\x82\r\n'; cat "$work/autoexec.before"; } | cmp - "$cdir/AUTOEXEC.BAT" ||
    fail "AUTOEXEC.BAT not whole"
  cmp -s "$work/acad.before" "$cdir/ACADR13/COMMON/SUPPORT/ACAD.LSP" || fail "ACAD.LSP changed after the break"
  [ ! -e "$disk/TOVIK.TMP" ] || fail "the work file left"
  echo "ok: ctrl-c-rewrite"
  exit 0
fi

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
tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$disk" \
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
  close_window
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
  close_window
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  for f in TOVSET.EXE _TOVIK.LSP TOVIK.DCL TOVIK.DOC TOVIK.HLP TOVIK.HLX TK.INI CT.INI \
           RUV_LOGO.SLD LISTING.TXT CATALOG.TXT TOVIK.LSP; do
    [ -f "$cdir/RUVCAD/$f" ] || fail "no $f"
  done
  cmp -s "$exe" "$cdir/RUVCAD/TOVSET.EXE" || fail "TOVSET.EXE not copied whole"
  grep -q $'^SET RUVCAD=C:\\\\RUVCAD\r$' "$cdir/AUTOEXEC.BAT" || fail "AUTOEXEC.BAT without its line"
  # The same keys to the POSIX build, when there is one to compare with:
  # the two drives C: must be the same, byte for byte.
  if [ -n "${TOVSET_POSIX_BIN:-}" ]; then
    host=posix sock="$work/tmux-posix"
    pdisk="$work/posix/${disk#"$work/"}" pc="$work/posix/${cdir#"$work/"}"
    mkdir -p "$pdisk" "$pc"
    cp -R "$demo/disk/." "$pdisk"
    cp -R "$demo/C/." "$pc"
    cp "$exe" "$pdisk/TOVSET.EXE"
    tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$pdisk" \
      "LC_ALL=C.UTF-8 '$TOVSET_POSIX_BIN' --drive 'C=$pc'; echo \$? >'$work/posix/status'; sleep 600"
    wait_text 4 4 "$drive_q"
    take_defaults
    wait_text 23 4 "Installation complete, press any key to return to system."
    keys x
    for _ in $(seq 600); do [ -s "$work/posix/status" ] && break; sleep 0.1; done
    [ "$(cat "$work/posix/status" 2>/dev/null)" = 0 ] || fail "the POSIX run's status not 0"
    diff -r "$pc" "$cdir" || fail "the two hosts installed different files"
    echo "the same files as the POSIX build installs"
  fi
  ;;
escape)
  keys Escape
  wait_text 5 4 "TOVIK Installation cancelled, type TOVSET to restart."
  [ "$(attr 5 4)" = 4e ] || fail "cancel message not yellow on red"
  [ "$(attr 1 1)" = 07 ] || fail "the screen not black"
  keys x
  # Ctrl-C there is a key like any other: the run's status stays.
  close_window C-c
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  [ ! -e "$cdir/RUVCAD" ] || fail "something installed"
  ;;
ctrl-c)
  # through the console's control handler, as the break on the POSIX host,
  # and then the summary, as after every end
  keys C-c
  close_window
  [ "$(wait_status)" = 130 ] || fail "status not 130"
  [ ! -e "$cdir/RUVCAD" ] || fail "something installed"
  pane "TOVSET was stopped before the installation was complete."
  ;;
summary)
  # An install into \RUVé, typed; the summary read back from the console
  # in the right characters.
  keys Enter
  wait_text 5 4 "Enter the path for TOVIK"
  keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace
  keys -l "\\$ruv"
  for q in "6 Name entered to access Change Text" "7 Name entered to access Change Property" \
           "16 and add it to your AUTOEXEC.BAT" "17 Where is AUTOEXEC.BAT located" \
           "19 Should I modify your ACAD.LSP" "20 Where is ACAD.LSP located" "done"; do
    keys Enter
    [ "$q" = done ] && break
    wait_text "${q%% *}" 4 "${q#* }"
  done
  wait_text 23 4 "Installation complete, press any key to return to system."
  keys x
  close_window
  [ "$(wait_status)" = 0 ] || fail "status not 0"
  [ -f "$cdir/$(printf 'RUV\u00c9')/TOVIK.LSP" ] || fail "nothing installed in C:\\$ruv"
  pane "Made the directory C:\\$ruv ("
  grep -qF "SET RUVCAD=C:\\$ruv" "$work/pane" || fail "the summary without the SET line"
  ! grep -q $'\u00c3' "$work/pane" || fail "mojibake in the summary"
  ;;
esac
echo "ok: $what"
