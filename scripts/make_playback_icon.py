#!/usr/bin/env python3
"""Draws QXM-Playback's program icon (picture 130) at 32 and 16 pixels:
resources/bitmaps/130.png and resources/bitmaps/130_16.png. Standard library only; run it
again after changing the drawing."""
import os
import struct
import zlib

BACK = (28, 58, 94)  # dark blue tile
RIM = (120, 170, 220)
PLAY = (245, 245, 245)
DOT = (220, 40, 40)  # the recording dot


def inside(x, y):
    """Colour at the point (x, y) of a 1x1 tile, or None outside the tile."""
    r = 0.16  # corner radius
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
    if d > r:
        return None
    if d > r - 0.06:
        return RIM
    if (x - 0.76) ** 2 + (y - 0.24) ** 2 < 0.11 ** 2:
        return DOT
    # Play triangle: points (0.33, 0.27), (0.33, 0.77), (0.75, 0.52).
    if x >= 0.33 and abs(y - 0.52) <= 0.25 * (0.75 - x) / 0.42:
        return PLAY
    return BACK


def draw(size, samples=8):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = inside((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, n * 255 // samples**2])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "bitmaps")
    for size, name in ((32, "130.png"), (16, "130_16.png")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(draw(size))
