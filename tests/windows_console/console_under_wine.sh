#!/bin/sh
# The toolkit's Windows side under Wine: runs the probe of the Windows
# build in tmux sessions and checks what the console shows and which keys
# the program got: on a console too small, its status; with standard output
# in a file, plain lines there and keys read as lines; on the console's own
# buffer, an outside program's lines moved up out of a window's way; on
# 80 x 25 on the alternate screen, the window in yellow on blue with its
# frame, the keys sent by tmux, a command drawn inside its rectangle, a
# command on the console itself, a command in the window interrupted, and
# the screen of before back at the end with the probe's last words.
#
# Usage: console_under_wine.sh PROBE_EXE
# Exit status: 0 passed, 1 failed, 77 skipped (what is missing is named).
set -u
here=$(cd "$(dirname "$0")" && pwd)
probe=${1:?usage: console_under_wine.sh PROBE_EXE}
started=$(date +%s)
. "$here/tmux_under_wine.sh"

fail() {
  echo "FAILED: $1"
  echo "--- the screen:"; screen 2>/dev/null
  echo "--- the keys the probe got:"; cat "$work/keys.log" 2>/dev/null
  exit 1
}
keys_logged() { [ -f "$work/keys.log" ] && [ "$(wc -l <"$work/keys.log")" -ge "$1" ]; }

# Starts the probe in a new tmux session of the size given, with the rest
# as its arguments after the log; its exit status goes into $work/status.
log_path="Z:$(echo "$work/keys.log" | tr / '\\')"
start_probe() {
  columns=$1 rows=$2
  shift 2
  tmux -L "$socket" kill-session -t probe 2>/dev/null
  rm -f "$work/keys.log" "$work/status"
  tmux -L "$socket" -f /dev/null new-session -d -s probe -x "$columns" -y "$rows" \
    "'$wine_run' '$probe' '$log_path' $*; echo \$? >'$work/status'; sleep 600"
}

# A console too small: the program says so by its status and draws nothing.
start_probe 70 20
await '[ -s "$work/status" ]' "the probe did not end on a console too small"
[ "$(cat "$work/status")" = 3 ] || fail "the status on a console too small: $(cat "$work/status")"

# Standard output in a file: plain lines there, without a sequence or a
# picture, and the keys read as lines typed on the console, where the
# window waiting for one shows its text.
start_probe 80 25 "normal >'$work/plain.out'"
await 'screen | grep -q "Keys are named here"' "the waiting window's text is not on the console"
tmux -L "$socket" send-keys -t probe x Enter
await 'keys_logged 1' "the line typed did not arrive"
tmux -L "$socket" send-keys -t probe q Enter
await '[ -s "$work/status" ]' "the probe did not end in plain mode"
[ "$(cat "$work/status")" = 0 ] || fail "the status in plain mode: $(cat "$work/status")"
[ "$(tr -d '\r' <"$work/keys.log")" = "Char 120
Char 113" ] || fail "the keys in plain mode"
grep -q "$(printf '\033')" "$work/plain.out" && fail "an escape sequence in the plain lines"
[ "$(tr -d '\r' <"$work/plain.out" | sed -n '1p;$p')" = "Keys are named here; r runs a command, q ends.
probe ended" ] || fail "the plain lines: $(cat "$work/plain.out")"

# On the console's own screen buffer, where outside programs' output stays:
# a window opened below the cursor they left first moves their lines up out
# of its rows, and the lines stay above it.
start_probe 80 25 normal
await 'screen | grep -q "Console probe"' "the probe's window did not appear on the console's own buffer"
tmux -L "$socket" send-keys -t probe c
await 'screen | grep -q "After the command"' "no window after the lines on the console's own buffer"
[ "$(screen | sed -n '1p;12p;13p' | tr '\n' /)" = "line 9/line 20//" ] || fail "the lines are not moved up out of the window's rows"
case "$(screen | sed -n 14p)" in "         ╒═"*) ;; *) fail "the window after the lines is not in its place" ;; esac
tmux -L "$socket" send-keys -t probe q
tmux -L "$socket" send-keys -t probe q
await '[ -s "$work/status" ]' "the probe did not end on the console's own buffer"

# The picture on the console's alternate screen.
start_probe 80 25
await 'screen | grep -q "Console probe"' "the probe's window did not appear"

# The frame of code page 437 in its place, and its attribute 1E drawn as
# bright yellow on blue.
frame_top=$(screen | sed -n 5p)
frame_bottom=$(screen | sed -n 12p)
case "$frame_top" in "         ╒═"*"═ Console probe ═"*"═╕") ;; *) fail "the top of the frame: $frame_top" ;; esac
case "$frame_bottom" in "         ╘═"*"═╛") ;; *) fail "the bottom of the frame: $frame_bottom" ;; esac
[ "$(screen | sed -n 6,11p | grep -c '^         │.*│$')" -eq 6 ] || fail "the sides of the frame"
tmux -L "$socket" capture-pane -p -e -t probe | sed -n 5p | grep -q "$(printf '\033')\[93m$(printf '\033')\[44m╒" ||
  fail "the frame is not yellow on blue"

# Each key once the one before has arrived.
count=0
for key in Up F1 C-Right M-t Escape Enter a; do
  tmux -L "$socket" send-keys -t probe "$key"
  count=$((count + 1))
  await "keys_logged $count" "the key $key did not arrive"
done
expected="Up
F1
Ctrl+Right
Alt+Char 116
Escape
Enter
Char 97"
[ "$(tr -d '\r' <"$work/keys.log")" = "$expected" ] || fail "the keys the probe got"
await 'screen | grep -q "Last key: Char 97"' "the last key is not named in the window"

# A command's output inside its rectangle (columns 12 to 68 from row 18),
# in the rectangle's attribute 70.
tmux -L "$socket" send-keys -t probe r
await 'grep -q "command status" "$work/keys.log"' "the command did not end"
grep -q "command status 0" "$work/keys.log" || fail "the command's status: $(tail -1 "$work/keys.log")"
await '[ "$(screen | sed -n 18p)" = "           inside the window é═" ]' "the command's output is not in its rectangle"
tmux -L "$socket" capture-pane -p -e -t probe | sed -n 18p | grep -q "$(printf '\033')\[30m$(printf '\033')\[47minside" ||
  fail "the command's output is not black on grey"

# A command on the console itself, as an outside program runs full screen:
# it writes where the toolkit left the cursor (below the output of the
# command in the rectangle), on the picture's screen buffer, and the
# program takes the console back for the window that follows.
tmux -L "$socket" send-keys -t probe c
await '[ "$(grep -c "command status" "$work/keys.log")" -eq 2 ]' "the command on the console did not end"
grep -q "command status 0" "$work/keys.log" || fail "the status of the command on the console"
await '[ "$(screen | sed -n 19p)" = "           on the console" ]' "the command's output on the console"
await 'screen | grep -q "After the command"' "no window after the command on the console"
tmux -L "$socket" send-keys -t probe x
await 'tail -1 "$work/keys.log" | grep -q "Char 120"' "the key after the command on the console"

# Inside an interrupt scope (as the shrink runs the archiver) a keyboard
# interrupt stops the command in the window, every program of it, and the
# program goes on. Wine makes Ctrl+C a console event, as a Ctrl+Break is;
# it is sent once the command runs, since Wine loses an event that comes
# while the command's hidden console is being made.
tmux -L "$socket" send-keys -t probe i
await 'screen | sed -n 18p | grep -q "^           waiting"' "the command in the window did not begin"
tmux -L "$socket" send-keys -t probe C-c
await 'grep -q "^interrupted" "$work/keys.log"' "the command in the window was not interrupted"
grep -q "interrupted 1 by 2 status 130" "$work/keys.log" || fail "the interrupt: $(grep "^interrupted" "$work/keys.log")"

# The end: the screen of before comes back with the last words on it.
tmux -L "$socket" send-keys -t probe q
await '[ -s "$work/status" ]' "the probe did not end"
[ "$(cat "$work/status")" = 0 ] || fail "the probe's exit status $(cat "$work/status")"
await '[ "$(screen | sed -n 1p)" = "probe ended" ]' "the last words are not on the screen that came back"
screen | grep -q "Console probe" && fail "the probe's window stayed on the screen"

echo "passed in $(($(date +%s) - started)) s"
