# Sourced: where the cross-built libraries and the template Wine prefix live,
# and the lock that lets several checkouts share them.
DEPS_DIR=${DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/setupwizard-deps}
export DEPS_DIR

# lock_deps_dir [-s]: takes the cache folder's lock (exclusive; -s shared) on
# file descriptor 9, waiting for it. A setup run holds it alone from start to
# end, a copy of the template prefix holds it shared, so that no run builds
# into, removes or copies a folder that another is making. The lock goes
# with the descriptor: when the shell ends, or at `exec 9>&-`. A program
# that may outlive the holder (wineserver) is started with 9>&-, or it
# would hold the lock on.
lock_deps_dir() {
  mkdir -p "$DEPS_DIR"
  exec 9>>"$DEPS_DIR/.lock"
  if ! flock -n "$@" 9; then
    echo "[setup] waiting for another run that uses $DEPS_DIR" >&2
    flock "$@" 9
  fi
}

# copy_wine_template DEST: a fresh copy of the template Wine prefix in the
# folder DEST, made first when there is none (scripts/wine-template.sh).
copy_wine_template() {
  local template="$DEPS_DIR/wine-template" here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if [ ! -f "$template/.stamp" ]; then
    lock_deps_dir
    [ -f "$template/.stamp" ] || "$here/wine-template.sh" 9>&-
  fi
  lock_deps_dir -s
  cp -a "$template/." "$1/"
  exec 9>&-
}
