#!/usr/bin/env python3
"""Draws the notification list's two icons, resources/seed/pictures/new.gif
(a notification not yet opened) and dot.gif (opened), as small GIF files.
The GIF is written by hand (a clear code every two pixels keeps the LZW
codes at three bits), so nothing outside the standard library is needed."""
import os
import struct
import sys

FONT = {  # 3x5 letters
    "N": ["101", "111", "111", "111", "101"],
    "E": ["111", "100", "110", "100", "111"],
    "W": ["101", "101", "111", "111", "101"],
}


def gif(width, height, palette, pixels):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x81, 0, 0)  # global table of 4 colours
    for c in palette:
        out += bytes(c)
    # colour 0 transparent
    out += b"\x21\xf9\x04\x01\x00\x00\x00\x00"
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out += b"\x02"  # minimum code size
    codes = []
    flat = [p for row in pixels for p in row]
    for i in range(0, len(flat), 2):
        codes.append(4)  # clear
        codes.extend(flat[i:i + 2])
    codes.append(5)  # end
    bits = 0
    nbits = 0
    data = bytearray()
    for c in codes:
        bits |= c << nbits
        nbits += 3
        while nbits >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        data.append(bits & 0xFF)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    out += b"\x00\x3b"
    return bytes(out)


def new_icon():
    w, h = 22, 11
    px = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            corner = (x in (0, w - 1)) and (y in (0, h - 1))
            px[y][x] = 0 if corner else 1
    x0 = 3
    for letter in "NEW":
        for dy, row in enumerate(FONT[letter]):
            for dx, bit in enumerate(row):
                if bit == "1":
                    px[3 + dy][x0 + dx] = 2
        x0 += 6
    return gif(w, h, [(255, 255, 255), (220, 30, 30), (255, 255, 255), (0, 0, 0)], px)


def dot_icon():
    w, h = 11, 11
    px = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            d = (x - 5) ** 2 + (y - 5) ** 2
            px[y][x] = 1 if d <= 9 else (2 if d <= 16 else 0)
    return gif(w, h, [(255, 255, 255), (40, 110, 200), (150, 180, 220), (0, 0, 0)], px)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "seed", "pictures")
    os.makedirs(folder, exist_ok=True)
    for name, data in (("new.gif", new_icon()), ("dot.gif", dot_icon())):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
