#!/usr/bin/env python3
"""Writes long raw deflate streams of the same content, files of /usr/share
taken in name order up to a few MiB, made by different compressors and
settings, and a manifest line "<file> <inflated size> <far part>" for each:
the size -1 for a stream that is no valid deflate, and the far part 1 where
the walk can hand the far part of the stream over at a dynamic block, 0
where it cannot (no dynamic block there, or none the walk reaches).

usage: make_deflate_streams.py <folder>
"""
import os
import shutil
import subprocess
import struct
import sys
import zlib

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
wanted = 8 << 20


def content():
    parts, total = [], 0
    for folder, folders, names in os.walk("/usr/share"):
        folders.sort()
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    data = f.read(wanted - total)
            except OSError:
                continue
            parts.append(data)
            total += len(data)
            if total >= wanted:
                return b"".join(parts)
    return b"".join(parts)


data = content()
manifest = []


def add(name, stream, inflated=None, far_part=1):
    with open(os.path.join(out, name), "wb") as f:
        f.write(stream)
    manifest.append((name, len(data) if inflated is None else inflated, far_part))


def zlib_stream(level, memory=8, strategy=zlib.Z_DEFAULT_STRATEGY, part=data, flush=zlib.Z_FINISH, **more):
    deflate = zlib.compressobj(level, zlib.DEFLATED, -15, memory, strategy, **more)
    return deflate.compress(part) + deflate.flush(flush)


def stored_blocks(content):
    """Non-final stored blocks of `content`, from a byte boundary."""
    blocks = b""
    for at in range(0, len(content), 65535):
        piece = content[at:at + 65535]
        blocks += b"\0" + struct.pack("<HH", len(piece), len(piece) ^ 0xFFFF) + piece
    return blocks


add("zlib-1.deflate", zlib_stream(1))
add("zlib-6.deflate", zlib_stream(6))
add("zlib-9.deflate", zlib_stream(9))
# Small blocks, and blocks of literals alone.
add("zlib-6-small-blocks.deflate", zlib_stream(6, memory=1))
add("zlib-huffman-only.deflate", zlib_stream(6, strategy=zlib.Z_HUFFMAN_ONLY))
# Fixed codes alone: no dynamic block to hand over at.
add("zlib-fixed.deflate", zlib_stream(6, strategy=zlib.Z_FIXED), far_part=0)
# Stored blocks across the middle holding another deflate stream: its
# blocks are no blocks of this one.
half = 1 << 20
inner = zlib_stream(9)
add("stored-deflate.deflate",
    zlib_stream(6, part=data[:half], flush=zlib.Z_FULL_FLUSH) + stored_blocks(inner) +
    zlib_stream(6, part=data[half:2 * half]),
    inflated=2 * half + len(inner), far_part=0)
# Empty blocks up to the middle, then distances into a preset dictionary,
# before the stream's first byte.
empty_block = b"\0" + struct.pack("<HH", 0, 0xFFFF)
with_dictionary = zlib_stream(6, zdict=data[:32768])
add("far-distance.deflate", empty_block * (2 * len(with_dictionary) // len(empty_block)) + with_dictionary,
    inflated=-1, far_part=0)
if shutil.which("gzip"):
    for level in ("-1", "-9"):
        member = subprocess.run(["gzip", "-n", "-c", level], input=data, stdout=subprocess.PIPE,
                                check=True).stdout
        add("gzip" + level + ".deflate", member[10:-8])  # no name: a 10-byte header

with open(os.path.join(out, "manifest.txt"), "w") as f:
    for name, size, far_part in manifest:
        f.write(f"{name} {size} {far_part}\n")
