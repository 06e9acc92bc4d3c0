#!/usr/bin/env bash
# Runs a command inside a build root (a chroot of this machine's own
# architecture), in the checkout bound at the same path as outside, so the
# build folder's paths hold on both sides. Everything is mounted in a mount
# namespace of its own and goes away with the command: /proc, /dev, a fresh
# /tmp, the checkout, and this machine's static qemu-arm for the tests.
#   in-root.sh ROOT COMMAND...
set -euo pipefail
root=$1
shift
tree=$(pwd)
mkdir -p "$root$tree" "$root/usr/local/bin"
touch "$root/usr/local/bin/qemu-arm-static"
exec unshare --mount --propagation private bash -euo pipefail -c '
  root=$1 tree=$2
  shift 2
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mount --bind "$tree" "$root$tree"
  mount --bind /usr/bin/qemu-arm-static "$root/usr/local/bin/qemu-arm-static"
  cd "$root$tree"
  exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin JOBS="${JOBS:-}" \
    bash -c "cd \"\$0\" && exec \"\$@\"" "$tree" "$@"
' in-root "$root" "$tree" "$@"
