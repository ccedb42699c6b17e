#!/bin/sh
# The viewer of the Windows build under Wine: list shows a text file on the
# console in tmux, with its bar of keys, moves down a page at PgDn, and ends
# at q with status 0, the screen of before back.
#
# Usage: list_under_wine.sh LIST_EXE
# Exit status: 0 passed, 1 failed, 77 skipped (what is missing is named).
set -u
here=$(cd "$(dirname "$0")" && pwd)
list=${1:?usage: list_under_wine.sh LIST_EXE}
. "$here/tmux_under_wine.sh"

# A file of 60 numbered lines, with Windows line ends (shown as nothing:
# the first line is checked to its end) and a name with a space, as the
# viewer gets it from the interpreter.
i=1
while [ "$i" -le 60 ]; do
  printf 'text line %d\r\n' "$i"
  i=$((i + 1))
done >"$work/read me.txt"
file="Z:$(echo "$work/read me.txt" | tr / '\\')"

tmux -L "$socket" -f /dev/null new-session -d -s probe -x 80 -y 25 \
  "'$wine_run' '$list' '$file'; echo \$? >'$work/status'; sleep 600"
await 'screen | grep -q "^text line 1 *$"' "the file's first line is not shown"
await 'screen | grep -q "q Esc: leave"' "no bar of keys"

tmux -L "$socket" send-keys -t probe PgDn
await '! screen | grep -q "^text line 1 *$"' "PgDn did not move the text"
await 'screen | grep -q "^text line 30 *$"' "line 30 is not shown after PgDn"

tmux -L "$socket" send-keys -t probe q
await '[ -s "$work/status" ]' "list did not end at q"
[ "$(cat "$work/status")" = 0 ] || fail "list's exit status: $(cat "$work/status")"
screen | grep -q "text line" && fail "the viewer's picture stayed on the screen"
echo passed
