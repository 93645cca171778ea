#!/usr/bin/env bash
# The README's screenshot tour: the program's window, under Xvfb, walked
# through home, the volume page, a FAT scan with a picture previewed, the
# drive page, the partition search on the disk without a partition table, its
# copy into an image, and a deep scan,
# over the demo disks. Writes one 8-bit palette PNG per stop into
# FOLDER/LANGUAGE/ (English when no language is named).
#
#   tools/screenshots.sh [FOLDER [LANGUAGE...]]
#
# Needs build/ (tools/setup.sh), xvfb-run and ImageMagick.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
out=$(realpath -m "${1:-$build/screenshots}")
shift $(($# > 0 ? 1 : 0))
languages=("$@")
((${#languages[@]})) || languages=(English)

ninja -C "$build" zorvane_tour demo_images >/dev/null
export ZORVANE_DISKS=$build/demo/lost-partitions.img:$build/demo/recovery-volumes.img
# Preview copies and settings of the tour stay out of the user's folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch XDG_CONFIG_HOME=$scratch XDG_RUNTIME_DIR=$scratch

for language in "${languages[@]}"; do
  mkdir -p "$out/$language"
  (cd "$build/tools/screenshots" &&
     xvfb-run -a -s "-screen 0 1024x768x24" ./zorvane_tour "$language" "$out/$language")
  for png in "$out/$language"/*.png; do
    convert "$png" +dither -colors 256 "PNG8:$png"
  done
  echo "$out/$language"
done
