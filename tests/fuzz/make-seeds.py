#!/usr/bin/env python3
"""Writes the small seed files of the fuzz corpus: BMP and TGA variants and
palette files, each a few dozen bytes, made from their formats' layouts."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")
os.makedirs(here, exist_ok=True)

PIXELS = [[0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF], [0x000000, 0xFF0000, 0xFF0000, 0x00FF00]]


def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)


def bitfield_bmp(header):
    masks = struct.pack("<4I", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info = struct.pack("<IiiHHIIiiII", header, 4, 2, 1, 32, 3, 32, 2835, 2835, 0, 0) + masks
    if header >= 108:
        info += b"BGRs" + bytes(48)
    if header >= 124:
        info += struct.pack("<4I", 4, 0, 0, 0)
    pixels = b"".join(struct.pack("<I", 0xFF000000 | p) for row in reversed(PIXELS) for p in row)
    offset = 14 + header
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


def rle_bmp(four_bits):
    data = bytes([1, 0x00, 2, 0x11, 1, 0x22, 0, 0, 2, 0x12, 2, 0x34, 0, 0, 0, 1]) if four_bits \
        else bytes([1, 0, 2, 1, 1, 2, 0, 0, 1, 1, 1, 2, 1, 3, 1, 4, 0, 0, 0, 1])
    palette = b"".join(struct.pack("<I", c) for c in [0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF] + [0] * 11)
    info = struct.pack("<IiiHHIIiiII", 40, 4, 2, 1, 4 if four_bits else 8, 2 if four_bits else 1,
                       len(data), 2835, 2835, 16, 0)
    offset = 14 + 40 + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def tga(bits, run_length, top):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if run_length else 2, 0, 0, 0, 0, 0, 4, 2, bits,
                         (0x20 if top else 0) | (8 if bits == 32 else 0))

    def pixel(rgb):
        return bytes([rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16]) + (b"\xff" if bits == 32 else b"")

    body = b""
    for row in (PIXELS if top else list(reversed(PIXELS))):
        if run_length:
            body += b"\x03" + b"".join(pixel(p) for p in row)
        else:
            body += b"".join(pixel(p) for p in row)
    return header + body + bytes(8) + b"TRUEVISION-XFILE.\x00"


write("v3-56-alpha.bmp", bitfield_bmp(56))
write("v4.bmp", bitfield_bmp(108))
write("v5.bmp", bitfield_bmp(124))
write("rle8.bmp", rle_bmp(False))
write("rle4.bmp", rle_bmp(True))
write("bottom-24.tga", tga(24, False, False))
write("top-32.tga", tga(32, False, True))
write("rle-24.tga", tga(24, True, False))
write("rle-32-top.tga", tga(32, True, True))
write("palette.bin", bytes(range(64)))
