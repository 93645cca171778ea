#!/usr/bin/env python3
"""Writes one small real file per carved type into a folder, and a manifest
line "<file> <extension>" for each. Files come from real tools where the
machine has them (ImageMagick, gzip, bzip2, xz, zip, g++) and are built by
hand after their format otherwise. A tool that is missing leaves its files out;
samples_test.cpp then names each carver left without a sample.

usage: make_samples.py <folder> [seed]
"""
import io
import os
import random
import shutil
import sqlite3
import struct
import subprocess
import sys
import tarfile
import warnings
import wave
import zipfile
import zlib

out = os.path.abspath(sys.argv[1])
os.makedirs(out, exist_ok=True)
seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1234
rng = random.Random(seed)
manifest = []


def noise(n):
    return bytes(rng.getrandbits(8) for _ in range(n))


def text_blob(n):
    words = ["carve", "sector", "volume", "cluster", "record", "lost", "found", "zorvane"]
    s = []
    while sum(len(w) + 1 for w in s) < n:
        s.append(rng.choice(words))
    return (" ".join(s)).encode()[:n]


def add(name, data, ext):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    manifest.append((name, ext))


def tool(*cmd, stdin=None):
    if shutil.which(cmd[0]) is None:
        return None
    r = subprocess.run(cmd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return r.stdout if r.returncode == 0 else None


def from_tool(name, ext, *cmd):
    path = os.path.join(out, name)
    if shutil.which(cmd[0]) is None:
        return
    done = subprocess.run([c.replace("@", path) for c in cmd], stderr=subprocess.DEVNULL).returncode == 0
    if done and os.path.getsize(path) > 0:
        manifest.append((name, ext))
    elif os.path.exists(path):
        os.remove(path)


# ImageMagick images: baseline and progressive JPEG, PNG, GIF (still and
# animated), BMP (two header versions), TIFF (plain and LZW), ICO, PSD, HEIC,
# AVIF, PDF.
magick = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
from_tool("photo.jpg", "jpg", magick, "-seed", str(seed), "-size", "96x64", "plasma:fractal", "-quality", "85", "@")
from_tool("progressive.jpg", "jpg", magick, "-size", "80x60", "gradient:red-blue", "-interlace", "Plane", "@")
from_tool("picture.png", "png", magick, "-size", "70x50", "plasma:", "@")
from_tool("still.gif", "gif", magick, "-size", "40x30", "plasma:", "@")
from_tool("anim.gif", "gif", magick, "-delay", "10", "-size", "20x20", "xc:red", "xc:blue", "xc:green", "@")
from_tool("v5.bmp", "bmp", magick, "-size", "33x17", "gradient:", "-type", "TrueColor", "@")
from_tool("v3.bmp", "bmp", magick, "-size", "31x9", "plasma:", "BMP3:@")
from_tool("plain.tif", "tif", magick, "-size", "40x30", "plasma:", "@")
from_tool("lzw.tif", "tif", magick, "-size", "50x20", "gradient:", "-compress", "lzw", "@")
from_tool("icon.ico", "ico", magick, "-size", "32x32", "plasma:", "-define", "icon:auto-resize=32,16", "@")
from_tool("layers.psd", "psd", magick, "-size", "40x30", "plasma:", "@")
from_tool("still.heic", "heic", magick, "-size", "40x30", "plasma:", "@")
from_tool("still.avif", "avif", magick, "-size", "40x30", "plasma:", "@")

# Camera raw files on TIFF, built after their marks (no tool here writes
# them): one grey strip, and what names each kind.
def tiff_raw(make=b"", dng=False, canon=False):
    pixels = noise(64 * 48)
    ifd_at = 16
    entries = [(256, 3, 1, 64), (257, 3, 1, 48), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, None), (277, 3, 1, 1), (278, 3, 1, 48), (279, 4, 1, len(pixels))]
    if make:
        entries.append((271, 2, len(make) + 1, None))
    if dng:
        entries.append((50706, 1, 4, None))
    entries.sort()
    make_at = ifd_at + 2 + 12 * len(entries) + 4
    strip_at = make_at + len(make) + 1 + (len(make) + 1) % 2
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            field = struct.pack("<I", strip_at)
        elif tag == 271:
            field = struct.pack("<I", make_at)
        elif tag == 50706:
            field = bytes([1, 4, 0, 0])
        elif kind == 3:
            field = struct.pack("<HH", value, 0)
        else:
            field = struct.pack("<I", value)
        ifd += struct.pack("<HHI", tag, kind, count) + field
    ifd += struct.pack("<I", 0)
    head = b"II*\0" + struct.pack("<I", ifd_at) + (b"CR\x02\x00" + struct.pack("<I", 0) if canon else b"\0" * 8)
    body = head + ifd + make + b"\0" + b"\0" * ((len(make) + 1) % 2)
    return body + pixels


add("canon.cr2", tiff_raw(b"Canon", canon=True), "cr2")
add("nikon.nef", tiff_raw(b"NIKON CORPORATION"), "nef")
add("sony.arw", tiff_raw(b"SONY"), "arw")
add("negative.dng", tiff_raw(b"NIKON CORPORATION", dng=True), "dng")

# PDF from Ghostscript, and one with an incremental update: two "%%EOF".
ps = os.path.join(out, "page.ps")
open(ps, "w").write("%!PS\n/Helvetica findfont 20 scalefont setfont 72 720 moveto (Zorvane) show showpage\n")
from_tool("page.pdf", "pdf", "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=@", ps)
os.remove(ps)


def pdf_with_update():
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [] /Count 0 >>"]
    body = b"%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objects):
        offsets.append(len(body))
        body += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 3\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    body += b"trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    update = len(body)
    body += b"2 0 obj\n<< /Type /Pages /Kids [] /Count 0 /Updated true >>\nendobj\n"
    xref2 = len(body)
    body += b"xref\n2 1\n%010d 00000 n \n" % update
    body += b"trailer\n<< /Size 3 /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (xref, xref2)
    return body


add("updated.pdf", pdf_with_update(), "pdf")

# A JPEG whose EXIF segment holds a whole thumbnail JPEG that starts on a
# sector boundary inside it: only the outer file is a file.
photo = os.path.join(out, "photo.jpg")
if os.path.exists(photo):
    outer = open(photo, "rb").read()
    thumb = tool(magick, "-size", "16x16", "xc:blue", "jpg:-")
    if thumb:
        prefix = b"Exif\0\0"
        pad = 512 - 2 - 4 - len(prefix)  # SOI, APP1 marker and length
        payload = prefix + b"\0" * pad + thumb
        app1 = b"\xFF\xE1" + struct.pack(">H", len(payload) + 2) + payload
        add("thumbnail.jpg", outer[:2] + app1 + outer[2:], "jpg")

# A multi-picture JPEG: an MPF index in APP2 points at a second image that
# follows the first one's end.
if os.path.exists(photo):
    second = tool(magick, "-size", "24x16", "xc:green", "jpg:-")
    if second:
        def mpf_app2(first_size):
            entries = struct.pack(">IIIHH", 0x20030000, first_size, 0, 0, 0)
            entries += struct.pack(">IIIHH", 0, len(second), max(0, first_size - mpf_base), 0, 0)
            tiff = b"MM\0*" + struct.pack(">I", 8) + struct.pack(">H", 2)
            tiff += struct.pack(">HHII", 0xB000, 7, 4, 0x30313030)
            tiff += struct.pack(">HHII", 0xB002, 7, len(entries), 8 + 2 + 24 + 4)
            tiff += struct.pack(">I", 0) + entries
            data = b"MPF\0" + tiff
            return b"\xFF\xE2" + struct.pack(">H", len(data) + 2) + data
        mpf_base = 2 + 4 + 4  # SOI, APP2 marker and length, "MPF\0"
        first_size = len(outer) + len(mpf_app2(0))
        add("multi.jpg", outer[:2] + mpf_app2(first_size) + outer[2:] + second, "jpg")

# Archives.
content = text_blob(6000) + noise(3000)
for name, ext, cmd in [("data.gz", "gz", ["gzip", "-9", "-c"]), ("data.bz2", "bz2", ["bzip2", "-c"]),
                       ("data.xz", "xz", ["xz", "-c"])]:
    data = tool(*cmd, stdin=content)
    if data:
        add(name, data, ext)
gz_a, gz_b = tool("gzip", "-c", stdin=b"first member\n"), tool("gzip", "-c", stdin=text_blob(3000))
if gz_a and gz_b:
    add("members.gz", gz_a + gz_b, "gz")
# Every kind of deflate block: fixed codes, Huffman only, runs.
for strategy, label in [(zlib.Z_FIXED, "fixed"), (zlib.Z_HUFFMAN_ONLY, "huffman"), (zlib.Z_RLE, "rle")]:
    packer = zlib.compressobj(6, zlib.DEFLATED, 31, 8, strategy)
    add("%s.gz" % label, packer.compress(text_blob(20000) + bytes(3000)) + packer.flush(), "gz")
# Bytes of very unequal frequency: literal codes longer than 12 bits, alone
# and between matches.
skewed = bytes(min(255, int(rng.expovariate(0.35))) for _ in range(60000))
for strategy, label in [(zlib.Z_HUFFMAN_ONLY, "long-codes"), (zlib.Z_DEFAULT_STRATEGY, "long-codes-matched")]:
    packer = zlib.compressobj(9, zlib.DEFLATED, 31, 9, strategy)
    add("%s.gz" % label, packer.compress(skewed) + packer.flush(), "gz")
stored = tool("gzip", "-1", "-c", stdin=noise(70000))  # incompressible: stored blocks
if stored:
    add("stored.gz", stored, "gz")


def zip_of(entries, first_stored=None):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        if first_stored:
            z.writestr(zipfile.ZipInfo(first_stored[0]), first_stored[1], compress_type=zipfile.ZIP_STORED)
        for name, data in entries:
            z.writestr(name, data)
    return buffer.getvalue()


tree = os.path.join(out, "tree")
os.makedirs(tree, exist_ok=True)
open(os.path.join(tree, "notes.txt"), "wb").write(text_blob(4000))
if shutil.which("zip"):
    subprocess.run(["zip", "-q", "-r", os.path.join(out, "tool.zip"), "notes.txt"], cwd=tree)
    manifest.append(("tool.zip", "zip"))
    # Written to a pipe, zip cannot seek back: sizes follow each entry's data.
    streamed = subprocess.run(["zip", "-q", "-", "notes.txt"], cwd=tree, stdout=subprocess.PIPE).stdout
    if streamed:
        add("streamed.zip", streamed, "zip")
    # Stored members whose sizes follow them: only the end record tells the end.
    stored_streamed = subprocess.run(["zip", "-q", "-0", "-", "notes.txt"], cwd=tree, stdout=subprocess.PIPE).stdout
    if stored_streamed:
        add("stored-streamed.zip", stored_streamed, "zip")
    # A zip64 end record and its locator between the directory and the end record.
    subprocess.run(["zip", "-q", "-fz", os.path.join(out, "zip64.zip"), "notes.txt"], cwd=tree)
    manifest.append(("zip64.zip", "zip"))
ct = b'<?xml version="1.0"?><Types/>'
add("letter.docx", zip_of([("[Content_Types].xml", ct), ("word/document.xml", text_blob(900))]), "docx")
add("sheet.xlsx", zip_of([("[Content_Types].xml", ct), ("xl/workbook.xml", text_blob(700))]), "xlsx")
add("slides.pptx", zip_of([("[Content_Types].xml", ct), ("ppt/presentation.xml", text_blob(800))]), "pptx")
for ext, mime in [("odt", "text"), ("ods", "spreadsheet"), ("odp", "presentation")]:
    add("office." + ext, zip_of([("content.xml", text_blob(600))],
                                ("mimetype", b"application/vnd.oasis.opendocument." + mime.encode())), ext)
add("book.epub", zip_of([("OEBPS/ch1.xhtml", text_blob(900))], ("mimetype", b"application/epub+zip")), "epub")
add("lib.jar", zip_of([("META-INF/MANIFEST.MF", b"Manifest-Version: 1.0\n"), ("a/B.class", noise(500))]), "jar")
add("app.apk", zip_of([("AndroidManifest.xml", noise(300)), ("classes.dex", noise(800))]), "apk")
add("plain.zip", zip_of([("a.txt", text_blob(2000)), ("b.bin", noise(1500))]), "zip")
# A zip stored whole inside another: its own end record must not end the outer one.
add("nested.zip", zip_of([("z.txt", text_blob(300))], ("inner.zip", zip_of([("i.txt", text_blob(500))]))), "zip")


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


# 7z: signature header pointing at a checksummed next header after packed data.
packed = noise(777)
next_header = bytes([0x01, 0x04, 0x06, 0x00, 0x01, 0x09]) + noise(40) + bytes([0x00, 0x00])
start = struct.pack("<QQI", len(packed), len(next_header), crc(next_header))
add("archive.7z", b"7z\xBC\xAF\x27\x1C\x00\x04" + struct.pack("<I", crc(start)) + start + packed + next_header, "7z")


def vint(n):
    b = bytearray()
    while True:
        c = n & 0x7F
        n >>= 7
        b.append(c | (0x80 if n else 0))
        if not n:
            return bytes(b)


def rar5_block(body, data=b""):
    h = vint(len(body)) + body
    return struct.pack("<I", crc(h)) + h + data


file_data = noise(1234)
rar5 = (b"Rar!\x1A\x07\x01\x00" + rar5_block(vint(1) + vint(0) + vint(0)) +
        rar5_block(vint(2) + vint(2) + vint(len(file_data)) + vint(0) + vint(len(file_data)) + vint(0x20) +
                   vint(0) + vint(0) + vint(5) + b"a.bin", file_data) +
        rar5_block(vint(5) + vint(0) + vint(0)))
add("new.rar", rar5, "rar")


def rar4_block(kind, flags, rest, data=b""):
    body = struct.pack("<BHH", kind, flags, 7 + len(rest)) + rest
    return struct.pack("<H", crc(body) & 0xFFFF) + body + data


name = b"old.txt"
payload = noise(900)
rar4 = (b"Rar!\x1A\x07\x00" + rar4_block(0x73, 0, b"\0" * 6) +
        rar4_block(0x74, 0x8000, struct.pack("<IIBIIBBHI", len(payload), len(payload), 2, 0, 0, 29, 0x30,
                                             len(name), 0x20) + name, payload) +
        rar4_block(0x7B, 0x4000, b""))
add("old.rar", rar4, "rar")

# OLE2 compound files, 512-byte sectors: FAT, directory, then one stream.
def ole(stream_name, stream_size):
    sectors = (stream_size + 511) // 512
    fat = [0xFFFFFFFD, 0xFFFFFFFE] + [3 + i for i in range(sectors - 1)] + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (128 - len(fat))
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIII", header, 0x2C, 1, 1, 0, 0x1000, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<I", header, 0x4C, 0)
    for i in range(1, 109):
        struct.pack_into("<I", header, 0x4C + 4 * i, 0xFFFFFFFF)

    def entry(name, kind, start, size, child=0xFFFFFFFF):
        e = bytearray(128)
        n = (name + "\0").encode("utf-16-le")
        e[0:len(n)] = n
        struct.pack_into("<HBB", e, 64, len(n), kind, 1)
        struct.pack_into("<III", e, 68, 0xFFFFFFFF, 0xFFFFFFFF, child)
        struct.pack_into("<IQ", e, 116, start, size)
        return bytes(e)
    directory = entry("Root Entry", 5, 0xFFFFFFFE, 0, 1) + entry(stream_name, 2, 2, stream_size)
    directory += b"\0" * (512 - len(directory))
    body = noise(stream_size) + b"\0" * (sectors * 512 - stream_size)
    return bytes(header) + struct.pack("<128I", *fat) + directory + body


add("report.doc", ole("WordDocument", 5000), "doc")
add("table.xls", ole("Workbook", 4200), "xls")
add("deck.ppt", ole("PowerPoint Document", 4700), "ppt")

# SQLite through Python's module.
db = os.path.join(out, "store.sqlite")
con = sqlite3.connect(db)
con.execute("create table t(a integer, b text)")
con.executemany("insert into t values(?, ?)", [(i, "row %d" % i * 20) for i in range(300)])
con.commit()
con.close()
manifest.append(("store.sqlite", "sqlite"))

# ELF from the compiler.
src = os.path.join(out, "prog.c")
open(src, "w").write("int main(void) { return 0; }\n")
if shutil.which("gcc") and subprocess.run(["gcc", "-O0", "-o", os.path.join(out, "prog.elf"), src]).returncode == 0:
    manifest.append(("prog.elf", "elf"))
    if subprocess.run(["strip", "-o", os.path.join(out, "stripped.elf"), os.path.join(out, "prog.elf")]).returncode == 0:
        manifest.append(("stripped.elf", "elf"))
os.remove(src)


# PE32: two sections, and a DLL with a certificate table after them.
def pe(dll, certificate):
    image = bytearray(0x800)
    image[0:2] = b"MZ"
    struct.pack_into("<I", image, 0x3C, 0x80)
    image[0x80:0x84] = b"PE\0\0"
    struct.pack_into("<HHIIIHH", image, 0x84, 0x14C, 2, 0, 0, 0, 224, 0x2102 if dll else 0x0102)
    opt = 0x98
    struct.pack_into("<H", image, opt, 0x10B)
    struct.pack_into("<I", image, opt + 60, 0x200)
    struct.pack_into("<I", image, opt + 92, 16)
    if certificate:
        struct.pack_into("<II", image, opt + 96 + 32, 0x800, 0x100)
    table = opt + 224
    for i, (raw, size) in enumerate([(0x200, 0x200), (0x400, 0x400)]):
        s = table + 40 * i
        image[s:s + 8] = [b".text\0\0\0", b".data\0\0\0"][i]
        struct.pack_into("<IIII", image, s + 8, size, 0x1000 * (i + 1), size, raw)
    image[0x200:0x800] = noise(0x600)
    return bytes(image) + (noise(0x100) if certificate else b"")


add("tool.exe", pe(False, False), "exe")
add("signed.dll", pe(True, True), "dll")

# Audio and video.
wav = io.BytesIO()
with wave.open(wav, "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(noise(4001 * 2))
add("sound.wav", wav.getvalue(), "wav")


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


hdrl = b"hdrl" + chunk(b"avih", noise(56)) + b"LIST" + struct.pack("<I", 4 + 8 + 56) + b"strl" + chunk(b"strh", noise(56))
avi_body = b"AVI " + b"LIST" + struct.pack("<I", len(hdrl)) + hdrl
movi = b"movi" + chunk(b"00dc", noise(3001)) + chunk(b"00dc", noise(2000))
avi_body += b"LIST" + struct.pack("<I", len(movi)) + movi
add("clip.avi", b"RIFF" + struct.pack("<I", len(avi_body)) + avi_body, "avi")


# AIFF, AIFF-C and Sun audio through Python's own modules (warned about as
# old in recent Pythons, gone after 3.12: then left out).
with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import aifc
        import sunau
    except ImportError:
        aifc = sunau = None
if aifc:
    for name, ext in [("tone.aiff", "aiff"), ("tone.aifc", "aifc")]:
        w = aifc.open(os.path.join(out, name), "wb")
        if ext == "aifc":
            w.aifc()
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(11025)
        w.writeframes(noise(2999 * 4))
        w.close()
        manifest.append((name, ext))
if sunau:
    w = sunau.open(os.path.join(out, "voice.au"), "wb")
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(8000)
    w.writeframes(noise(4001 * 2))
    w.close()
    manifest.append(("voice.au", "au"))


# ASF (wmv, wma) and Flash video, built after their structure.
def guid(text):
    import uuid
    return uuid.UUID(text).bytes_le


def asf_object(kind, body):
    return guid(kind) + struct.pack("<Q", 24 + len(body)) + body


def asf(stream_type, packets):
    data = asf_object("75B22636-668E-11CF-A6D9-00AA0062CE6C", noise(16) + struct.pack("<Q", len(packets)) +
                      b"\1\1" + b"".join(packets))
    index = asf_object("33000890-E5B1-11CF-89F4-00A0C90349CB", noise(56))
    stream = asf_object("B7DC0791-A9B7-11CF-8EE6-00C00C205365",
                        guid(stream_type) + guid("20FB5700-5B55-11CF-A8FD-00805F5C442B") +
                        struct.pack("<QIIHI", 0, 18, 0, 1, 0) + noise(18))

    def properties(file_size):
        return asf_object("8CABDCA1-A947-11CF-8EE4-00C00C205365",
                          noise(16) + struct.pack("<QQQQQQIIII", file_size, 0, len(packets), 0, 0, 0, 2, 512,
                                                  512, 64000))
    header_size = 30 + len(properties(0)) + len(stream)
    size = header_size + len(data) + len(index)
    header = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + struct.pack("<QIBB", header_size, 2, 1, 2)
    return header + properties(size) + stream + data + index


add("clip.wmv", asf("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B", [noise(512) for _ in range(6)]), "wmv")
add("song.wma", asf("F8699E40-5B4D-11CF-A8FD-00805F5C442B", [noise(512) for _ in range(5)]), "wma")


def flv_tag(kind, timestamp, data):
    tag = bytes([kind]) + struct.pack(">I", len(data))[1:] + struct.pack(">I", timestamp)[1:] + b"\0\0\0\0" + data
    return tag + struct.pack(">I", len(tag))


flv = b"FLV\x01\x05" + struct.pack(">I", 9) + struct.pack(">I", 0) + flv_tag(18, 0, b"\x02\0\x0AonMetaData" + noise(40))
for i in range(8):
    flv += flv_tag(9, i * 40, b"\x17" + noise(700 + i)) + flv_tag(8, i * 40, b"\xAF" + noise(200))
add("clip.flv", flv, "flv")

def mp3_frames(count):
    frames = b""
    for i in range(count):
        pad = i % 3 == 0
        frames += bytes([0xFF, 0xFB, 0x90 | (2 if pad else 0), 0x64]) + noise(417 + (1 if pad else 0) - 4)
    return frames


id3 = b"ID3\x03\x00\x00" + bytes([0, 0, 0, 30]) + b"TIT2" + struct.pack(">I", 5) + b"\0\0" + b"\0Song" + b"\0" * 15
add("tagged.mp3", id3 + mp3_frames(12) + b"TAG" + b"t" * 125, "mp3")
add("bare.mp3", mp3_frames(30), "mp3")


def ogg_crc(data):
    c = 0
    for b in data:
        c ^= b << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if c & 0x80000000 else (c << 1) & 0xFFFFFFFF
    return c


def ogg_page(kind, serial, seq, data):
    segs = []
    n = len(data)
    while n >= 255:
        segs.append(255)
        n -= 255
    segs.append(n)
    head = b"OggS\0" + bytes([kind]) + struct.pack("<qIII", seq * 1000, serial, seq, 0) + bytes([len(segs)]) + bytes(segs)
    page = bytearray(head + data)
    struct.pack_into("<I", page, 22, ogg_crc(page))
    return bytes(page)


add("voice.ogg", ogg_page(2, 77, 0, b"\x01vorbis" + noise(23)) + ogg_page(0, 77, 1, noise(3000)) +
    ogg_page(4, 77, 2, noise(1200)), "ogg")


def crc8(data):
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = ((c << 1) ^ 0x07) & 0xFF if c & 0x80 else (c << 1) & 0xFF
    return c


def crc16(data):
    c = 0
    for b in data:
        c ^= b << 8
        for _ in range(8):
            c = ((c << 1) ^ 0x8005) & 0xFFFF if c & 0x8000 else (c << 1) & 0xFFFF
    return c


def flac_frame(number, samples):
    # Mono, 16-bit, 8 kHz code 4? use code 0 (from streaminfo), blocksize from an 8-bit field.
    head = bytes([0xFF, 0xF8, 0x60, 0x08, number]) + bytes([samples - 1])
    head += bytes([crc8(head)])
    body = head + bytes([0x02]) + noise(2 * samples)  # verbatim subframe
    return body + struct.pack(">H", crc16(body))


frames = [flac_frame(i, 200) for i in range(6)] + [flac_frame(6, 73)]
total = 6 * 200 + 73
info = struct.pack(">HH", 200, 200) + struct.pack(">I", min(map(len, frames)))[1:] + \
    struct.pack(">I", max(map(len, frames)))[1:] + struct.pack(">Q", (8000 << 44) | (0 << 41) | (15 << 36) | total) + noise(16)
add("tone.flac", b"fLaC" + bytes([0x80, 0, 0, 34]) + info + b"".join(frames), "flac")


def box(kind, data):
    return struct.pack(">I", 8 + len(data)) + kind + data


for name, brand, ext in [("movie.mp4", b"isom", "mp4"), ("song.m4a", b"M4A ", "m4a"), ("phone.3gp", b"3gp4", "3gp"),
                         ("camera.mov", b"qt  ", "mov")]:
    add(name, box(b"ftyp", brand + b"\0\0\0\0" + brand + b"mp41") + box(b"free", b"") +
        box(b"mdat", noise(4000)) + box(b"moov", box(b"mvhd", noise(100)) + box(b"trak", noise(300))), ext)


def ebml_size(n, width=0):
    for length in range(1, 9):
        if n < (1 << (7 * length)) - 1:
            if width and length < width:
                continue
            return ((1 << (7 * length)) | n).to_bytes(length, "big")


def element(eid, data):
    return eid + ebml_size(len(data)) + data


def ebml_head(doc):
    return element(b"\x1A\x45\xDF\xA3", element(b"\x42\x86", b"\x01") + element(b"\x42\x82", doc) +
                   element(b"\x42\x87", b"\x04"))


cluster = element(b"\x1F\x43\xB6\x75", element(b"\xE7", b"\x00") + element(b"\xA3", noise(2500)))
segment_body = element(b"\x15\x49\xA9\x66", noise(40)) + element(b"\x16\x54\xAE\x6B", noise(60)) + cluster
add("video.mkv", ebml_head(b"matroska") + element(b"\x18\x53\x80\x67", segment_body), "mkv")
add("live.webm", ebml_head(b"webm") + b"\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + segment_body, "webm")


def pack_header():
    return b"\0\0\1\xBA" + bytes([0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8])


def pes(sid, data):
    return b"\0\0\1" + bytes([sid]) + struct.pack(">H", len(data)) + data


mpg = b""
for i in range(4):
    mpg += pack_header() + pes(0xE0, noise(1500)) + pes(0xC0, noise(400))
add("film.mpg", mpg + b"\0\0\1\xB9", "mpg")

# tar: GNU tar's own, and Python's pax archive with a long name, a folder
# and a link; both padded to the 10 KiB record. The members fill most of it,
# so a cut at 80% falls among them.
tar_tree = os.path.join(out, "tartree")
os.makedirs(tar_tree, exist_ok=True)
open(os.path.join(tar_tree, "notes.txt"), "wb").write(text_blob(4000))
open(os.path.join(tar_tree, "data.bin"), "wb").write(noise(3000))
from_tool("gnu.tar", "tar", "tar", "--format=gnu", "-cf", "@", "-C", tar_tree, "notes.txt", "data.bin")
pax = io.BytesIO()
with tarfile.open(fileobj=pax, mode="w", format=tarfile.PAX_FORMAT) as t:
    for name, data in [("d" * 120 + ".txt", text_blob(9500)), ("short.bin", noise(2900))]:
        info = tarfile.TarInfo(name)
        info.size, info.mtime = len(data), 0
        t.addfile(info, io.BytesIO(data))
    for name, kind in [("folder", tarfile.DIRTYPE), ("link", tarfile.SYMTYPE)]:
        info = tarfile.TarInfo(name)
        info.type, info.linkname = kind, "short.bin" if kind == tarfile.SYMTYPE else ""
        t.addfile(info)
add("pax.tar", pax.getvalue(), "tar")


# Fonts: a real TrueType font where fonts-dejavu-core is installed, and small
# ones built from the table layout: OpenType, a collection, woff and woff2.
from_tool("mono.ttf", "ttf", "cp", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", "@")


def sum32(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def font_tables(outline):
    head = bytearray(noise(54))
    struct.pack_into(">IIII", head, 0, 0x00010000, 0x00010000, 0, 0x5F0F3CF5)
    return {b"head": bytes(head), b"hhea": noise(36), b"maxp": noise(6), b"name": noise(301),
            b"OS/2": noise(96), b"post": noise(32), b"cmap": noise(262), outline: noise(3001)}


def sfnt_directory(flavor, tables, offsets):
    n = len(tables)
    power = 1 << (n.bit_length() - 1)
    d = struct.pack(">IHHHH", flavor, n, power * 16, power.bit_length() - 1, n * 16 - power * 16)
    for tag in sorted(tables):
        data = tables[tag]
        if tag == b"head":
            data = data[:8] + b"\0\0\0\0" + data[12:]
        d += tag + struct.pack(">III", sum32(data), offsets[tag], len(tables[tag]))
    return d


def table_block(tables, at):
    """The tables laid out from `at`, each padded to 4; their offsets."""
    blob, offsets = b"", {}
    for tag in sorted(tables):
        offsets[tag] = at + len(blob)
        blob += tables[tag] + b"\0" * (-len(tables[tag]) % 4)
    return blob, offsets


def sfnt(flavor, tables):
    blob, offsets = table_block(tables, 12 + 16 * len(tables))
    font = bytearray(sfnt_directory(flavor, tables, offsets) + blob)
    head = offsets[b"head"]
    struct.pack_into(">I", font, head + 8, (0xB1B0AFBA - sum32(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


cff = font_tables(b"CFF ")
add("face.otf", sfnt(0x4F54544F, cff), "otf")
shared = font_tables(b"glyf")
directory_size = 12 + 16 * len(shared)
blob, offsets = table_block(shared, 12 + 8 + 2 * directory_size)
add("pair.ttc", b"ttcf" + struct.pack(">III", 0x00010000, 2, 20) + struct.pack(">I", 20 + directory_size) +
    sfnt_directory(0x00010000, shared, offsets) * 2 + blob, "ttc")


def woff(font, tables):
    xml = b'<?xml version="1.0"?><metadata version="1.0"/>'
    metadata = zlib.compress(xml)
    directory_end = 44 + 20 * len(tables)
    body, entries = b"", b""
    for tag in sorted(tables):
        data = tables[tag]
        packed = zlib.compress(data)
        stored = packed if len(packed) < len(data) else data
        entries += tag + struct.pack(">IIII", directory_end + len(body), len(stored), len(data), sum32(data))
        body += stored + b"\0" * (-len(stored) % 4)
    meta_at = directory_end + len(body)
    length = meta_at + len(metadata)
    head = b"wOFF" + struct.pack(">IIHHIHHIIIII", 0x00010000, length, len(tables), 0, len(font), 1, 0,
                                 meta_at, len(metadata), len(xml), 0, 0)
    return head + entries + body + metadata


def vint_base128(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def woff2(tables):
    # Table directory with known tags; the compressed stream is opaque here.
    index = {b"cmap": 0, b"head": 1, b"hhea": 2, b"maxp": 4, b"name": 5, b"OS/2": 6, b"post": 7,
             b"glyf": 10, b"loca": 11}
    directory = b""
    for tag, data in sorted(tables.items()):
        if tag == b"glyf":
            directory += bytes([0xC0 | 10]) + vint_base128(len(data))  # null transform
        else:
            directory += bytes([index[tag]]) + vint_base128(len(data))
    directory += bytes([11]) + vint_base128(0) + vint_base128(0)  # transformed loca
    stream = noise(2222)
    length = 48 + len(directory) + len(stream)
    length += -length % 4
    head = b"wOF2" + struct.pack(">IIHHIIHHIIIII", 0x00010000, length, len(tables) + 1, 0, 4000,
                                 len(stream), 1, 0, 0, 0, 0, 0, 0)
    data = head + directory + stream
    return data + b"\0" * (length - len(data))


ttf_tables = font_tables(b"glyf")
add("face.woff", woff(sfnt(0x00010000, ttf_tables), ttf_tables), "woff")
add("face.woff2", woff2(ttf_tables), "woff2")

# Windows records, built after their structure: an event log of two chunks,
# a registry hive of two bins, a shortcut with each optional part.
def evtx_chunk(number):
    chunk = bytearray(65536)
    chunk[0:8] = b"ElfChnk\0"
    struct.pack_into("<QQQQIII", chunk, 8, number, number, number, number, 128, 512, 1024)
    chunk[512:1024] = noise(512)
    struct.pack_into("<I", chunk, 124, zlib.crc32(bytes(chunk[:120]) + bytes(chunk[128:512])))
    return bytes(chunk)


evtx_head = bytearray(4096)
evtx_head[0:8] = b"ElfFile\0"
struct.pack_into("<QQQIHHHH", evtx_head, 8, 0, 1, 3, 128, 1, 3, 4096, 2)
struct.pack_into("<I", evtx_head, 124, zlib.crc32(bytes(evtx_head[:120])))
add("system.evtx", bytes(evtx_head) + evtx_chunk(0) + evtx_chunk(1), "evtx")


def hbin(offset, size):
    return b"hbin" + struct.pack("<II", offset, size) + noise(size - 12)


regf = bytearray(4096)
regf[0:4] = b"regf"
struct.pack_into("<IIQIIIIIII", regf, 4, 5, 5, 0, 1, 5, 0, 1, 32, 8192 + 4096, 1)
regf_sum = 0
for i in range(0, 508, 4):
    regf_sum ^= struct.unpack_from("<I", regf, i)[0]
struct.pack_into("<I", regf, 508, regf_sum or 1)
add("user.regf", bytes(regf) + hbin(0, 8192) + hbin(8192, 4096), "regf")

items = b"".join(struct.pack("<H", 2 + len(d)) + d for d in (noise(18), noise(40)))
id_list = struct.pack("<H", len(items) + 2) + items + b"\0\0"
link_info = struct.pack("<IIIIIII", 0x1C + 12, 0x1C, 1, 0x1C, 0, 0x1C + 12, 0) + b"C:\\x.txt\0\0\0\0"
strings = b"".join(struct.pack("<H", len(t)) + t.encode("utf-16-le") for t in ("notes", "C:\\work"))
extra = struct.pack("<II", 0x10 + 8, 0xA0000003) + noise(16) + struct.pack("<I", 0)
lnk_head = struct.pack("<I", 0x4C) + bytes.fromhex("0114020000000000C000000000000046") + \
    struct.pack("<II", 0x1 | 0x2 | 0x4 | 0x10 | 0x80, 0x20) + noise(0x4C - 28)
add("notes.lnk", lnk_head + id_list + link_info + strings + extra, "lnk")

# Text formats.
add("page.html", b"<!DOCTYPE html>\n<html><head><title>t</title></head><body>" + text_blob(3000) +
    b"</body></HTML>\n", "html")
# Pages whose closing tag a plain search misses, or that have none.
add("spaced.html", b"<html><body>" + text_blob(2500) + b"</body></html\n>\n", "html")
add("unclosed.html", b"<!doctype html>\n<title>t</title>\n<p>" + text_blob(2000) + b"\n<p>" + text_blob(1500) +
    b"\n", "html")
# PostScript with an embedded EPS (its own "%%EOF" first), and an EPS behind
# the DOS binary header with a TIFF preview after it.
eps_body = b"%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n" + text_blob(900) + b"\nshowpage\n%%EOF\n"
add("doc.ps", b"%!PS-Adobe-3.0\n%%Pages: 1\n" + text_blob(1200) + b"\n%%BeginDocument: a.eps\n" + eps_body +
    b"%%EndDocument\n" + text_blob(800) + b"\nshowpage\n%%Trailer\n%%EOF\n", "ps")
preview = open(os.path.join(out, "plain.tif"), "rb").read() if os.path.exists(os.path.join(out, "plain.tif")) \
    else noise(700)
add("preview.eps", bytes([0xC5, 0xD0, 0xD3, 0xC6]) + struct.pack("<IIIIIIH", 30, len(eps_body), 0, 0,
    30 + len(eps_body), len(preview), 0xFFFF) + eps_body + preview, "eps")
# Mail through Python's email and mailbox modules: one message, and a
# mailbox of two.
def message(number):
    import email.message
    m = email.message.EmailMessage()
    m["From"] = "Lost Files <lost@example.org>"
    m["To"] = "found@example.org"
    m["Subject"] = "Recovered part %d" % number
    m["Date"] = "Sun, 13 Dec 2026 10:00:00 +0000"
    m.set_content(text_blob(1500 + 300 * number).decode() + "\n")
    return m


add("letter.eml", b"Return-Path: <lost@example.org>\n" + bytes(message(0)), "eml")
box_path = os.path.join(out, "inbox.mbox")
import mailbox
box = mailbox.mbox(box_path)
for number in (1, 2):
    box.add(message(number))
box.close()
manifest.append(("inbox.mbox", "mbox"))
add("data.xml", b'<?xml version="1.0" encoding="UTF-8"?>\n<!-- c -->\n<!DOCTYPE r [<!ENTITY a "b">]>\n<root a="x>y">'
    b"<item/><![CDATA[<not a tag>]]>" + text_blob(2000) + b"<i>v</i></root>\n", "xml")
add("drawing.svg", b'<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg"><rect width="1"/></svg>\n', "svg")
add("memo.rtf", b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hello \\{brace\\} " + text_blob(1500) +
    b"{\\*\\blip\\bin4 }}}}}\\par}\r\n", "rtf")

# Outlook stores, built after their structure: the header summed with
# Outlook's CRC (started at 0, never inverted), its root naming the file's
# end and its last allocation map, and the map pages, one every 248 KiB from
# 0x4400, with their trailers. A Unicode pst of two maps, an ANSI ost of one,
# and an ost of 4 KiB pages, whose maps lie elsewhere.
def outlook_crc(data):
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ (0xEDB88320 if c & 1 else 0)
    return c


def outlook_store(client, version, maps, size=None):
    wide = version >= 23
    span = 496 * 8 * 64
    last_map = 0x4400 + (maps - 1) * span
    size = size or last_map + span
    data = bytearray(noise(size))
    head = bytearray(564 if wide else 512)
    head[0:4] = b"!BDN"
    head[8:10] = client
    struct.pack_into("<HHBB", head, 10, version, 19, 1, 1)
    root = 180 if wide else 164
    struct.pack_into("<IQQ" if wide else "<III", head, root, 0, size, last_map)
    head[root + (68 if wide else 36)] = 2  # the maps are valid
    head[256 if wide else 204:512 if wide else 460] = b"\xFF" * 256
    head[512 if wide else 460] = 0x80
    struct.pack_into("<I", head, 4, outlook_crc(head[8:8 + 471]))
    if wide:
        struct.pack_into("<I", head, 524, outlook_crc(head[8:8 + 516]))
    data[0:0x4400] = bytes(0x4400)
    data[0:len(head)] = head
    if version == 36:
        return bytes(data)
    body = 496 if wide else 500
    for at in range(0x4400, last_map + 1, span):
        page = data[at:at + body]
        trailer = struct.pack("<BBHIQ", 0x84, 0x84, 0, outlook_crc(page), at) if wide else \
            struct.pack("<BBHII", 0x84, 0x84, 0, at, outlook_crc(page))
        data[at + body:at + 512] = trailer
    return bytes(data)


add("mail.pst", outlook_store(b"SM", 23, 2), "pst")
add("offline.ost", outlook_store(b"SO", 14, 1), "ost")
add("cached.ost", outlook_store(b"SO", 36, 1, 0x6000), "ost")


with open(os.path.join(out, "manifest.txt"), "w") as f:
    for name, ext in manifest:
        f.write("%s %s\n" % (name, ext))
