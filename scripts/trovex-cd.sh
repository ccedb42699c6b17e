# Shell function trovexcd: runs trovex, then changes the shell into the
# directory trovex ended in (a program can't change its shell's directory
# itself). Load it into a POSIX shell with:  . scripts/trovex-cd.sh
trovexcd() {
  _trovexcd_file=$(mktemp "${TMPDIR:-/tmp}/trovex-lastdir-XXXXXX") || return 1
  TROVEX_LASTDIR=$_trovexcd_file command trovex "$@"
  _trovexcd_status=$?
  if [ -s "$_trovexcd_file" ]; then
    _trovexcd_dir=$(cat -- "$_trovexcd_file")
    if [ -d "$_trovexcd_dir" ]; then
      cd -- "$_trovexcd_dir" || _trovexcd_status=1
    fi
  fi
  rm -f -- "$_trovexcd_file"
  unset _trovexcd_file _trovexcd_dir
  return "$_trovexcd_status"
}
