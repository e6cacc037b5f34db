#!/usr/bin/env python3
"""Draws the 32 x 32 window icon snvl_gui.png: a rounded tile with a sound wave under a veil.

Run it again after a change: python3 gui/make_icon.py gui/snvl_gui.png
"""
import math
import struct
import sys
import zlib

SIZE = 32
SUB = 4  # supersampling per axis


def coverage(px, py, inside):
    hits = 0
    for sy in range(SUB):
        for sx in range(SUB):
            if inside(px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB):
                hits += 1
    return hits / (SUB * SUB)


def in_tile(x, y):
    r, lo, hi = 6.0, 1.0, 31.0
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def wave_y(x):
    return 18.0 + 7.0 * math.sin((x - 4.0) / 24.0 * 2.0 * math.pi * 1.5) * math.exp(-((x - 16.0) / 14.0) ** 2)


def in_wave(x, y):
    return 4.0 <= x <= 28.0 and abs(y - wave_y(x)) <= 1.3


def in_veil(x, y):
    return 6.0 <= y <= 12.0 + 1.5 * math.sin(x / 5.0) and 4.0 <= x <= 28.0


def blend(dst, src, alpha):
    return tuple(d * (1 - alpha) + s * alpha for d, s in zip(dst, src))


def pixel(px, py):
    tile = coverage(px, py, in_tile)
    if tile == 0:
        return (0, 0, 0, 0)
    t = py / SIZE
    color = (20 + 30 * t, 60 + 40 * t, 120 + 50 * t)  # deep blue, lighter downwards
    color = blend(color, (235, 240, 255), 0.35 * coverage(px, py, in_veil))
    color = blend(color, (255, 210, 90), coverage(px, py, in_wave))
    return tuple(int(round(c)) for c in color) + (int(round(255 * tile)),)


def png(rows):
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "snvl_gui.png"
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(out, "wb") as f:
        f.write(png(rows))


if __name__ == "__main__":
    main()
