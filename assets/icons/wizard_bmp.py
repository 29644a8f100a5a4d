#!/usr/bin/env python3
"""Makes the installer's side picture (its first and last pages) from a rendering of the icon:
a 164 x 314 px 24-bit BMP, white, with the icon centred near its top. Standard library only.

    wizard_bmp.py OUT.bmp ICON.png

ICON.png is an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes) no wider than 164 px.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT, TOP = 164, 314, 40


def read_rgba_png(path: str) -> tuple[int, int, list[bytes]]:
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG image")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError("no header")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError("not an 8-bit RGBA, non-interlaced image")
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytes(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = rows[-1]
    return width, height, rows


def main(argv: list[str]) -> int:
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        width, height, rows = read_rgba_png(argv[2])
    except ValueError as error:
        print(f"wizard_bmp.py: {argv[2]}: {error}", file=sys.stderr)
        return 1
    if width > WIDTH or TOP + height > HEIGHT:
        print(f"wizard_bmp.py: {argv[2]}: {width}x{height} does not fit", file=sys.stderr)
        return 1
    left = (WIDTH - width) // 2
    canvas = [bytearray(b"\xff" * (WIDTH * 3)) for _ in range(HEIGHT)]
    for y, row in enumerate(rows):
        line = canvas[TOP + y]
        for x in range(width):
            r, g, b, alpha = row[x * 4:x * 4 + 4]
            # Blended over white, stored blue first.
            for i, value in enumerate((b, g, r)):
                line[(left + x) * 3 + i] = (value * alpha + 255 * (255 - alpha)) // 255
    pad = (4 - WIDTH * 3 % 4) % 4
    pixels = b"".join(bytes(canvas[y]) + b"\0" * pad for y in reversed(range(HEIGHT)))
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(argv[1], "wb") as f:
        f.write(header + info + pixels)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
