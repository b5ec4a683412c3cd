#!/usr/bin/env python3
"""Writes the seed corpus: one small file per BMP and PNG variant the
decoders read, so that fuzzing starts from every code path.
Run: python3 fuzz/make_corpus.py"""
import os
import struct
import zlib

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


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


# Adam7: (first x, first y, step x, step y) of each pass.
ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))


def png(width, height, colour_type, depth, sample, extra=b"", interlaced=False):
    """sample(x, y) gives the pixel's channel values at the file's depth."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]

    def row(xs, y):
        bits, out = 0, bytearray()
        acc = 0
        for x in xs:
            for value in sample(x, y)[:channels]:
                if depth == 16:
                    out += struct.pack(">H", value)
                elif depth == 8:
                    out.append(value)
                else:
                    acc = acc << depth | value
                    bits += depth
                    if bits == 8:
                        out.append(acc)
                        acc, bits = 0, 0
        if bits:
            out.append(acc << (8 - bits))
        return b"\0" + bytes(out)

    raw = b""
    passes = ADAM7 if interlaced else ((0, 0, 1, 1),)
    for x0, y0, dx, dy in passes:
        xs = range(x0, width, dx)
        if not xs:
            continue
        for y in range(y0, height, dy):
            raw += row(xs, y)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, int(interlaced))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + extra + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


PLTE = png_chunk(b"PLTE", bytes([255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255]))
SEEDS.update({
    "palette-2bit.png": png(5, 3, 3, 2, lambda x, y: ((x + y) % 4,), PLTE),
    "palette-8bit-trns.png": png(4, 3, 3, 8, lambda x, y: ((x * y) % 4,), PLTE + png_chunk(b"tRNS", bytes([0, 127, 128]))),
    "grey-1bit.png": png(9, 2, 0, 1, lambda x, y: ((x ^ y) & 1,)),
    "grey-16bit-trns.png": png(3, 3, 0, 16, lambda x, y: (x * 20000 + y,), png_chunk(b"tRNS", struct.pack(">H", 1))),
    "grey-alpha-8bit.png": png(3, 2, 4, 8, lambda x, y: (x * 90, y * 200)),
    "rgb-8bit.png": png(5, 3, 2, 8, lambda x, y: (x * 50, y * 80, 200)),
    "rgb-16bit-text.png": png(3, 2, 2, 16, lambda x, y: (x * 30000, y * 60000, 65535),
                              png_chunk(b"tEXt", b"Comment\0seed") + png_chunk(b"gAMA", struct.pack(">I", 45455))),
    "rgba-8bit-interlaced.png": png(11, 9, 6, 8, lambda x, y: (x * 20, y * 25, 90, (x * y * 13) % 256),
                                    interlaced=True),
    "rgba-16bit.png": png(2, 2, 6, 16, lambda x, y: (x * 65535, 0, y * 65535, 32767 + x)),
})


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
