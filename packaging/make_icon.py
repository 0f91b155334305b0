#!/usr/bin/env python3
"""The menu icon: the stability-region plot of the title picture, cut square
and scaled down by averaging.

    build/app/dplane --headless --keys KEYS --snap DIR   (KEYS holds: Snap)
    python3 packaging/make_icon.py DIR/001.png packaging/dplane.png
"""
import struct
import sys
import zlib

# The plot panel of the 640x480 title picture, inside its frame.
LEFT, TOP, SIDE, SIZE = 263, 6, 370, 64


def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    assert ctype == 3 and palette, "the snaps are palette PNGs"
    raw = zlib.decompress(idat)
    stride = (w * depth + 7) // 8
    rows, prev, at = [], bytearray(stride), 0
    for _ in range(h):
        f, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - 1] if i >= 1 else 0
            b, c = prev[i], prev[i - 1] if i >= 1 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        per = 8 // depth
        idx = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(w)]
        rows.append([palette[i] for i in idx])
    return rows


def write_png(path, rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    src = read_png(sys.argv[1])
    out = []
    for oy in range(SIZE):
        y0, y1 = TOP + oy * SIDE // SIZE, TOP + (oy + 1) * SIDE // SIZE
        row = []
        for ox in range(SIZE):
            x0, x1 = LEFT + ox * SIDE // SIZE, LEFT + (ox + 1) * SIDE // SIZE
            px = [src[y][x] for y in range(y0, y1) for x in range(x0, x1)]
            row.append(tuple(sum(p[k] for p in px) // len(px) for k in range(3)))
        out.append(row)
    write_png(sys.argv[2], out)


if __name__ == "__main__":
    main()
