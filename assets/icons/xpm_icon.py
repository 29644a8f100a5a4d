#!/usr/bin/env python3
"""Turns Quorvel's XPM pixmaps into a Windows .ico (palette DIBs with an AND mask) or an RGBA PNG.

Standard library only, and the output depends on nothing but the input files, so the build stays
reproducible. An icon may also hold 32-bit images with alpha (--rgba), from a pixmap or from an
RGBA PNG rendered from the drawing, which Windows takes before the palette ones at their size.

    xpm_icon.py ico OUT.ico [--bpp 4|8] IN.xpm [IN.xpm ...] [--rgba IN.xpm|IN.png ...]
    xpm_icon.py png OUT.png IN.xpm
"""

import argparse
import os
import re
import struct
import sys
import tempfile
import zlib

TRANSPARENT = None  # the colour value of a "c None" entry

# The colour keys an XPM colour line may carry; only "c" (colour display) is used here.
COLOUR_KEYS = ("m", "s", "g4", "g", "c")

# Windows reads the icon directory's width and height as one byte each, 0 meaning 256.
MAX_ICON_SIDE = 256


class XpmError(Exception):
    """A pixmap that cannot be read, or cannot be stored at the depth asked for."""


class Pixmap:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        # Row by row from the top, each pixel an (r, g, b) tuple or TRANSPARENT.
        self.pixels = pixels


def _c_strings(text):
    """Returns the string literals of a C source, in order, with comments skipped."""
    strings = []
    i = 0
    n = len(text)
    while i < n:
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise XpmError("unterminated comment")
            i = end + 2
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end + 1
        elif text[i] == '"':
            i += 1
            chars = []
            while True:
                if i >= n or text[i] == "\n":
                    raise XpmError("unterminated string")
                ch = text[i]
                if ch == '"':
                    i += 1
                    break
                if ch == "\\":
                    if i + 1 >= n or text[i + 1] not in '"\\':
                        raise XpmError("unsupported escape in string")
                    ch = text[i + 1]
                    i += 1
                chars.append(ch)
                i += 1
            strings.append("".join(chars))
        else:
            i += 1
    return strings


def _parse_colour(value, where):
    if value.lower() == "none":
        return TRANSPARENT
    m = re.fullmatch(r"#([0-9A-Fa-f]{6})", value)
    if not m:
        raise XpmError(f"{where}: colour '{value}' is not #RRGGBB or None")
    rgb = int(m.group(1), 16)
    return ((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)


def parse_xpm(text, name="pixmap"):
    """Reads an XPM 3 pixmap (the C array form) whose colours are all '#RRGGBB' or 'None'."""
    if not text.lstrip().startswith("/* XPM */"):
        raise XpmError(f"{name}: does not start with /* XPM */")
    strings = _c_strings(text)
    if not strings:
        raise XpmError(f"{name}: no header string")
    fields = strings[0].split()
    if len(fields) not in (4, 6, 7) or not all(f.isdigit() for f in fields[:4]):
        raise XpmError(f"{name}: header '{strings[0]}' is not 'width height colours chars'")
    width, height, ncolours, cpp = (int(f) for f in fields[:4])
    if not (1 <= width <= MAX_ICON_SIDE and 1 <= height <= MAX_ICON_SIDE):
        raise XpmError(f"{name}: size {width}x{height} is outside 1..{MAX_ICON_SIDE}")
    if ncolours < 1 or not 1 <= cpp <= 4:
        raise XpmError(f"{name}: header '{strings[0]}' has a bad colour count or width")
    if len(strings) != 1 + ncolours + height:
        raise XpmError(
            f"{name}: expected {ncolours} colour lines and {height} rows,"
            f" found {len(strings) - 1} strings in all"
        )

    colours = {}
    for line_no, line in enumerate(strings[1 : 1 + ncolours], start=1):
        where = f"{name}: colour line {line_no}"
        if len(line) < cpp:
            raise XpmError(f"{where}: too short")
        key, rest = line[:cpp], line[cpp:].split()
        if key in colours:
            raise XpmError(f"{where}: pixel code '{key}' defined twice")
        visual = None
        for j in range(0, len(rest) - 1):
            if rest[j] == "c" and rest[j + 1] not in COLOUR_KEYS:
                visual = rest[j + 1]
        if visual is None:
            raise XpmError(f"{where}: no 'c' colour")
        colours[key] = _parse_colour(visual, where)

    pixels = []
    for y, row in enumerate(strings[1 + ncolours :], start=1):
        if len(row) != width * cpp:
            raise XpmError(f"{name}: row {y} has {len(row)} chars, expected {width * cpp}")
        out = []
        for x in range(width):
            code = row[x * cpp : (x + 1) * cpp]
            if code not in colours:
                raise XpmError(f"{name}: row {y} uses undefined pixel code '{code}'")
            out.append(colours[code])
        pixels.append(out)
    return Pixmap(width, height, pixels)


def read_xpm(path):
    try:
        with open(path, "r", encoding="ascii") as f:
            text = f.read()
    except UnicodeDecodeError:
        raise XpmError(f"{path}: not ASCII text") from None
    except OSError as e:
        raise XpmError(f"{path}: {e.strerror}") from None
    return parse_xpm(text, path)


def _palette_for(pixmap, bpp):
    """Returns the palette (list of rgb) and the index each opaque colour takes."""
    limit = 1 << bpp
    palette = []
    index = {}
    has_transparent = False
    for row in pixmap.pixels:
        for p in row:
            if p is TRANSPARENT:
                has_transparent = True
            elif p not in index:
                index[p] = len(palette)
                palette.append(p)
    if len(palette) > limit:
        raise XpmError(f"{len(palette)} opaque colours do not fit in {bpp} bits per pixel")
    black = (0, 0, 0)
    # NOTE: Windows draws a masked pixel as (screen AND 1) XOR colour, so unless its colour is
    # black the desktop shows through tinted; keep a black entry for the transparent pixels.
    if has_transparent and black not in index:
        if len(palette) == limit:
            raise XpmError(
                f"{limit} opaque colours leave no black entry for the transparent pixels"
                f" at {bpp} bits per pixel"
            )
        index[black] = len(palette)
        palette.append(black)
    return palette, index


def _dib(pixmap, bpp):
    palette, index = _palette_for(pixmap, bpp)
    w, h = pixmap.width, pixmap.height
    xor_stride = ((w * bpp + 31) // 32) * 4
    and_stride = ((w + 31) // 32) * 4
    xor_rows = []
    and_rows = []
    transparent_index = index.get((0, 0, 0), 0)  # NOTE: black, see _palette_for
    for row in reversed(pixmap.pixels):  # a DIB stores its rows bottom-up
        xor = bytearray(xor_stride)
        mask = bytearray(and_stride)
        for x, p in enumerate(row):
            if p is TRANSPARENT:
                i = transparent_index
                mask[x // 8] |= 0x80 >> (x % 8)
            else:
                i = index[p]
            if bpp == 8:
                xor[x] = i
            else:
                xor[x // 2] |= i << (4 if x % 2 == 0 else 0)
        xor_rows.append(bytes(xor))
        and_rows.append(bytes(mask))
    bits = b"".join(xor_rows) + b"".join(and_rows)
    entries = 1 << bpp
    header = struct.pack(
        "<IiiHHIIiiII", 40, w, 2 * h, 1, bpp, 0, len(bits), 0, 0, entries, 0
    )
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    quads += b"\0" * (4 * (entries - len(palette)))
    return header + quads + bits


class RgbaImage:
    def __init__(self, width, height, pixels):
        self.width = width
        self.height = height
        # Row by row from the top, each pixel an (r, g, b, a) tuple, not premultiplied.
        self.pixels = pixels


def rgba_of(pixmap):
    return RgbaImage(
        pixmap.width,
        pixmap.height,
        [[(0, 0, 0, 0) if p is TRANSPARENT else (*p, 255) for p in row] for row in pixmap.pixels],
    )


def _unfilter(kind, line, prior, bpp):
    """Undoes one PNG scanline filter (types 0 to 4) in place, given the line above."""
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = prior[i]
        corner = prior[i - bpp] if i >= bpp else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            line[i] = (line[i] + pred) & 0xFF
        elif kind != 0:
            raise XpmError(f"unknown PNG filter type {kind}")


def parse_png(data, name="image"):
    """Reads an 8-bit RGBA PNG without interlacing, as rsvg-convert writes one."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise XpmError(f"{name}: not a PNG image")
    pos, header, idat = 8, None, b""
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if len(body) != length:
            raise XpmError(f"{name}: truncated {kind!r} chunk")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise XpmError(f"{name}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise XpmError(f"{name}: only 8-bit RGBA PNGs without interlacing are read")
    if not (1 <= width <= MAX_ICON_SIDE and 1 <= height <= MAX_ICON_SIDE):
        raise XpmError(f"{name}: size {width}x{height} is outside 1..{MAX_ICON_SIDE}")
    try:
        raw = zlib.decompress(idat)
    except zlib.error as e:
        raise XpmError(f"{name}: {e}") from None
    stride = 4 * width
    if len(raw) != height * (stride + 1):
        raise XpmError(f"{name}: image data does not match {width}x{height}")
    prior = bytearray(stride)
    pixels = []
    for y in range(height):
        start = y * (stride + 1)
        line = bytearray(raw[start + 1 : start + 1 + stride])
        _unfilter(raw[start], line, prior, 4)
        pixels.append([tuple(line[x : x + 4]) for x in range(0, stride, 4)])
        prior = line
    return RgbaImage(width, height, pixels)


def read_rgba(path):
    """An RGBA image from a pixmap (.xpm) or an RGBA PNG."""
    if path.endswith(".xpm"):
        return rgba_of(read_xpm(path))
    try:
        with open(path, "rb") as f:
            return parse_png(f.read(), path)
    except OSError as e:
        raise XpmError(f"{path}: {e.strerror}") from None


def _dib32(image):
    """A 32-bit DIB with straight alpha, and the AND mask that shells without alpha draw by."""
    w, h = image.width, image.height
    and_stride = ((w + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for row in reversed(image.pixels):  # bottom-up, as in every DIB
        mask = bytearray(and_stride)
        xor = bytearray()
        for x, (r, g, b, a) in enumerate(row):
            xor += bytes((b, g, r, a))
            if a == 0:
                mask[x // 8] |= 0x80 >> (x % 8)
        xor_rows.append(bytes(xor))
        and_rows.append(bytes(mask))
    bits = b"".join(xor_rows) + b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(bits), 0, 0, 0, 0)
    return header + bits


def make_ico(pixmaps, bpp, rgba_images=()):
    # Each entry: width, height, colour count, bits per pixel, the image.
    entries = [(p.width, p.height, (1 << bpp) if bpp < 8 else 0, bpp, _dib(p, bpp)) for p in pixmaps]
    entries += [(i.width, i.height, 0, 32, _dib32(i)) for i in rgba_images]
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for width, height, colour_count, depth, image in entries:
        out += struct.pack(
            "<BBBBHHII",
            width % 256,
            height % 256,
            colour_count,
            0,
            1,
            depth,
            len(image),
            offset,
        )
        offset += len(image)
    return out + b"".join(entry[4] for entry in entries)


def _png_chunk(kind, data):
    return (
        struct.pack(">I", len(data))
        + kind
        + data
        + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    )


def make_png(pixmap):
    raw = bytearray()
    for row in pixmap.pixels:
        raw.append(0)  # filter type: none
        for p in row:
            raw += b"\0\0\0\0" if p is TRANSPARENT else bytes((p[0], p[1], p[2], 255))
    ihdr = struct.pack(">IIBBBBB", pixmap.width, pixmap.height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + _png_chunk(b"IHDR", ihdr)
        + _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + _png_chunk(b"IEND", b"")
    )


def write_atomically(path, data):
    """Writes the whole file or nothing, so a failed run never leaves a half icon for the build."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".xpm_icon-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description="Convert XPM pixmaps to .ico or .png.")
    sub = parser.add_subparsers(dest="command", required=True)
    ico = sub.add_parser("ico", help="write a Windows icon with one image per pixmap")
    ico.add_argument("output")
    ico.add_argument("inputs", nargs="+")
    ico.add_argument("--bpp", type=int, choices=(4, 8), default=8)
    ico.add_argument("--rgba", nargs="+", default=[], metavar="IN",
                     help="32-bit images with alpha, each a pixmap (.xpm) or an RGBA PNG")
    png = sub.add_parser("png", help="write an RGBA PNG of one pixmap")
    png.add_argument("output")
    png.add_argument("input")
    args = parser.parse_args(argv)

    try:
        if args.command == "ico":
            pixmaps = []
            for path in args.inputs:
                pixmap = read_xpm(path)
                try:
                    _palette_for(pixmap, args.bpp)
                except XpmError as e:
                    raise XpmError(f"{path}: {e}") from None
                pixmaps.append(pixmap)
            data = make_ico(pixmaps, args.bpp, [read_rgba(path) for path in args.rgba])
        else:
            data = make_png(read_xpm(args.input))
        write_atomically(args.output, data)
    except XpmError as e:
        print(f"xpm_icon: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"xpm_icon: {args.output}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
