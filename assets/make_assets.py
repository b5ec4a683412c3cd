#!/usr/bin/env python3
"""Writes the sample images from the pixel maps below.

player.bmp and tile.bmp are 24-bit BMP files (rows bottom-up, padded to four
bytes); the window icon is written as PNG files in every size the window uses,
each pixel of the 16 x 16 map becoming a square block so the art stays crisp,
and as one Windows icon holding nine of those images.
Run it from anywhere: python3 assets/make_assets.py
"""
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The sprite: a mage in a blue hat and red robe with a green sash, on pure
# white (the transparent background). Rows shorter than 32 are padded with
# background on the right. It fits on the 40 x 40 tile, so that every frame
# is composed afresh over the tile and nothing of the last one smears.
PLAYER_WIDTH, PLAYER_HEIGHT = 32, 40
PLAYER_MAP = """
................................
..............KK
.............KBBK
............KBBBBK
............KBYBBK
...........KBBBBBBK
..........KBBBBBBBBK
.........KBBBBBBBBBBK
.......KKbbbbbbbbbbbbKK
......KbbbbbbbbbbbbbbbbK
.......KKKKHHHHHHHHKKKK
..........KHSSSSSSHK
..........KSSSSSSSSK
..........KSWESSWESK
..........KSSSssSSSK
..........KSSSSSSSSK
...........KSSRRSSK
............KKSSKK
..........KKRRRRRRKK
.........KRRRRYYRRRRK
........KSKRRRYYRRRKSK
.......KSSKRRRRRRRRKSSK
.......KSKRRRRRRRRRRKSK
.......KSKrRRRRRRRRrKSK
.......KSKGGGGYYGGGGKSK
.......KSKggggYYggggKSK
.......KSSKRRRRRRRRKSSK
........KKRRRRRRRRRRKK
.........KrRRRRRRRRrK
.........KrRRRRRRRRrK
........KrRRRRRRRRRRrK
........KKKKKKKKKKKKKK
..........KBBBKKBBBK
..........KBBbKKbBBK
..........KbbbKKbbbK
..........KLLLKKLLLK
.........KLLLLKKLLLLK
.........KLLLLKKLLLLK
.........KKKKKKKKKKKK
................................
"""

PLAYER_COLOURS = {  # (red, green, blue)
    ".": (255, 255, 255),
    "K": (0, 0, 0),
    "S": (236, 184, 140),
    "s": (196, 132, 96),
    "R": (220, 28, 28),
    "r": (140, 12, 12),
    "G": (40, 184, 64),
    "g": (16, 112, 32),
    "B": (40, 72, 224),
    "b": (20, 32, 140),
    "Y": (244, 204, 40),
    "H": (112, 60, 20),
    "W": (248, 248, 248),
    "E": (24, 24, 64),
    "L": (140, 88, 40),
}

# The window icon: a yellow spark over a blue orb.
ICON_MAP = """
................
......KKKK......
....KKbbbbKK....
...KbbBBBBbbK...
..KbBBBYYBBBbK..
..KbBBYWWYBBbK..
.KbBBBYWWYBBBbK.
.KbBYYWWWWYYBbK.
.KbBYYWWWWYYBbK.
.KbBBBYWWYBBBbK.
..KbBBYWWYBBbK..
..KbBBBYYBBBbK..
...KbbBBBBbbK...
....KKbbbbKK....
......KKKK......
................
"""

ICON_COLOURS = {  # (red, green, blue, alpha)
    ".": (0, 0, 0, 0),
    "K": (16, 16, 48, 255),
    "b": (24, 40, 150, 255),
    "B": (56, 96, 236, 255),
    "Y": (250, 210, 48, 255),
    "W": (255, 250, 220, 255),
}
ICON_SIZES = (16, 32, 48, 64, 96, 128)


def parse_map(text, width, height):
    rows = [line for line in text.strip("\n").split("\n")]
    if len(rows) != height:
        raise SystemExit(f"pixel map has {len(rows)} rows, expected {height}")
    for index, row in enumerate(rows):
        if len(row) > width:
            raise SystemExit(f"pixel map row {index} is wider than {width}")
    return [row.ljust(width, ".") for row in rows]


def write_bmp24(path, width, height, pixel):
    """pixel(x, y) gives (red, green, blue) with y = 0 the top row."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            red, green, blue = pixel(x, y)
            row += bytes((blue, green, red))
        row += bytes(stride - len(row))
        data += row
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def write_png(path, size, pixel, height=None):
    """pixel(x, y) gives (red, green, blue, alpha); size x size pixels, or
    size x height."""
    width, height = size, height or size
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_image(size, pixel, bits):
    """One icon image as a DIB: 8 bits (a palette of the art's colours, the
    transparent one left to the mask) or 32 bits (BGRA), then the 1-bit AND
    mask, rows bottom-up and padded to four bytes."""
    colours = sorted({pixel(x, y)[:3] for y in range(size) for x in range(size) if pixel(x, y)[3] >= 128})
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bits, 0, 0, 0, 0,
                         256 if bits == 8 else 0, 0)
    body = bytearray()
    if bits == 8:
        palette = colours + [(0, 0, 0)] * (256 - len(colours))
        for red, green, blue in palette:
            body += bytes((blue, green, red, 0))
    for y in reversed(range(size)):
        for x in range(size):
            red, green, blue, alpha = pixel(x, y)
            if bits == 8:
                body.append(colours.index((red, green, blue)) if alpha >= 128 else 0)
            else:
                body += bytes((blue, green, red, alpha))
    mask_row = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        row = bytearray(mask_row)
        for x in range(size):
            if pixel(x, y)[3] < 128:
                row[x // 8] |= 0x80 >> (x % 8)
        body += row
    return header + bytes(body)


def write_ico(path, images):
    """images: (size, bits, dib) in the order the icon lists them."""
    offset = 6 + 16 * len(images)
    directory, data = bytearray(), bytearray()
    for size, bits, dib in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, bits, len(dib), offset + len(data))
        data += dib
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(images)) + bytes(directory) + bytes(data))


def tile_pixel(x, y):
    """A 40 x 40 flagstone floor tile: four stones with dark mortar joints and
    a little deterministic grain, so neighbouring tiles read as one floor."""
    stone_x, stone_y = x % 20, y % 20
    if stone_x in (0, 19) or stone_y in (0, 19):
        return (74, 64, 52)
    grain = ((x * 7 + y * 13 + (x * y) % 5) % 9) - 4
    shade = (x // 20 + y // 20) % 2 * 10
    highlight = 14 if stone_x == 1 or stone_y == 1 else 0
    return tuple(max(0, min(254, base + grain + shade + highlight)) for base in (150, 132, 104))


# The sample character: the mage idling (a breath: the body a pixel lower)
# and walking (the legs stepping apart and together, the body bobbing), as
# one sheet of 32 x 40 frames with its data beside it, the way pixel
# editors export an animated character.
WALKER_FRAMES = [  # (body down by, left leg right by, right leg right by, ms)
    (0, 0, 0, 400), (1, 0, 0, 400),
    (0, -1, 1, 120), (1, 0, 0, 120), (0, 1, -1, 120), (1, 0, 0, 120),
]
WALKER_TAGS = [("idle", 0, 1, "pingpong"), ("walk", 2, 5, "forward")]
LEGS_FROM = 32


def walker_pixel(rows, frame, x, y):
    """(red, green, blue, alpha) of the character's frame at (x, y)."""
    bob, left, right, _ = WALKER_FRAMES[frame]
    body_y = y - bob
    if 0 <= body_y < LEGS_FROM and rows[body_y][x] != ".":
        return PLAYER_COLOURS[rows[body_y][x]] + (255,)
    if y >= LEGS_FROM:
        for shift, half in ((left, range(0, 16)), (right, range(16, 32))):
            source = x - shift
            if source in half and rows[y][source] != ".":
                return PLAYER_COLOURS[rows[y][source]] + (255,)
    return (255, 255, 255, 0)


def write_walker(rows):
    count = len(WALKER_FRAMES)
    write_png(os.path.join(HERE, "walker.png"), PLAYER_WIDTH * count,
              lambda x, y: walker_pixel(rows, x // PLAYER_WIDTH, x % PLAYER_WIDTH, y), PLAYER_HEIGHT)
    frames = []
    for i, (_, _, _, ms) in enumerate(WALKER_FRAMES):
        rect = {"x": i * PLAYER_WIDTH, "y": 0, "w": PLAYER_WIDTH, "h": PLAYER_HEIGHT}
        frames.append({"filename": f"walker {i}", "frame": rect, "rotated": False, "trimmed": False,
                       "spriteSourceSize": dict(rect, x=0), "sourceSize": {"w": PLAYER_WIDTH, "h": PLAYER_HEIGHT},
                       "duration": ms})
    tags = [{"name": name, "from": first, "to": last, "direction": direction}
            for name, first, last, direction in WALKER_TAGS]
    data = {"frames": frames, "meta": {"image": "walker.png", "format": "RGBA8888",
                                       "size": {"w": PLAYER_WIDTH * count, "h": PLAYER_HEIGHT}, "scale": "1",
                                       "frameTags": tags}}
    with open(os.path.join(HERE, "walker.json"), "w") as out:
        json.dump(data, out, indent=1)
        out.write("\n")


def main():
    rows = parse_map(PLAYER_MAP, PLAYER_WIDTH, PLAYER_HEIGHT)
    write_bmp24(os.path.join(HERE, "player.bmp"), PLAYER_WIDTH, PLAYER_HEIGHT,
                lambda x, y: PLAYER_COLOURS[rows[y][x]])
    write_bmp24(os.path.join(HERE, "tile.bmp"), 40, 40, tile_pixel)
    write_walker(rows)
    icon = parse_map(ICON_MAP, 16, 16)
    for size in ICON_SIZES:
        scale = size // 16
        write_png(os.path.join(HERE, "icons", f"icon-{size}.png"), size,
                  lambda x, y: ICON_COLOURS[icon[y // scale][x // scale]])
    # The executable's icon on Windows: 16, 32 and 48 pixels at 8 and at 32
    # bits a pixel, 64, 96 and 128 at 32 bits.
    images = []
    for size, bits in [(16, 8), (32, 8), (48, 8), (16, 32), (32, 32), (48, 32), (64, 32), (96, 32), (128, 32)]:
        scale = size // 16
        images.append((size, bits, ico_image(size, lambda x, y: ICON_COLOURS[icon[y // scale][x // scale]], bits)))
    write_ico(os.path.join(HERE, "icons", "Project1.ico"), images)


if __name__ == "__main__":
    main()
