#!/usr/bin/env python3
"""Packs PNG images into one .ico file, each stored as PNG (as Windows reads icons of 48 and
256 px). Standard library only.

    png_ico.py OUT.ico IMAGE.png...
"""
import struct
import sys


def png_size(data: bytes) -> tuple[int, int]:
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise ValueError("not a PNG image")
    return struct.unpack(">II", data[16:24])


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out, paths = argv[1], argv[2:]
    images = []
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            width, height = png_size(data)
        except ValueError as error:
            print(f"png_ico.py: {path}: {error}", file=sys.stderr)
            return 1
        if not (1 <= width <= 256 and 1 <= height <= 256):
            print(f"png_ico.py: {path}: {width}x{height} is larger than an icon holds", file=sys.stderr)
            return 1
        images.append((width, height, data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for width, height, data in images:
        # A size of 256 is written as 0; 32 bits per pixel, one plane.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
