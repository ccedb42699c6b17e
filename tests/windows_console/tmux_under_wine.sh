# What the scripts that drive a program of the Windows build in tmux under
# Wine share, sourced by them: the skip without tmux or Wine, the work
# directory and the tmux server of the run (both gone at the end), the
# screen read back, the failure that shows it, and the wait for what Wine
# may be slow to show. A script that tells more on a failure defines its
# own fail after sourcing this.
wine_run=$(cd "$here/../../cmake" && pwd)/wine-run

skip() { echo "skipped: $1"; exit 77; }
for tool in wine tmux; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

work=$(mktemp -d)
socket="trovex-wine-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
screen() { tmux -L "$socket" capture-pane -p -t probe; }
fail() {
  echo "FAILED: $1"
  echo "--- the screen:"; screen 2>/dev/null
  exit 1
}

# Waits until the shell test "$1" holds, for as long as Wine may take to
# start on a loaded machine; the checks never depend on how fast it is.
await() {
  tries=0
  until eval "$1"; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || fail "$2"
    sleep 0.1
  done
}
