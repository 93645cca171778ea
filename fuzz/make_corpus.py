#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets into fuzz/corpus/<target>/, small
pieces of the fixtures the tests use: images made by mkfs.fat, mtools and
sfdisk, the NTFS sample of tests/data, the carver's samples, the shipped
language file. Each seed is a few KB; the fuzzers grow their inputs from there.

usage: fuzz/make_corpus.py    (from anywhere; rewrites the seeds it makes)
"""
import gzip
import os
import struct
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(root, "fuzz", "corpus")
scratch = tempfile.mkdtemp()
max_seed = 16 * 1024
# mkfs.fat and sfdisk live in /sbin and /usr/sbin, off an ordinary user's PATH.
os.environ["PATH"] += ":/usr/local/sbin:/usr/sbin:/sbin"


def seed(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def run(command, **env):
    subprocess.run(command, shell=True, check=True, cwd=scratch, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, **env))


def image(name, size, command):
    path = os.path.join(scratch, name)
    with open(path, "wb") as f:
        f.truncate(size)
    run(command.format(path))
    with open(path, "rb") as f:
        return f.read()


def fat_volume(name, size, mkfs):
    """A FAT volume holding a file, a folder with a long name and a deleted file."""
    data = image(name, size, mkfs + " {} >/dev/null")
    path = os.path.join(scratch, name)
    with open(os.path.join(scratch, "note.txt"), "w") as f:
        f.write("a note\n" * 40)
    run(f"mmd -i {path} '::Photos From Summer' && mcopy -i {path} note.txt ::GONE.TXT "
        f"&& mcopy -i {path} note.txt '::Photos From Summer/kept note.txt' && mdel -i {path} ::GONE.TXT",
        MTOOLS_SKIP_CHECK="1")
    with open(path, "rb") as f:
        return f.read()


def without_trailing_zeros(data):
    return data.rstrip(b"\0") or b"\0"


def ntfs_sample():
    with gzip.open(os.path.join(root, "tests", "data", "ntfs-lastaccess.raw.gz")) as f:
        disk = f.read()
    volume = disk[128 * 512:]
    cluster = struct.unpack_from("<H", volume, 11)[0] * volume[13]
    mft = struct.unpack_from("<Q", volume, 48)[0] * cluster
    return volume, [volume[mft + 1024 * n: mft + 1024 * (n + 1)] for n in range(40)]


def file_system_seeds():
    floppy = fat_volume("floppy.img", 1440 * 1024, "mkfs.fat -n FLOPPY")
    fat16 = fat_volume("fat16.img", 16 << 20, "mkfs.fat -F 16 -n SMALL")
    fat32 = fat_volume("fat32.img", 40 << 20, "mkfs.fat -F 32 -n BIGGER")
    ntfs, records = ntfs_sample()
    for name, volume in (("fat12", floppy), ("fat16", fat16), ("fat32", fat32), ("ntfs", ntfs)):
        seed("fs_probe_fuzz", name, without_trailing_zeros(volume[:8192]))
    seed("fat_volume_fuzz", "fat12", without_trailing_zeros(floppy[:max_seed]))
    seed("carved_names_fuzz", "fat12", without_trailing_zeros(floppy[:max_seed]))
    seed("fat_volume_fuzz", "fat16", without_trailing_zeros(fat16[:max_seed]))
    seed("fat_volume_fuzz", "fat32", without_trailing_zeros(fat32[:max_seed]))
    # The partition search reads the image in chunks; boot sectors after some empty sectors.
    for name, volume in (("fat32", fat32), ("ntfs", ntfs)):
        seed("partition_fuzz", name, bytes(4096) + volume[:512])
    for n in (0, 5, 11, 36, 37):  # $MFT, the root, $Extend, a folder, a file
        if records[n][:4] == b"FILE":
            seed("libntscan_record_fuzz", f"record{n}", records[n])
            seed("ntfs_file_facts_fuzz", f"record{n}", records[n])
            seed("libntscan_extract_fuzz", f"record{n}", bytes([n % 32]) + records[n])
    seed("libntscan_run_list_fuzz", "fragments",
         bytes([0x31, 0x08, 0x00, 0x10, 0x00, 0x21, 0x04, 0x00, 0xF0, 0x01, 0x04, 0x00]))
    seed("libntscan_run_list_fuzz", "sparse", bytes([0x11, 0x10, 0x20, 0x01, 0x10, 0x00]))
    # One compressed chunk (literals, then a back-reference) and one stored chunk.
    literals = b"abcdefgh"
    chunk = bytes([0x00]) + literals + bytes([0x80]) + literals[:7] + struct.pack("<H", (7 << 12) | 12)
    seed("libntscan_lznt1_fuzz", "chunks", struct.pack("<H", 0xB000 | (len(chunk) - 1)) + chunk
         + struct.pack("<H", 0x3000 | 4095) + bytes(range(256)) * 16)


def partition_table_seeds():
    # The reader's first byte picks 512-byte sectors (even) or 4096 (odd).
    mbr = image("mbr.img", 32 * 512, "printf 'label: dos\\nstart=4,size=4,type=7\\nstart=8,size=20,type=5\\n"
                "start=10,size=4,type=c\\nstart=16,size=4,type=83\\n' | sfdisk -q {} >/dev/null 2>&1")
    gpt = image("gpt.img", 32 * 512, "printf 'label: gpt\\ntable-length: 4\\nfirst-lba: 4\\n"
                "start=4,size=8\\nstart=16,size=8\\n' | sfdisk -q {} >/dev/null 2>&1")
    seed("partition_table_fuzz", "mbr_logical_chain", b"\0" + mbr)
    seed("partition_table_fuzz", "gpt", b"\0" + gpt)


def luks2_seeds():
    # A header's binary part and JSON area; luksFormat makes the segment dynamic, the copy a fixed one.
    header = image("luks.img", 20 << 20, "printf secret | cryptsetup luksFormat --type luks2 --pbkdf pbkdf2"
                   " --pbkdf-force-iterations 1000 -q --offset 16384 {} --key-file=-")[:max_seed]
    seed("luks2_segments_fuzz", "dynamic", header)
    seed("luks2_segments_fuzz", "fixed", header.replace(b'"size":"dynamic"', b'"size":"8388608"'))


def linux_listing_seeds():
    # One section per file of the fake machine, in the target's order, each ended by a zero byte.
    fat = fat_volume("loop.img", 1440 * 1024, "mkfs.fat -n CAMERA")[:512]
    machine = [
        "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "25 21 8:2 / /media/my\\040disk rw shared:5 - vfat /dev/sda2 rw\n"
        "26 21 8:2 / /mnt/twice rw - vfat /dev/sda2 rw\n22 21 0:5 / /proc rw - proc proc rw\n",
        "2097152\n", "8:0\n", "1\n", "512\n", "Samsung SSD 860 \n",
        "1\n", "2048\n", "204800\n", "8:1\n", "2\n", "8:2\n",
        "S:disk/by-id/usb-stick\nE:ID_SERIAL=Stick_4C53\nE:ID_MODEL=Stick\n",
        "E:ID_FS_TYPE=vfat\nE:ID_FS_VERSION=FAT32\nE:ID_FS_LABEL=STICK\n",
        "2880\n", "7:0\n", "0\n", "hsqs", None, "E:ID_FS_TYPE=exfat\nE:ID_FS_LABEL=CARD\n",
    ]
    sections = [fat if s is None else s.encode() for s in machine]
    seed("linux_listing_fuzz", "machine", b"\0".join(sections))
    seed("linux_listing_fuzz", "names", b"\0".join([b"sda10", b"sda2", b"sdz", b"sdaa", b"nvme0n1p01", b"loop007"]))


def carver_seeds():
    samples = os.path.join(scratch, "samples")
    subprocess.run([sys.executable, os.path.join(root, "tests", "libcarve", "make_samples.py"), samples],
                   check=True, stdout=subprocess.DEVNULL)
    kept = set()
    for line in open(os.path.join(samples, "manifest.txt")):
        name, extension = line.split()
        data = open(os.path.join(samples, name), "rb").read()
        if len(data) <= max_seed and extension not in kept:
            kept.add(extension)
            seed("fuzz_carvers", extension, data)
    seed("fuzz_carve_config", "config", b"# carve pictures only, none too small\n* off\njpg on\n"
         b"jpg min 4K\npng on\npng max 20M\nzip max 1G\nbad line\n")


def text_seeds():
    language = open(os.path.join(root, "src", "i18n", "language.ini"), "rb").read()
    sections = [at for at in range(len(language)) if language.startswith(b"\n[", at)]
    seed("fuzz_language_file", "two_languages", language[:sections[1]] if len(sections) > 1 else language[:8192])
    seed("fat_path_fuzz", "long_names", "/Sub Folder \u00c4\u0436/X.TXT".encode("utf-16-le"))
    seed("fat_path_fuzz", "short_names", "\\SUB\\LOOP\\..\\X.TXT".encode("utf-16-le"))
    device = "\\\\?\\Volume{0a1b2c3d-0000-0000-0000-000000100000}\\".encode()
    records = b"".join(struct.pack("<qqq8s", i, 4096 * i, 1000 + i, ext)
                       for i, ext in enumerate([b"jpg", b"png", b"docx"]))
    seed("fuzz_scan_results", "three_files", device.ljust(256, b"\0") + records)
    # The third version: live marks, a copy of the first file, an origin.
    judged = (device.ljust(240, b"\0") + b"ZORVSAV\x03" + struct.pack("<q", 3) + records +
              struct.pack("<q", 3) + b"\x01\x00\x00" + struct.pack("<qqq", 1, 2, 0) +
              struct.pack("<qqqq", 1, 1577934246, 0, 0) + struct.pack("<H", 3) + b"fat" +
              struct.pack("<H", 10) + b"/DCIM/a.pn")
    seed("fuzz_scan_results", "judged_files", judged)


file_system_seeds()
partition_table_seeds()
luks2_seeds()
linux_listing_seeds()
carver_seeds()
text_seeds()
subprocess.run(["rm", "-rf", scratch], check=True)
