#!/usr/bin/env python3
"""Writes the seeds of fuzz_font: tiny TrueType fonts made from nothing (no font of anyone else's
is kept in the tree), each after the harness's two bytes [pixel size][extra width].
Run from anywhere: python3 fuzz/font/make_seed_fonts.py

tiny.ttf: a square, a triangle and a composite of both, for 'A'-'C' and 'a'-'c'.
hinted.ttf: the same with a short 'prep' program and glyph instructions, so the bytecode
interpreter runs too."""
import os
import struct


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(contours, instructions=b""):
    """contours: lists of (x, y) on-curve points."""
    xs = [x for c in contours for x, _ in c]
    ys = [y for c in contours for _, y in c]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", len(instructions)) + instructions
    points = [p for c in contours for p in c]
    out += bytes([0x01] * len(points))  # on curve, two-byte deltas
    px = py = 0
    dx = b""
    dy = b""
    for x, y in points:
        dx += struct.pack(">h", x - px)
        dy += struct.pack(">h", y - py)
        px, py = x, y
    return out + dx + dy


def composite_glyph(parts, bbox):
    out = struct.pack(">hhhhh", -1, *bbox)
    for i, (glyph, dx, dy) in enumerate(parts):
        flags = 0x0001 | 0x0002  # word arguments, x/y offsets
        if i + 1 < len(parts):
            flags |= 0x0020  # more components
        out += struct.pack(">HHhh", flags, glyph, dx, dy)
    return out


def cmap_format4(segments):
    """segments: (first code, last code, first glyph); the 0xFFFF segment is added."""
    segs = segments + [(0xFFFF, 0xFFFF, 0)]
    n = len(segs)
    search = 2 * (1 << (n.bit_length() - 1))
    selector = (search // 2).bit_length() - 1
    ends = b"".join(struct.pack(">H", e) for _, e, _ in segs)
    starts = b"".join(struct.pack(">H", s) for s, _, _ in segs)
    deltas = b"".join(struct.pack(">H", (g - s) & 0xFFFF if s != 0xFFFF else 1) for s, _, g in segs)
    offsets = b"\0\0" * n
    body = struct.pack(">HHHH", n * 2, search, selector, n * 2 - search) + ends + b"\0\0" + starts + deltas + offsets
    sub = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + sub


def font(hinted):
    square = [(100, 0), (100, 700), (600, 700), (600, 0)]
    triangle = [(50, -150), (350, 750), (650, -150)]
    instructions = bytes([0xB0, 0x01, 0x2E]) if hinted else b""  # PUSHB 1, MDAP[0]
    glyphs = [
        b"",
        simple_glyph([square], instructions),
        simple_glyph([triangle, [(250, 100), (350, 400), (450, 100)]], instructions),
        composite_glyph([(1, 0, 0), (2, 300, 0)], (50, -150, 950, 750)),
    ]
    glyf = b""
    loca = []
    for g in glyphs:
        loca.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf))
    metrics = [(500, 0), (700, 100), (700, 50), (1000, 50)]
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0,
                             50, -150, 950, 750, 0, 8, 2, 0, 0),
        b"hhea": struct.pack(">Ihhh" + "Hhhh" + "hhh" + "hhhh" + "hH", 0x00010000, 800, -200, 0,
                             1000, 0, 0, 950, 1, 0, 0, 0, 0, 0, 0, 0, len(metrics)),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 6, 2, 10, 3, 2, 0, 0, 0, 0,
                             16 if hinted else 0, 3 if hinted else 0, 2, 1),
        b"hmtx": b"".join(struct.pack(">Hh", a, l) for a, l in metrics),
        b"loca": b"".join(struct.pack(">H", o // 2) for o in loca),
        b"glyf": glyf,
        b"cmap": cmap_format4([(0x41, 0x43, 1), (0x61, 0x63, 1)]),
        b"name": struct.pack(">HHH", 0, 1, 18) + struct.pack(">HHHHHH", 3, 1, 0x409, 1, 8, 0)
        + "Tiny".encode("utf-16-be"),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    if hinted:
        tables[b"prep"] = bytes([0xB0, 0x00, 0x21])  # PUSHB 0, POP
        tables[b"cvt "] = struct.pack(">hh", 100, 700)
    tags = sorted(tables)
    n = len(tags)
    search = 16 * (1 << (n.bit_length() - 1))
    selector = (search // 16).bit_length() - 1
    header = struct.pack(">IHHHH", 0x00010000, n, search, selector, n * 16 - search)
    offset = 12 + 16 * n
    directory = b""
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out = bytearray(header + directory + body)
    # head.checkSumAdjustment makes the whole file sum to 0xB1B0AFBA.
    head_offset = offset + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[: tags.index(b"head")])
    adjust = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
    out[head_offset + 8 : head_offset + 12] = struct.pack(">I", adjust)
    return bytes(out)


here = os.path.dirname(os.path.abspath(__file__))
seeds = os.path.join(here, "..", "seeds", "font")
os.makedirs(seeds, exist_ok=True)
for name, hinted, size, extra in (("tiny-32px", False, 32, 3), ("hinted-13px", True, 13, 0)):
    with open(os.path.join(seeds, name), "wb") as f:
        f.write(bytes([size, extra]) + font(hinted))
