#!/usr/bin/env python3
"""Writes the seed corpus: one small file per BMP variant the decoder reads,
so that fuzzing starts from every code path. Run: python3 fuzz/make_corpus.py"""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def bmp(width, height, bits, data, palette=(), compression=0, header=40, masks=None):
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
        pal = b"".join(bytes(c[:3]) for c in palette)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, len(data), 2835, 2835,
                           len(palette), 0)
        if masks:
            info += struct.pack("<III", *masks)
        info += bytes(header - len(info)) if header > len(info) else b""
        pal = b"".join(bytes(c[:3]) + b"\0" for c in palette)
    offset = 14 + len(info) + len(pal)
    return struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset) + info + pal + data


def rows(width, height, bytes_per_row):
    stride = (len(bytes_per_row(0)) + 3) & ~3
    return b"".join(bytes_per_row(y).ljust(stride, b"\0") for y in range(height))


PALETTE = [(255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 255, 255)]
SEEDS = {
    "1bit.bmp": bmp(9, 3, 1, rows(9, 3, lambda y: bytes([0b10110011, 0b10000000])), PALETTE[:2]),
    "4bit.bmp": bmp(5, 3, 4, rows(5, 3, lambda y: bytes([0x01, 0x23, 0x10])), PALETTE),
    "8bit.bmp": bmp(5, 3, 8, rows(5, 3, lambda y: bytes([0, 1, 2, 3, y % 4])), PALETTE),
    "8bit-topdown.bmp": bmp(3, -3, 8, rows(3, 3, lambda y: bytes([1, 2, 3])), PALETTE),
    "8bit-os2.bmp": bmp(4, 2, 8, rows(4, 2, lambda y: bytes([0, 1, 2, 3])), PALETTE, header=12),
    "16bit-555.bmp": bmp(3, 2, 16, rows(3, 2, lambda y: struct.pack("<HHH", 0x7C00, 0x03E0, 0x7FFF))),
    "16bit-565.bmp": bmp(3, 2, 16, rows(3, 2, lambda y: struct.pack("<HHH", 0xF800, 0x07E0, 0xFFFF)),
                         compression=3, masks=(0xF800, 0x07E0, 0x001F)),
    "24bit.bmp": bmp(5, 3, 24, rows(5, 3, lambda y: bytes(range(y, y + 15)))),
    "32bit.bmp": bmp(2, 2, 32, rows(2, 2, lambda y: bytes([1, 2, 3, 4, 5, 6, 7, 8]))),
    "32bit-v5.bmp": bmp(2, 2, 32, rows(2, 2, lambda y: bytes([1, 2, 3, 255, 5, 6, 7, 255])), compression=3,
                        header=124, masks=(0xFF0000, 0xFF00, 0xFF)),
    "rle8.bmp": bmp(6, 3, 8, bytes([3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 6, 2, 0, 0, 0, 2, 1, 1, 2, 3, 0, 1]), PALETTE,
                    compression=1),
    "rle4.bmp": bmp(6, 2, 4, bytes([4, 0x12, 0, 0, 0, 3, 0x31, 0x20, 2, 0x33, 0, 1]), PALETTE, compression=2),
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
