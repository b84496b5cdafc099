#!/usr/bin/env python3
"""Two images of one FAT volume the same, byte for byte, but for the dates
and times in their directory entries (the two runs wrote at other
moments). Prints where they differ otherwise and fails.

Usage: fat_same.py A.img B.img
"""
import sys

# The bytes of a 32-byte directory entry that hold a date or a time: the
# creation time and date (13-17), the access date (18-19), the write time
# and date (22-25).
TIMES = set(range(13, 20)) | set(range(22, 26))


def main():
    a = open(sys.argv[1], "rb").read()
    b = open(sys.argv[2], "rb").read()
    if len(a) != len(b):
        sys.exit("the images differ in size: %d and %d bytes" % (len(a), len(b)))
    bad = []
    for i in range(len(a)):
        if a[i] == b[i]:
            continue
        entry = a[i - i % 32:i - i % 32 + 32]
        # a short entry, in use or deleted (a removal leaves its times
        # behind): never a long-name slot's, whose bytes there are a name
        if i % 32 in TIMES and entry[0] != 0 and entry[11] & 0x0F != 0x0F:
            continue
        bad.append(i)
    if bad:
        sys.exit("the images differ at %d bytes, first at offset %d" % (len(bad), bad[0]))


main()
