#!/usr/bin/env python3
"""Draws the artwork of the toast and shadow windows of the sample skin.

Run from the source root: python3 tools/addon_art/make_addon_art.py
Writes resources/themes/sample/shadow/shadow.png and
resources/themes/sample/toast/close_{normal,hot,pushed}.png.
"""
import math
import os
import struct
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, straight alpha."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def shadow(band, inner, peak):
    """A soft shadow around a transparent centre: |band| pixels wide on each
    side, |inner| pixels of centre, alpha falling from |peak| at the centre's
    edge to 0 at the outer edge (Gaussian-like)."""
    size = 2 * band + inner
    lo, hi = band, band + inner
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx = max(lo - x - 0.5, 0, x + 0.5 - hi)
            dy = max(lo - y - 0.5, 0, y + 0.5 - hi)
            d = math.hypot(dx, dy)
            if dx == 0 and dy == 0:
                a = 0  # Under the owner: nothing to draw.
            else:
                t = min(d / band, 1.0)
                a = int(round(peak * math.exp(-4.0 * t * t) * (1.0 - t)))
            row.append((0, 0, 0, a))
        rows.append(row)
    return size, rows


def close_glyph(size, colour, background):
    """A 'x' of two anti-aliased strokes over an optional round background."""
    rows = []
    c = (size - 1) / 2.0
    arm = size * 0.28
    for y in range(size):
        row = []
        for x in range(size):
            px, py = x - c, y - c
            # Distance to the two diagonals, limited to the arm length.
            d = min(abs(px - py), abs(px + py)) / math.sqrt(2)
            along = max(abs(px), abs(py))
            cover = max(0.0, min(1.0, 1.6 - d)) if along <= arm + 0.5 else 0.0
            r, g, b = colour
            if background:
                br, bg, bb, ba = background
                disc = max(0.0, min(1.0, c + 0.5 - math.hypot(px, py)))
                a_bg = ba * disc
                a = cover * 255 + a_bg * (1 - cover)
                if a <= 0:
                    row.append((0, 0, 0, 0))
                    continue
                mix = lambda fg, bgc: int(round((fg * cover * 255 + bgc * a_bg * (1 - cover)) / a))
                row.append((mix(r, br), mix(g, bg), mix(b, bb), int(round(a))))
            else:
                row.append((r, g, b, int(round(cover * 255))))
        rows.append(row)
    return rows


def main():
    root = os.path.join("resources", "themes", "sample")
    size, rows = shadow(band=14, inner=4, peak=110)
    write_png(os.path.join(root, "shadow", "shadow.png"), size, size, rows)
    glyph = (0xE8, 0xEC, 0xF2)
    write_png(os.path.join(root, "toast", "close_normal.png"), 16, 16, close_glyph(16, glyph, None))
    write_png(os.path.join(root, "toast", "close_hot.png"), 16, 16,
              close_glyph(16, (0xFF, 0xFF, 0xFF), (0x5A, 0x6B, 0x88, 255)))
    write_png(os.path.join(root, "toast", "close_pushed.png"), 16, 16,
              close_glyph(16, (0xFF, 0xFF, 0xFF), (0x3D, 0x6F, 0xB6, 255)))


if __name__ == "__main__":
    main()
