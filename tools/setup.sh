#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (when missing),
# then configures build/, where whoever sources it builds what it needs.
# Sourced by run.sh and test.sh; tools/ci_faults.sh and tools/bench.sh source
# it with --packages-only, building in folders of their own.
set -euo pipefail

# Debian keeps mkfs.fat, sfdisk and fsck.exfat in /usr/sbin and /sbin, which
# an ordinary user's PATH leaves out.
export PATH=$PATH:/usr/local/sbin:/usr/sbin:/sbin

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev libegl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nasm qemu-system-x86 dosfstools mtools exfatprogs fdisk gdisk sleuthkit testdisk gddrescue
  # failing disks for the imaging tests
  libfuse3-dev fuse3
  e2fsprogs btrfs-progs xfsprogs cryptsetup-bin ntfs-3g
  xvfb xauth imagemagick python3
  # Arial and Verdana fall back on Noto Sans; Arabic and CJK texts need their own
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  desktop-file-utils appstream mandoc lintian dpkg-dev
  # disk images in container formats, and the tools that make them for the tests
  libewf-dev libvhdi-dev libqcow-dev libvmdk-dev qemu-utils ewf-tools
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      # A Debian installed with a root password has no sudo. su -l gives
      # root's own PATH.
      cat >&2 <<EOF
These Debian packages are missing: ${missing[*]}
Installing them needs root, and this machine has no sudo. Install them once
as root (su asks for root's password):

  su -l -c 'apt-get update; apt-get install --no-install-recommends ${missing[*]}'

Then run this command again.
EOF
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = --packages-only ] && return
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
