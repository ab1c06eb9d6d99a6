# A clean Debian 12 to try an installation in, for the tests that need root. Sourced by
# tests/package_test.sh and tests/install_test.sh.

# new_machine DIR: DIR, emptied, becomes a Debian 12 with Debian's "important" set only: the base
# system of ../shared/fresh-machine.sh, which is made with mmdebstrap once when it is missing.
new_machine() {
  local machine=$1 base=${UNWRAP_BASE_TAR:-/tmp/fresh-machine/bookworm-important.tar} sources= f
  if [ ! -s "$base" ]; then
    echo "making the base system $base once (a few minutes)"
    mkdir -p "$(dirname "$base")"
    for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
      [ -s "$f" ] && { sources=$f; break; }
    done
    mmdebstrap --variant=important --format=tar bookworm "$base.$$" ${sources:+"$sources"} \
      >"$base.$$.log" 2>&1 || { tail -n 20 "$base.$$.log"; echo "could not make the base system"; return 1; }
    mv "$base.$$" "$base"
  fi
  rm -rf "$machine" && mkdir -p "$machine"
  tar -xf "$base" -C "$machine"
  cp /etc/resolv.conf "$machine/etc/resolv.conf" 2>/dev/null || true
}

# in_machine DIR SCRIPT: runs SCRIPT with bash, as root, in DIR, with /proc and /dev mounted.
in_machine() {
  # A private mount namespace keeps the mounts below from the rest of the system. In a chroot
  # "/" is no mount point and cannot be made private; there the mounts made stay in the new
  # namespace only when none of the present ones is shared.
  local propagation=private
  if ! unshare -m --propagation private true 2>/dev/null; then
    grep -q ' shared:' /proc/self/mountinfo 2>/dev/null || [ ! -r /proc/self/mountinfo ] ||
      propagation=unchanged
    [ $propagation = unchanged ] || { echo "no private mount namespace can be made here"; return 1; }
  fi
  unshare -m --propagation $propagation bash -c '
    machine=$1
    mount -t proc proc "$machine/proc"
    mount --rbind /dev "$machine/dev"
    exec chroot "$machine" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      bash -c "$2"
  ' bash "$1" "$2"
}
