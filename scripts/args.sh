# shellcheck shell=bash
# Sourced by the scripts to read their arguments. A script sets `usage` to its
# usage line first; -h or --help then prints that line and the script's
# opening comment, and an argument the script does not take is refused with
# the usage line on standard error and exit status 2.

# The usage line and the comment block after the shebang.
show_help() {
  echo "Usage: ${usage:?}"
  sed -n '2,${/^#/!q;s/^# \{0,1\}//;p}' "$0"
}

refuse() {
  echo "Usage: ${usage:?} (--help tells more)" >&2
  exit 2
}

# For a script that takes no argument but -h or --help.
no_arguments() {
  case "$#:${1:-}" in
    0:) ;;
    1:-h | 1:--help) show_help; exit 0 ;;
    *) refuse ;;
  esac
}
