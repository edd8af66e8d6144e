#!/usr/bin/env python3
"""Writes art/packaging/vorrel28.txt, the application icon, from the game's own sprites.

The scene is the game in one picture: a blue-tinted tower on the flagstones fires its magenta
shot at a hell hog on the earth road, inside a rounded frame of wall stone. It is composed at
64 x 64 from the 32 x 32 sprites, so its pixels match the tiles', then doubled to 128 x 128.
The text source it writes stays what make_art renders; rerun this after changing a sprite:

    python3 art/packaging/make_icon.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.dirname(HERE)

SIZE = 64    # the scene, in sprite pixels
SCALE = 2    # each scene pixel becomes SCALE x SCALE icon pixels
KEY = (71, 108, 108)
MAGENTA = (255, 0, 255)
CLEAR = (0, 0, 0, 0)


def read_source(relative):
    """A source of art/ as rows of (r, g, b) tuples."""
    palette, rows, in_pixels = {}, [], False
    with open(os.path.join(ART, relative)) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#") or not line.strip():
                continue
            if line.strip() == "palette":
                continue
            if line.strip() == "pixels":
                in_pixels = True
                continue
            if in_pixels:
                rows.append([palette[c] for c in line.strip()])
            else:
                fields = line.split("#")[0].split()
                palette[fields[0]] = tuple(int(v) for v in fields[1:4])
    return rows


def tint_min(rows, tint):
    return [[tuple(min(c, t) for c, t in zip(p, tint)) for p in row] for row in rows]


class Canvas:
    def __init__(self):
        self.px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(self, x, y, rgb, alpha=255):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = (*rgb, alpha)

    def get(self, x, y):
        return self.px[y][x]

    def sprite(self, rows, left, top, key):
        for y, row in enumerate(rows):
            for x, p in enumerate(row):
                if p != key:
                    self.put(left + x, top + y, p)

    def tile(self, rows, left, top, width, height, inside):
        """Repeats a tile over a rectangle, only where inside(x, y) holds."""
        for y in range(top, top + height):
            for x in range(left, left + width):
                if inside(x, y):
                    self.put(x, y, rows[(y - top) % len(rows)][(x - left) % len(rows[0])])

    def shade(self, x, y, factor):
        r, g, b, a = self.get(x, y)
        if a:
            self.put(x, y, (int(r * factor), int(g * factor), int(b * factor)), a)


def rounded(x, y, inset, radius):
    """Inside a square of SIZE, shrunk by inset on every side, with rounded corners."""
    lo, hi = inset, SIZE - 1 - inset
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx + 0.5 * (x > cx) - 0.5 * (x < cx)) ** 2 + (y - cy) ** 2 <= radius * radius + 0.5


def line(canvas, x0, y0, x1, y1, colour, glow):
    """A shot line with a soft halo, as the game draws it from tower to target."""
    steps = max(abs(x1 - x0), abs(y1 - y0))
    points = [(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps)) for i in range(steps + 1)]
    for x, y in points:
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            r, g, b, a = canvas.get(x + dx, y + dy)
            if a == 255 and (r, g, b) != colour:
                canvas.put(x + dx, y + dy, tuple((c + gc) // 2 for c, gc in zip((r, g, b), glow)))
    for x, y in points:
        canvas.put(x, y, colour)


def main():
    floor = read_source("tiles/floor/dngn_floor.txt")
    road = read_source("tiles/floor/dngn_floor_lair.txt")
    wall = read_source("tiles/floor/dngn_rock_wall_00.txt")
    tower = tint_min(read_source("tiles/tower/wR_magenta.txt"), (25, 25, 255))  # the blue level-1 tower
    hog = read_source("tiles/enemy/hell_hog.txt")
    keyed_tower = tint_min([[MAGENTA]], (25, 25, 255))[0][0]

    c = Canvas()
    # Frame of wall stone, then the flagstones, then the road running across the upper half.
    c.tile(wall, 0, 0, SIZE, SIZE, lambda x, y: rounded(x, y, 0, 9))
    c.tile(floor, 0, 0, SIZE, SIZE, lambda x, y: rounded(x, y, 4, 6))
    c.tile(road, 0, 4, SIZE, 28, lambda x, y: rounded(x, y, 4, 6) and 6 <= y <= 31)
    # Dark rim inside the frame, and the road's edge stones.
    for y in range(SIZE):
        for x in range(SIZE):
            if rounded(x, y, 0, 9) and not rounded(x, y, 1, 8):
                c.put(x, y, (14, 14, 20))
            elif rounded(x, y, 3, 7) and not rounded(x, y, 4, 6):
                c.put(x, y, (18, 18, 24))
            elif rounded(x, y, 4, 6) and y in (5, 32):
                c.put(x, y, (30, 28, 30))
            elif rounded(x, y, 4, 6) and y == 31:
                c.shade(x, y, 0.7)

    # The hog on the road, the tower on the floor below it, each with a shadow at its feet.
    for x in range(34, 60):
        c.shade(x, 29, 0.6)
        c.shade(x, 30, 0.75)
    c.sprite(hog, 30, 3, KEY)
    for x in range(13, 38):
        for y in (59, 60):
            c.shade(x, y, 0.55)
    c.sprite(tower, 8, 29, keyed_tower)

    # The shot: from the tower's crystal to the hog's flank.
    line(c, 22, 31, 48, 18, MAGENTA, (255, 120, 255))

    write(c)


def write(canvas):
    colours = []
    for row in canvas.px:
        for p in row:
            if p not in colours:
                colours.append(p)
    # '.' for the transparent corners; then letters and digits, enough for the scene.
    pool = [ch for ch in "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*=%@&$!?<>/\\|~^-_:;,'\"()[]{}"]
    names = {}
    for p in colours:
        names[p] = "." if p == CLEAR else pool.pop(0)
    lines = [
        "# Application icon, written by make_icon.py from the game's sprites: a blue tower on the",
        "# flagstones shoots a hell hog on the road, in a rounded frame of wall stone. 128 x 128,",
        "# each scene pixel doubled. Regenerate with: python3 art/packaging/make_icon.py",
        "palette",
    ]
    for p in colours:
        lines.append("%s %3d %3d %3d %3d" % (names[p], *p))
    lines.append("pixels")
    for row in canvas.px:
        text = "".join(names[p] * SCALE for p in row)
        lines.extend([text] * SCALE)
    with open(os.path.join(HERE, "vorrel28.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
