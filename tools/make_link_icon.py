#!/usr/bin/env python3
"""Draws the editor window's busy-link icon, resources/seed/pictures/dnet.ico:
a network drive (a grey box with a green light) hanging from a network line.
While an upload link is busy the icon alternates with the program's logo.
The ICO holds one 32 x 32 image of 32-bit BMP data, written with the
standard library only."""
import os
import struct
import sys

SIZE = 32


def picture():
    clear = (0, 0, 0, 0)
    px = [[clear] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = c

    line = (40, 80, 160, 255)
    rect(2, 4, 30, 7, line)          # the network
    rect(14, 7, 18, 14, line)        # the drop to the drive
    rect(3, 14, 29, 28, (70, 70, 70, 255))      # the drive's frame
    rect(4, 15, 28, 27, (190, 190, 190, 255))   # its face
    rect(6, 22, 20, 24, (120, 120, 120, 255))   # the slot
    rect(23, 21, 26, 24, (30, 190, 60, 255))    # the light
    return px


def ico(px):
    rows = b""
    for row in reversed(px):  # BMP rows go bottom up
        for r, g, b, a in row:
            rows += bytes((b, g, r, a))
    mask = b"\x00" * (SIZE * 4)  # 32 bits a row; the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = header + rows + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "seed", "pictures", "dnet.ico")
    with open(target, "wb") as f:
        f.write(ico(picture()))


if __name__ == "__main__":
    main()
