#!/usr/bin/env bash
# Installs what building and testing need, on Debian 12, as root. Safe to run
# again: it installs only what is missing.
#
# Where the kernel cannot run 32-bit Linux programs (ia32 emulation off),
# Wine's 32-bit loader runs under qemu's user-mode emulator instead; Wine
# needs qemu 8 or later there (older ones ignore MAP_FIXED_NOREPLACE and
# Wine's start-up then crawls), which Debian 12 has in its backports.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

log() { printf 'setup: %s\n' "$*"; }

packages=(
  wine wine32:i386 wine64 g++-mingw-w64-i686 binutils-mingw-w64-i686
  cmake ninja-build googletest xvfb xauth clang llvm libclang-rt-14-dev python3 nsis
)

updated=0
apt_update() {
  if [ "$updated" = 0 ]; then apt-get update -q >/dev/null; updated=1; fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  log "adding the i386 architecture"
  dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing ${missing[*]}"
  apt_update
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

runs_32bit() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

if ! runs_32bit; then
  # The backports suite, from the same mirror that the system already uses.
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
    [ -n "$mirror" ] || { log "no Debian mirror configured"; exit 1; }
    log "adding bookworm-backports for qemu"
    echo "deb $mirror bookworm-backports main" > /etc/apt/sources.list.d/suite-backports.list
    updated=0
  fi
  qemu_major=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null | sed -E 's/^[0-9]+://; s/\..*//' || true)
  if [ -z "$qemu_major" ] || [ "$qemu_major" -lt 8 ]; then
    log "installing qemu user-mode emulation from backports"
    apt_update
    apt-get install -y -q --no-install-recommends -t bookworm-backports qemu-user-static >/dev/null
  fi
  qemu=$(command -v qemu-i386 || command -v qemu-i386-static)
  binfmt=/proc/sys/fs/binfmt_misc
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
  if [ -e "$binfmt/qemu-i386" ] && ! grep -qx "interpreter $qemu" "$binfmt/qemu-i386"; then
    echo -1 > "$binfmt/qemu-i386"
  fi
  if [ ! -e "$binfmt/qemu-i386" ]; then
    log "running 32-bit programs through $qemu"
    printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:FP" \
      > "$binfmt/register"
  fi
  runs_32bit || { log "32-bit programs still cannot run"; exit 1; }
fi
log "ready"
