#!/usr/bin/python3
# Debian's own python3: python3-pil is installed for it.
"""Draws a file of screen cells (from screen_cells, or from a failing unit
test) as the PC showed it: the 8x16 VGA font of the Linux console, in code
page 437 order, and the 16-colour VGA palette, 640x400 pixels.

usage: screen_png.py CELLS OUT.png
"""
import gzip
import sys

ROWS, COLS = 25, 80
CELL_W, CELL_H = 8, 16
FONT = "/usr/share/consolefonts/default8x16.psf.gz"   # Debian's console-data
CURSOR_LINES = (14, 15)     # the text-mode cursor: the two lines under the glyph

# The VGA text palette: black, blue, green, cyan, red, magenta, brown,
# light grey, and their bright forms.
PALETTE = [
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
]


def fail(msg):
    sys.exit("screen_png: " + msg)


def load_font(path):
    """The 256 glyphs of a PSF 1 font of 8x16, each 16 bytes of a row."""
    try:
        with gzip.open(path) as f:
            data = f.read()
    except OSError as e:
        fail(f"cannot read the font {path} ({e.strerror or e}); "
             "it comes with Debian's console-data package: scripts/deps pictures")
    if data[:2] != b"\x36\x04" or data[3] != CELL_H:
        fail(f"{path} is not a PSF 1 font of 8x16")
    glyphs = data[4:4 + 256 * CELL_H]
    if len(glyphs) < 256 * CELL_H:
        fail(f"{path} holds fewer than 256 glyphs")
    # Where the font says which character each glyph is, make sure that it
    # is code page 437's order: C cedilla at 0x80, a box-drawing line at 0xC4.
    if data[2] & 0x02:
        table = data[4 + (512 if data[2] & 0x01 else 256) * CELL_H:]
        words = [int.from_bytes(table[i:i + 2], "little") for i in range(0, len(table) - 1, 2)]
        glyph, chars = 0, {}
        for u in words:
            if u == 0xFFFF:
                glyph += 1
            else:
                chars.setdefault(glyph, set()).add(u)
        if 0x00C7 not in chars.get(0x80, ()) or 0x2500 not in chars.get(0xC4, ()):
            fail(f"{path} is not in code page 437 order")
    return glyphs


def load_cells(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")
    if len(data) != ROWS * COLS * 2 + 2:
        fail(f"{path} is not a file of {ROWS}x{COLS} cells")
    return data


def draw(cells, glyphs):
    """One palette index a pixel, row after row."""
    w = COLS * CELL_W
    px = bytearray(w * ROWS * CELL_H)
    crow, ccol = cells[-2], cells[-1]
    for r in range(ROWS):
        for c in range(COLS):
            ch, attr = cells[2 * (r * COLS + c)], cells[2 * (r * COLS + c) + 1]
            fg, bg = attr & 15, (attr >> 4) & 7
            cursor = (r + 1, c + 1) == (crow, ccol)
            for y in range(CELL_H):
                bits = glyphs[ch * CELL_H + y]
                if cursor and y in CURSOR_LINES:
                    bits = 0xFF
                at = (r * CELL_H + y) * w + c * CELL_W
                for x in range(CELL_W):
                    px[at + x] = fg if bits & (0x80 >> x) else bg
    return bytes(px)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    try:
        from PIL import Image
    except ImportError:
        fail("python3-pil is missing: scripts/deps pictures")
    glyphs = load_font(FONT)
    cells = load_cells(sys.argv[1])
    img = Image.frombytes("P", (COLS * CELL_W, ROWS * CELL_H), draw(cells, glyphs))
    img.putpalette([v >> s & 0xFF for v in PALETTE for s in (16, 8, 0)])
    img.save(sys.argv[2], optimize=True)


if __name__ == "__main__":
    main()
