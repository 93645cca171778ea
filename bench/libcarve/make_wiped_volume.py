#!/usr/bin/env python3
"""Builds a FAT32 volume image filled with real files, then wipes its file
system (boot sector, allocation tables, root directory) so only the contents
remain. Writes the paths of the files put in, one a line, to <image>.files,
last: an image with its list is complete.

File sets:
  mixed   the carving samples three times over, larger ImageMagick pictures
          and some files of the system;
  debian  about a thousand files of the installed Debian packages: icons and
          pictures, documentation (HTML, text, gzip changelogs), programs and
          libraries, jars and zips, PDF, fonts, sounds where present, and a
          tar made here of some of the HTML files.
Free space: "random" holds old random data (in the slack of every cluster
too), "zeros" is zeroed. Files are picked sorted and shuffled with a fixed
seed, so the same machine gives the same volume.

usage: make_wiped_volume.py <image> <size in MiB> <scratch folder>
                            [--files mixed|debian] [--free random|zeros]
"""
import argparse
import glob
import hashlib
import os
import random
import struct
import subprocess
import sys
import tarfile

parser = argparse.ArgumentParser()
parser.add_argument("image")
parser.add_argument("size_mb", type=int)
parser.add_argument("scratch")
parser.add_argument("--files", choices=["mixed", "debian"], default="mixed")
parser.add_argument("--free", choices=["random", "zeros"], default="random")
args = parser.parse_args()
image, size_mb, scratch = args.image, args.size_mb, os.path.abspath(args.scratch)
here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(scratch, exist_ok=True)
rng = random.Random(42)


def pick(patterns, count, most, least=513, among=None):
    """`count` regular files of `least` to `most` bytes that the glob
    patterns name (and `among` holds, when given), sorted then shuffled."""
    if isinstance(patterns, str):
        patterns = [patterns]
    found = {p for pattern in patterns for p in glob.glob(pattern, recursive=True)
             if (among is None or p in among) and os.path.isfile(p) and not os.path.islink(p)
             and least <= os.path.getsize(p) <= most}
    found = sorted(found)
    rng.shuffle(found)
    return found[:count]


def mixed_files():
    files = []
    # The one-of-each samples, three times over with different contents.
    samples_script = os.path.join(here, "..", "..", "tests", "libcarve", "make_samples.py")
    for seed in (1, 2, 3):
        folder = os.path.join(scratch, "samples%d" % seed)
        subprocess.run([sys.executable, samples_script, folder, str(seed)], check=True)
        for line in open(os.path.join(folder, "manifest.txt")):
            files.append(os.path.join(folder, line.split()[0]))
    # Larger pictures and documents from the real tools.
    pictures = os.path.join(scratch, "pictures")
    os.makedirs(pictures, exist_ok=True)
    for i in range(48):
        ext = ["jpg", "png", "tif", "bmp", "gif", "psd", "jpg", "jpg"][i % 8]
        w, h = rng.randint(200, 1200), rng.randint(150, 900)
        path = os.path.join(pictures, "p%02d.%s" % (i, ext))
        if subprocess.run(["/usr/bin/convert", "-seed", str(i), "-size", "%dx%d" % (w, h), "plasma:", path],
                          stderr=subprocess.DEVNULL).returncode == 0 and os.path.getsize(path) > 0:
            files.append(path)
    # Real files of the system: compressed docs, icons, programs, XML, HTML.
    files += pick("/usr/share/doc/**/*.gz", 100, 1 << 20)
    files += pick("/usr/share/icons/**/*.png", 60, 1 << 20)
    files += pick("/usr/share/icons/**/*.svg", 20, 1 << 20)
    files += pick("/usr/share/mime/packages/*.xml", 3, 4 << 20)
    files += pick("/usr/share/doc/**/*.html", 20, 1 << 20)
    files += pick("/usr/bin/*", 40, 4 << 20)
    files += pick("/usr/lib/x86_64-linux-gnu/*.so*", 20, 8 << 20)
    files += pick("/usr/lib/python3*/**/*.zip", 3, 8 << 20)
    return files


def is_elf(path):
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def packaged_files():
    """Every path the installed packages put on the machine."""
    paths = set()
    for listing in glob.glob("/var/lib/dpkg/info/*.list"):
        with open(listing) as f:
            paths.update(line.rstrip("\n") for line in f)
    return paths


def debian_files():
    mib = 1 << 20
    ours = packaged_files()
    doc = "/usr/share/doc/**/"
    lib = "/usr/lib/x86_64-linux-gnu/**/*.so*"

    def some(patterns, count, most, least=513):
        return pick(patterns, count, most, least, ours)

    files = []
    files += some("/usr/share/icons/**/*.png", 330, mib)
    files += some("/usr/share/icons/**/*.svg", 60, mib)
    files += some("/usr/share/pixmaps/*", 20, mib)
    files += some([doc + "*." + e for e in ("png", "jpg", "jpeg", "gif", "bmp", "ico")], 40, 4 * mib)
    html = some(doc + "*.html", 110, mib)
    files += html
    files += [p for p in some([doc + "README*", doc + "copyright", doc + "*.txt"], 60, mib)
              if not p.endswith(".gz")]
    files += some(doc + "changelog*.gz", 200, 4 * mib)
    files += some(doc + "*.pdf", 10, 64 * mib)
    # Programs and libraries, most of the volume's bytes: a few large ones
    # among many small.
    files += [p for p in some("/usr/bin/*", 150, mib) if is_elf(p)][:120]
    files += [p for p in some("/usr/bin/*", 30, 64 * mib, mib) if is_elf(p)]
    files += [p for p in some(lib, 120, mib) if is_elf(p)][:100]
    files += [p for p in some(lib, 45, 128 * mib, mib) if is_elf(p)]
    files += some(["/usr/share/java/*.jar", "/usr/lib/python3*/**/*.zip"], 40, 64 * mib)
    files += some(["/usr/share/fonts/**/*.ttf", "/usr/share/fonts/**/*.otf"], 40, 64 * mib)
    files += some(["/usr/share/sounds/**/*." + e for e in ("wav", "ogg", "oga", "au")], 20, 64 * mib)
    # A tar of documentation put in too: not carved itself, its members may be.
    tar = os.path.join(scratch, "docs.tar")
    with tarfile.open(tar, "w", format=tarfile.USTAR_FORMAT) as t:
        for path in sorted(p for p in html if os.path.getsize(p) <= 256 << 10)[:12]:
            info = t.gettarinfo(path, arcname=path.lstrip("/"))
            info.mtime, info.uid, info.gid, info.uname, info.gname = 0, 0, 0, "", ""
            with open(path, "rb") as f:
                t.addfile(info, f)
    files.append(tar)
    return files


def distinct(files):
    """One path per content: copies of one file could not be told apart."""
    seen, out = set(), []
    for path in files:
        digest = hashlib.sha1(open(path, "rb").read()).digest()
        if digest not in seen:
            seen.add(digest)
            out.append(path)
    return out


def fitting(files, room):
    """The files, in order, while they fill at most `room` bytes."""
    out, used = [], 0
    for path in files:
        size = os.path.getsize(path)
        if used + size <= room:
            out.append(path)
            used += size
    return out


files = distinct(mixed_files() if args.files == "mixed" else debian_files())
if args.files == "debian":
    rng.shuffle(files)  # the types mixed along the volume
    files = fitting(files, size_mb * (1 << 20) * 3 // 4)

# mkfs.fat lives in /sbin and /usr/sbin, off an ordinary user's PATH.
os.environ["PATH"] += ":/usr/local/sbin:/usr/sbin:/sbin"
subprocess.run(["mkfs.fat", "-F", "32", "-C", image, str(size_mb * 1024)], check=True,
               stdout=subprocess.DEVNULL)
if args.free == "random":
    with open(image, "r+b") as f:
        boot = f.read(512)
        data_start = (struct.unpack_from("<H", boot, 14)[0] + boot[16] * struct.unpack_from("<I", boot, 36)[0]) * 512
        f.seek(data_start + boot[13] * 512)  # after the root directory's cluster
        left = size_mb * (1 << 20) - f.tell()
        junk = random.Random(7)
        while left > 0:
            n = min(left, 1 << 20)
            f.write(junk.randbytes(n))
            left -= n

# Every file under a short name of its own, in one mcopy run: links to them
# in a folder, named in the order they go in.
staging = os.path.join(scratch, "staging")
os.makedirs(staging, exist_ok=True)
for name in os.listdir(staging):
    os.remove(os.path.join(staging, name))
named = []
for i, path in enumerate(files):
    link = os.path.join(staging, "f%04d%s" % (i, os.path.splitext(path)[1][:4]))
    os.symlink(os.path.abspath(path), link)
    named.append(link)
env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
subprocess.run(["mcopy", "-i", image] + named + ["::/"], env=env, check=True, stderr=subprocess.DEVNULL)

# Wipe the file system: everything before the data area, and every cluster
# of the root directory (read from the allocation table before it goes).
with open(image, "r+b") as f:
    boot = f.read(512)
    reserved = struct.unpack_from("<H", boot, 14)[0]
    fats = boot[16]
    fat_sectors = struct.unpack_from("<I", boot, 36)[0]
    cluster = boot[13] * 512
    data = (reserved + fats * fat_sectors) * 512
    f.seek(reserved * 512)
    table = f.read(fat_sectors * 512)
    root = []
    c = struct.unpack_from("<I", boot, 44)[0]
    while 2 <= c < 0x0FFFFFF7 and c not in root:
        root.append(c)
        c = struct.unpack_from("<I", table, 4 * c)[0] & 0x0FFFFFFF
    f.seek(0)
    f.write(bytes(data))
    for c in root:
        f.seek(data + (c - 2) * cluster)
        f.write(bytes(cluster))

with open(image + ".files", "w") as out:
    for path in files:
        out.write(path + "\n")
