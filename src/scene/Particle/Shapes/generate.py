#!/usr/bin/env python3
"""Draws the 14 particle shape images (64 x 64, white, the shape in the alpha
channel) and writes them as shape_NN.png beside this script. The build links
them into the program's built-in image table; run this again after changing
a shape. Needs only the Python standard library."""
import math
import os
import struct
import zlib

SIZE = 64
C = (SIZE - 1) / 2.0  # the centre, between the two middle texels


def clamp(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def hash2(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def value_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a, b = hash2(ix, iy, seed), hash2(ix + 1, iy, seed)
    c, d = hash2(ix, iy + 1, seed), hash2(ix + 1, iy + 1, seed)
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy


def fractal(x, y, seed, octaves=4):
    total, amplitude, scale, norm = 0.0, 1.0, 1.0, 0.0
    for o in range(octaves):
        total += value_noise(x * scale, y * scale, seed + o) * amplitude
        norm += amplitude
        amplitude *= 0.5
        scale *= 2.0
    return total / norm


def polar(x, y):
    dx, dy = x - C, y - C
    return math.hypot(dx, dy), math.atan2(dy, dx)


def edge(distance_inside):
    """Coverage of a texel whose centre lies distance_inside within an edge."""
    return clamp(distance_inside + 0.5)


def pixel(x, y):
    d, _ = polar(x, y)
    return edge(1.5 - d)


def disk(x, y):
    d, _ = polar(x, y)
    return edge(30.0 - d)


def square(x, y):
    return 1.0


def line(x, y):
    return edge(2.0 - abs(y - C)) * edge(31.0 - abs(x - C))


def star(x, y):
    d, a = polar(x, y)
    # Five points: the radius of the outline swings between 12 and 31.
    t = (math.cos(5 * (a + math.pi / 2)) + 1) / 2
    return edge(12.0 + 19.0 * t ** 3 - d)


def circle(x, y):
    d, _ = polar(x, y)
    return edge(1.5 - abs(d - 29.0))


def ring(x, y):
    d, _ = polar(x, y)
    return math.exp(-((d - 24.0) / 4.0) ** 2) * edge(31.5 - d)


def sphere(x, y):
    d, _ = polar(x, y)
    r = d / 30.0
    return clamp(1.0 - r * r) * edge(30.0 - d)


def flare(x, y):
    d, _ = polar(x, y)
    glow = clamp(1.0 - d / 31.0) ** 3
    core = edge(4.0 - d)
    return clamp(glow + core)


def spark(x, y):
    d, _ = polar(x, y)
    dx, dy = abs(x - C), abs(y - C)
    fade = clamp(1.0 - d / 31.0)
    rays = max(math.exp(-(dx / 1.5) ** 2), math.exp(-(dy / 1.5) ** 2)) * fade ** 1.5
    return clamp(rays + clamp(1.0 - d / 8.0) ** 2)


def explosion(x, y):
    d, _ = polar(x, y)
    n = fractal(x / 10.0, y / 10.0, 11)
    return clamp((1.0 - d / 31.0) * 1.6 * (0.4 + 0.9 * n)) * edge(31.0 - d)


def cloud(x, y):
    d, _ = polar(x, y)
    n = fractal(x / 14.0, y / 14.0, 23)
    fall = clamp(1.0 - d / 31.0)
    return clamp(fall * fall * (3 - 2 * fall) * (0.5 + 0.8 * n))


def smoke(x, y):
    d, _ = polar(x, y)
    n = fractal(x / 8.0, y / 8.0, 37)
    fall = clamp(1.0 - d / 30.0)
    return clamp(fall * (0.3 + n) * 0.9)


def snow(x, y):
    d, a = polar(x, y)
    if d > 31.0:
        return 0.0
    best = 0.0
    for k in range(6):
        arm = math.pi / 3 * k
        # Distance from the arm's axis and the position along it.
        along = (x - C) * math.cos(arm) + (y - C) * math.sin(arm)
        across = -(x - C) * math.sin(arm) + (y - C) * math.cos(arm)
        if 0.0 <= along <= 29.0:
            best = max(best, edge(1.5 - abs(across)))
        # Two pairs of branches on each arm.
        for at, length in ((12.0, 8.0), (20.0, 6.0)):
            for side in (-1.0, 1.0):
                bx = along - at
                by = across * side
                # The branch leaves the arm at 60 degrees.
                u = bx * math.cos(math.pi / 3) + by * math.sin(math.pi / 3)
                v = -bx * math.sin(math.pi / 3) + by * math.cos(math.pi / 3)
                if 0.0 <= u <= length:
                    best = max(best, edge(1.2 - abs(v)))
    return max(best, edge(3.0 - d))


SHAPES = [pixel, disk, square, line, star, circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow]


def png(alpha_rows):
    raw = b"".join(b"\x00" + bytes(v for a in row for v in (255, 255, 255, a)) for row in alpha_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for n, shape in enumerate(SHAPES):
        rows = [[int(round(clamp(shape(x, y)) * 255)) for x in range(SIZE)] for y in range(SIZE)]
        with open(os.path.join(here, "shape_%02d.png" % n), "wb") as f:
            f.write(png(rows))


if __name__ == "__main__":
    main()
