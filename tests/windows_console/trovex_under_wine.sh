#!/bin/sh
# trovex of the Windows build under Wine, from its menu in tmux: T shrinks
# GAMES (the archive made, the files erased, the script gone), O restores
# it byte for byte, E ends trovex with status 0.
#
# Usage: trovex_under_wine.sh TROVEX_EXE
# Exit status: 0 passed, 1 failed, 77 skipped (what is missing is named).
set -u
here=$(cd "$(dirname "$0")" && pwd)
trovex=${1:?usage: trovex_under_wine.sh TROVEX_EXE}
. "$here/tmux_under_wine.sh"

mkdir -p "$work/W/GAMES/CHESS/SAVES" "$work/W/GAMES/EMPTY"
printf 'read me\r\n' >"$work/W/GAMES/README.TXT"
head -c 100000 /dev/urandom >"$work/W/GAMES/CHESS/OPENINGS.BIN"
printf 'e2e4\r\n' >"$work/W/GAMES/CHESS/SAVES/GAME 1.SAV"
(cd "$work/W/GAMES" && find . -type f | sort | xargs -d '\n' md5sum) >"$work/before"
games="$work/W/GAMES"
menu='screen | grep -q "ZIP a designated Sub-directory"'

# COMSPEC is Wine's cmd.exe, as Windows' own is there; the programs' directory
# comes first on its PATH, as an installation puts it.
programs="Z:$(dirname "$trovex" | tr / '\\')"
tmux -L "$socket" -f /dev/null new-session -d -s probe -x 80 -y 25 \
  "cd '$work/W' && WINEPATH='$programs' '$wine_run' '$trovex'; echo \$? >'$work/status'; sleep 600"
await "$menu" "the menu is not shown"

tmux -L "$socket" send-keys -t probe t
await 'screen | grep -q "Which Sub-Directory do you wish to ZIP?"' "T did not ask for the subdirectory"
tmux -L "$socket" send-keys -t probe games Enter
await '[ -f "$games/GAMES.drs" ] && [ ! -e "$work/W/SUBDEL.BAT" ] && eval "$menu"' "the shrink did not end at the menu"
left=$(find "$games" -type f | wc -l)
[ "$left" -eq 1 ] || fail "the shrink left $left files, not the archive alone"
[ -d "$games/CHESS/SAVES" ] && [ -d "$games/EMPTY" ] || fail "the shrink took directories"
await 'screen | grep -q "GAMES: 3 files"' "no result line of the shrink"

tmux -L "$socket" send-keys -t probe o
await 'screen | grep -q "Which Sub-Directory do you wish to UNZIP?"' "O did not ask for the subdirectory"
tmux -L "$socket" send-keys -t probe GAMES Enter
await '[ -f "$games/CHESS/SAVES/GAME 1.SAV" ] && eval "$menu"' "the restore did not end at the menu"
(cd "$games" && find . -type f ! -name GAMES.drs | sort | xargs -d '\n' md5sum) >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the restored tree differs: $(diff "$work/before" "$work/after")"

tmux -L "$socket" send-keys -t probe e
await '[ -s "$work/status" ]' "trovex did not end at E"
[ "$(cat "$work/status")" = 0 ] || fail "trovex's exit status: $(cat "$work/status")"
echo passed
