# shellcheck shell=bash
# Shared by the cross scripts: where the downloaded roots are kept, which
# Debian mirror they come from, and the stamp that says a root is complete.
# Sourced, not run.

cross_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Fixed, so a second run (and a second worktree) finds what the first one
# downloaded.
cross_cache=${VENTARO_CROSS_CACHE:-/var/cache/ventaro/cross}

# Making a root (mmdebstrap) and entering one (unshare, chroot) need root,
# like installing packages: a script run by someone else starts again
# under sudo. Call as: need_root "$0" "$@".
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    exec sudo --preserve-env=VENTARO_CROSS_CACHE,VENTARO_DEBIAN_MIRROR,JOBS bash "$@"
  fi
}

# The mirror this machine's apt already uses: CI machines may only reach
# that one. Bullseye lives under the same path as bookworm.
debian_mirror() {
  if [ -n "${VENTARO_DEBIAN_MIRROR:-}" ]; then
    echo "$VENTARO_DEBIAN_MIRROR"
    return
  fi
  local found
  found=$(grep -hoE '(URIs:[[:space:]]*|^deb[[:space:]]+)https?://[^[:space:]]*/debian/?([[:space:]]|$)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null |
    grep -oE 'https?://[^[:space:]]*' | head -n1 || true)
  echo "${found:-http://deb.debian.org/debian}"
}

# One maker of a root at a time: another build (another worktree) waits
# here until the root is made, then finds it current. Held until the
# calling script ends.
lock_root() {
  local root=$1
  mkdir -p "$(dirname "$root")"
  exec {root_lock}>"$root.lock"
  flock "$root_lock"
}

# A root is complete when its stamp holds the description it was made from
# (suite, architectures, package list); a different description makes it
# again from nothing.
root_is_current() {
  local root=$1 description=$2
  [ -d "$root" ] && [ -f "$root.stamp" ] && [ "$(cat "$root.stamp")" = "$description" ]
}

mark_root_current() {
  local root=$1 description=$2
  printf '%s\n' "$description" >"$root.stamp"
}

# The build folder of each architecture (the ABI report reads
# build-ARCH/libventaro.so).
cross_build_dir() { echo "build-$1"; }

# Runs a command for ARCH where its compiler lives: armhf inside the bullseye
# build root, arm64 here against its sysroot.
cross_run() {
  local arch=$1
  shift
  case $arch in
    armhf) bash "$cross_scripts/in-root.sh" "$("$cross_scripts/armhf-root.sh")" "$@" ;;
    arm64) "$@" ;;
    *) echo "cross: unknown ARCH '$arch' (armhf or arm64)" >&2; return 2 ;;
  esac
}
