#!/usr/bin/env python3
"""Builds a volume image of bulk content from the installed packages, what a
backup disk holds rather than files laid side by side:
  tar   the first bytes of a tar of /usr/share and /usr/lib, cut where the
        volume ends (thousands of members, each header a tar of its own);
  gz    one gzip stream of such a tar, ended within the volume, zeros after;
  zip   a zip of thousands of files of /usr/share and /usr/lib, deflated,
        whole within the volume, zeros after.
The image is written whole or not at all (a temporary name, then renamed).

usage: make_bulk_volume.py <image> <size in MiB> --content tar|gz|zip
"""
import argparse
import os
import struct
import subprocess
import zipfile
import zlib

parser = argparse.ArgumentParser()
parser.add_argument("image")
parser.add_argument("size_mb", type=int)
parser.add_argument("--content", choices=["tar", "gz", "zip"], required=True)
args = parser.parse_args()
size = args.size_mb << 20
sources = ["/usr/share", "/usr/lib"]
# Room left at the end of a stream or an archive that must end within the volume.
room = 16 << 20
temporary = args.image + ".part"


def tar_stream():
    return subprocess.Popen(["tar", "cf", "-", *sources], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)


def write_tar(out):
    tar = tar_stream()
    left = size
    while left:
        chunk = tar.stdout.read(min(left, 1 << 20))
        if not chunk:
            break
        out.write(chunk)
        left -= len(chunk)
    tar.kill()
    tar.wait()


def write_gz(out):
    out.write(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03")
    deflate = zlib.compressobj(6, zlib.DEFLATED, -15)
    crc, length, written = 0, 0, 10
    tar = tar_stream()
    while written < size - room:
        chunk = tar.stdout.read(1 << 20)
        if not chunk:
            break
        crc = zlib.crc32(chunk, crc)
        length += len(chunk)
        data = deflate.compress(chunk)
        out.write(data)
        written += len(data)
    tar.kill()
    tar.wait()
    out.write(deflate.flush())
    out.write(struct.pack("<II", crc, length & 0xFFFFFFFF))


def write_zip(out):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        for top in sources:
            for folder, _, names in sorted(os.walk(top)):
                for name in sorted(names):
                    path = os.path.join(folder, name)
                    if os.path.islink(path) or not os.path.isfile(path):
                        continue
                    if out.tell() + os.path.getsize(path) > size - room:
                        return
                    try:
                        archive.write(path)
                    except OSError:
                        continue


with open(temporary, "wb") as out:
    {"tar": write_tar, "gz": write_gz, "zip": write_zip}[args.content](out)
    out.truncate(size)
os.rename(temporary, args.image)
