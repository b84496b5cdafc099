#!/usr/bin/env python3
"""Damages a FAT12/16 volume image (from its first sector) the way a
faulty tool or disk would, for the tests of what the installer refuses.

Usage: fat_damage.py IMAGE HOW [NAME [NAME2]]
  loop NAME         the last cluster of NAME's chain points back to its first
  crosslink A B     B's chain goes on into A's first cluster
  fats              the second FAT differs from the first in a used entry
  garbage DIR       the first cluster of directory DIR filled with 0xFF
                    bytes, which are no entries
NAMEs are mtools' (::/AUTOEXEC.BAT); the clusters come from mshowfat.
"""
import re
import struct
import subprocess
import sys


def layout(img):
    with open(img, "rb") as f:
        b = f.read(512)
    bps, spc, res, nfats, roots = struct.unpack_from("<HBHBH", b, 11)
    spf = struct.unpack_from("<H", b, 22)[0]
    total = struct.unpack_from("<H", b, 19)[0] or struct.unpack_from("<I", b, 32)[0]
    first_data = res + nfats * spf + (roots * 32 + bps - 1) // bps
    clusters = (total - first_data) // spc
    bits = 12 if clusters < 4085 else 16
    return bps, spc, res, nfats, spf, first_data, bits


def chain(img, name):
    out = subprocess.run(["mshowfat", "-i", img, name], capture_output=True, text=True).stdout
    cl = []
    for a, b in re.findall(r"<(\d+)(?:-(\d+))?>", out):
        cl.extend(range(int(a), int(b or a) + 1))
    if not cl:
        sys.exit("no chain for " + name)
    return cl


def set_entry(f, img, fat, c, value):
    bps, spc, res, nfats, spf, first_data, bits = layout(img)
    base = (res + fat * spf) * bps
    if bits == 16:
        f.seek(base + c * 2)
        f.write(struct.pack("<H", value))
        return
    off = base + c * 3 // 2
    f.seek(off)
    w = struct.unpack("<H", f.read(2))[0]
    w = (w & 0x000F) | (value << 4) if c & 1 else (w & 0xF000) | value
    f.seek(off)
    f.write(struct.pack("<H", w & 0xFFFF))


def main():
    img, how = sys.argv[1], sys.argv[2]
    bps, spc, res, nfats, spf, first_data, bits = layout(img)
    with open(img, "r+b") as f:
        if how == "loop":
            cl = chain(img, sys.argv[3])
            for fat in range(nfats):
                set_entry(f, img, fat, cl[-1], cl[0])
        elif how == "crosslink":
            a, b = chain(img, sys.argv[3]), chain(img, sys.argv[4])
            for fat in range(nfats):
                set_entry(f, img, fat, b[-1], a[0])
        elif how == "fats":
            set_entry(f, img, 1, 2, 0)
        elif how == "garbage":
            c = chain(img, sys.argv[3])[0]
            f.seek((first_data + (c - 2) * spc) * bps)
            f.write(b"\xff" * (spc * bps))
        else:
            sys.exit("unknown way: " + how)


main()
