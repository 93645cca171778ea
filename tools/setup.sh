#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (when missing),
# then configures and builds into build/. Sourced by run.sh and test.sh;
# tools/ci_faults.sh sources it with --packages-only, building in folders of its own.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev libegl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nasm qemu-system-x86 dosfstools mtools exfatprogs fdisk sleuthkit testdisk gddrescue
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
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = --packages-only ] && return
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)"
