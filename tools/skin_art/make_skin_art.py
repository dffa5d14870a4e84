#!/usr/bin/env python3
"""Draws every picture of the client's skin (resources/themes/default).

Run from the source root: python3 tools/skin_art/make_skin_art.py
Plain Python 3; the output is the same on every run (seeded noise, no clock),
so the committed PNGs only change when this file does.
"""
import math
import os
import random
import struct
import zlib

THEME = os.path.join("resources", "themes", "default")


# --- Canvas ------------------------------------------------------------------

class Canvas:
    """Premultiplied RGBA in floats (0..1), four flat channel lists."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        n = w * h
        self.r, self.g, self.b, self.a = [0.0] * n, [0.0] * n, [0.0] * n, [0.0] * n

    def blend(self, i, colour, alpha):
        """Paints |colour| (0..255 triple) over pixel |i| at |alpha| (0..1)."""
        if alpha <= 0.0:
            return
        if alpha > 1.0:
            alpha = 1.0
        k = 1.0 - alpha
        self.r[i] = colour[0] / 255.0 * alpha + self.r[i] * k
        self.g[i] = colour[1] / 255.0 * alpha + self.g[i] * k
        self.b[i] = colour[2] / 255.0 * alpha + self.b[i] * k
        self.a[i] = alpha + self.a[i] * k

    def shape(self, box, coverage):
        """Over the pixels of |box| (x0, y0, x1, y1), |coverage|(px, py) gives
        (alpha, colour) at the pixel centre, or None."""
        x0, y0, x1, y1 = (max(0, int(math.floor(box[0]))), max(0, int(math.floor(box[1]))),
                          min(self.w, int(math.ceil(box[2]))), min(self.h, int(math.ceil(box[3]))))
        for y in range(y0, y1):
            row = y * self.w
            for x in range(x0, x1):
                got = coverage(x + 0.5, y + 0.5)
                if got:
                    self.blend(row + x, got[1], got[0])

    def save(self, *parts):
        path = os.path.join(THEME, *parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for i in range(y * self.w, (y + 1) * self.w):
                a = self.a[i]
                if a <= 0.0:
                    raw += b"\0\0\0\0"
                    continue
                raw += bytes((byte(self.r[i] / a), byte(self.g[i] / a), byte(self.b[i] / a), byte(a)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                    chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def mix(c1, c2, t):
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def ramp(stops, t):
    """Colour at |t| along [(t0, colour0), (t1, colour1), ...]."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (ta, ca), (tb, cb) in zip(stops, stops[1:]):
        if t <= tb:
            return mix(ca, cb, (t - ta) / (tb - ta))
    return stops[-1][1]


def aa(d):
    """Coverage of a pixel whose centre lies |d| outside an edge."""
    return clamp01(0.5 - d)


# --- Distance functions ------------------------------------------------------

def round_rect_sd(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    qx = abs(px - cx) - ((x1 - x0) / 2.0 - r)
    qy = abs(py - cy) - ((y1 - y0) / 2.0 - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def segment_sd(px, py, ax, ay, bx, by, half):
    dx, dy = bx - ax, by - ay
    t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(px - ax - t * dx, py - ay - t * dy) - half


def polyline_sd(px, py, points, half):
    return min(segment_sd(px, py, a[0], a[1], b[0], b[1], half) for a, b in zip(points, points[1:]))


def arc_sd(px, py, cx, cy, radius, start, end, half):
    """Distance to an arc from angle |start| to |end| (radians, counter-clockwise
    on screen means decreasing y), stroked |half| wide on each side."""
    ang = math.atan2(-(py - cy), px - cx)
    span = (end - start) % (2 * math.pi)
    rel = (ang - start) % (2 * math.pi)
    if rel <= span:
        return abs(math.hypot(px - cx, py - cy) - radius) - half
    ends = [(cx + radius * math.cos(a), cy - radius * math.sin(a)) for a in (start, end)]
    return min(math.hypot(px - x, py - y) for x, y in ends) - half


def triangle_sd(px, py, a, b, c):
    """Signed distance to a filled triangle (negative inside)."""
    def edge(p0, p1):
        ex, ey = p1[0] - p0[0], p1[1] - p0[1]
        wx, wy = px - p0[0], py - p0[1]
        t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey))
        return math.hypot(wx - ex * t, wy - ey * t), ex * wy - ey * wx
    d0, s0 = edge(a, b)
    d1, s1 = edge(b, c)
    d2, s2 = edge(c, a)
    d = min(d0, d1, d2)
    inside = (s0 >= 0 and s1 >= 0 and s2 >= 0) or (s0 <= 0 and s1 <= 0 and s2 <= 0)
    return -d if inside else d


# --- Noise -------------------------------------------------------------------

class Noise1D:
    """Smooth value noise over x with lattice spacing |period|."""

    def __init__(self, seed, period):
        rnd = random.Random(seed)
        self.values = [rnd.random() for _ in range(4096)]
        self.period = period

    def __call__(self, x):
        f = x / self.period
        i = int(math.floor(f))
        t = f - i
        t = t * t * (3 - 2 * t)
        v = self.values
        return v[i % 4096] * (1 - t) + v[(i + 1) % 4096] * t


def ridge(seed, base, octaves):
    """Mountain line: y of the ridge at x. |octaves| is [(period, amplitude)];
    the first octave is folded to give sharp peaks."""
    noises = [(Noise1D(seed + k, p), amp) for k, (p, amp) in enumerate(octaves)]

    def height(x):
        y = base
        for k, (n, amp) in enumerate(noises):
            v = n(x)
            if k == 0:
                v = 1.0 - abs(2.0 * v - 1.0)
            y -= v * amp
        return y
    return height


# --- Launcher background -----------------------------------------------------

LAUNCHER_W, LAUNCHER_H = 960, 620
HORIZON = 470
MOON = (572, 92, 40)

SKY = [(0.0, (14, 16, 42)), (0.25, (34, 30, 78)), (0.52, (86, 56, 120)),
       (0.76, (168, 92, 124)), (0.92, (228, 142, 116)), (1.0, (246, 182, 128))]


def sky_colour(y):
    return ramp(SKY, y / HORIZON)


def draw_launcher_background():
    c = Canvas(LAUNCHER_W, LAUNCHER_H)
    w = c.w
    # Sky, and the lake below it mirroring a darker sky.
    for y in range(c.h):
        if y < HORIZON:
            col = sky_colour(y)
        else:
            t = (y - HORIZON) / (c.h - HORIZON)
            col = mix(mix(sky_colour(HORIZON - 1 - (y - HORIZON) * 2.2), (20, 18, 46), 0.35),
                      (10, 10, 30), t ** 0.8)
        for x in range(w):
            c.blend(y * w + x, col, 1.0)

    # Stars, thinning towards the horizon and kept off the moon's glow.
    rnd = random.Random(20261216)
    mx, my, mr = MOON
    for _ in range(260):
        sx, sy = rnd.uniform(0, w), rnd.uniform(0, HORIZON * 0.62)
        if math.hypot(sx - mx, sy - my) < mr * 2.4:
            continue
        size = rnd.choice((0.55, 0.6, 0.7, 0.8, 1.0, 1.3))
        bright = (1.0 - sy / (HORIZON * 0.7)) * rnd.uniform(0.35, 1.0)
        tint = rnd.choice(((255, 255, 255), (255, 236, 210), (214, 224, 255)))
        c.shape((sx - 3, sy - 3, sx + 3, sy + 3),
                lambda px, py, sx=sx, sy=sy, s=size, b=bright, t=tint:
                (b * aa(math.hypot(px - sx, py - sy) - s), t))
        if size >= 1.3:  # A few bright ones get a faint cross.
            c.shape((sx - 6, sy - 6, sx + 6, sy + 6),
                    lambda px, py, sx=sx, sy=sy, b=bright, t=tint:
                    (b * 0.35 * max(aa(abs(px - sx) - 0.3) * clamp01(1 - abs(py - sy) / 6),
                                    aa(abs(py - sy) - 0.3) * clamp01(1 - abs(px - sx) / 6)), t))

    # The moon: a warm glow, the disc, a few soft maria.
    c.shape((mx - mr * 4, my - mr * 4, mx + mr * 4, my + mr * 4),
            lambda px, py: (0.38 * math.exp(-((math.hypot(px - mx, py - my) - mr * 0.8) / (mr * 1.1)) ** 2)
                            if math.hypot(px - mx, py - my) > mr - 1 else 0.0, (255, 206, 168)))
    c.shape((mx - mr - 2, my - mr - 2, mx + mr + 2, my + mr + 2),
            lambda px, py: (aa(math.hypot(px - mx, py - my) - mr),
                            mix((255, 246, 226), (246, 214, 178),
                                clamp01((px - mx + py - my) / (2.8 * mr) + 0.5))))
    for ox, oy, rr, al in ((-12, -8, 11, 0.16), (10, 6, 8, 0.13), (-4, 16, 6, 0.12), (14, -14, 5, 0.1)):
        c.shape((mx + ox - rr - 2, my + oy - rr - 2, mx + ox + rr + 2, my + oy + rr + 2),
                lambda px, py, ox=ox, oy=oy, rr=rr, al=al:
                (al * math.exp(-(math.hypot(px - mx - ox, py - my - oy) / rr) ** 2 * 1.6),
                 (196, 160, 140)) if math.hypot(px - mx, py - my) < mr else None)

    # Haze over the horizon.
    for y in range(HORIZON - 110, HORIZON):
        a = 0.42 * math.exp(-((y - HORIZON + 18) / 40.0) ** 2)
        for x in range(w):
            c.blend(y * w + x, (250, 196, 170), a)

    # Three ranges of mountains, far to near; each darkens towards its foot and
    # is mirrored, softened, in the lake.
    ranges = [
        (ridge(11, HORIZON - 24, [(120, 118), (46, 34), (15, 9), (6, 2)]), (112, 80, 134), (150, 104, 140), 0.55),
        (ridge(23, HORIZON - 6, [(150, 80), (52, 24), (14, 6), (5, 1.5)]), (66, 48, 100), (96, 66, 116), 0.7),
        (ridge(37, HORIZON + 2, [(230, 52), (70, 16), (19, 4)]), (34, 28, 64), (46, 36, 78), 0.85),
    ]
    for height, top, foot, mirror in ranges:
        for x in range(w):
            top_y = height(x + 0.5)
            span = max(HORIZON - top_y, 1.0)
            for y in range(max(0, int(top_y) - 1), HORIZON):
                cover = clamp01(y + 0.5 - top_y + 0.5)
                c.blend(y * w + x, mix(top, foot, clamp01((y - top_y) / span)), cover)
            # Reflection: the same profile upside down, squashed, wavering.
            depth = (HORIZON - top_y) * 0.8
            for y in range(HORIZON, min(c.h, HORIZON + int(depth) + 2)):
                wave = 1.5 * math.sin(y * 0.9 + x * 0.05)
                cover = clamp01(HORIZON + depth - (y + 0.5) + wave + 0.5)
                fade = mirror * (1.0 - (y - HORIZON) / (depth + 40.0)) * 0.55
                c.blend(y * w + x, mix(foot, (16, 14, 36), 0.35), cover * fade)

    # The shore line where water meets land: a thin bright seam.
    for x in range(w):
        c.blend(HORIZON * w + x, (255, 196, 160), 0.35)

    # Moonlight on the water: broken horizontal glints under the moon, and
    # faint ripples elsewhere.
    rnd = random.Random(4242)
    for _ in range(900):
        y = rnd.uniform(HORIZON + 3, c.h - 4)
        depth = (y - HORIZON) / (c.h - HORIZON)
        near_moon = rnd.random() < 0.55
        if near_moon:
            x = mx + rnd.gauss(0, 10 + 60 * depth)
            length = rnd.uniform(4, 18 + 40 * depth)
            a = rnd.uniform(0.25, 0.65) * (1.0 - 0.6 * depth)
            col = (255, 226, 190)
        else:
            x = rnd.uniform(0, w)
            length = rnd.uniform(6, 30)
            a = rnd.uniform(0.05, 0.16)
            col = (214, 176, 214)
        c.shape((x - length / 2 - 1, y - 1, x + length / 2 + 1, y + 2),
                lambda px, py, x=x, y=y, ln=length, a=a, col=col:
                (a * aa(abs(py - y) - 0.45) * clamp01(1 - abs(px - x) / (ln / 2.0)), col))

    # Near shore across the bottom, with pines at both ends.
    shore = ridge(51, c.h - 26, [(150, 18), (40, 6), (9, 2)])
    for x in range(w):
        top_y = shore(x + 0.5)
        for y in range(max(0, int(top_y) - 1), c.h):
            c.blend(y * w + x, (10, 10, 26), clamp01(y + 0.5 - top_y + 0.5))
    rnd = random.Random(77)
    pines = [(x, rnd.uniform(0.7, 1.15)) for x in (8, 30, 54, 70, 96)] + \
            [(x, rnd.uniform(0.6, 1.0)) for x in (902, 926, 948)]
    for px0, scale in pines:
        base = shore(px0) + 4
        height_p = 120 * scale
        tiers = 6
        tris = []
        for k in range(tiers):
            top = base - height_p + k * height_p / (tiers + 1.5)
            bottom = top + height_p / 3.2
            half = 8 * scale + k * 4.2 * scale
            tris.append(((px0, top), (px0 - half, bottom), (px0 + half, bottom)))
        c.shape((px0 - 40 * scale, base - height_p - 2, px0 + 40 * scale, base + 2),
                lambda qx, qy, tris=tris, px0=px0, base=base:
                (max([aa(triangle_sd(qx, qy, *t)) for t in tris] +
                     [aa(max(abs(qx - px0) - 1.6, qy - base))]), (8, 8, 22)))

    # Shade the left column so the title and the news read well.
    for y in range(c.h):
        for x in range(0, 340):
            a = 0.34 * (1.0 - x / 340.0) ** 1.6
            c.blend(y * w + x, (8, 8, 26), a)
    # And a soft darkening under the footer text.
    for y in range(c.h - 44, c.h):
        a = 0.45 * ((y - (c.h - 44)) / 44.0)
        for x in range(w):
            c.blend(y * w + x, (6, 6, 18), a)
    # A faint rim. The corners stay square: a layered frame with a shadow
    # makes every pixel inside its shadow opaque, so cut corners would show
    # black.
    radius = 0
    for y in range(c.h):
        for x in range(w):
            near_edge = x < radius + 1 or y < radius + 1 or x >= w - radius - 1 or y >= c.h - radius - 1
            if not near_edge:
                continue
            d = round_rect_sd(x + 0.5, y + 0.5, 0, 0, w, c.h, radius)
            i = y * w + x
            c.blend(i, (226, 206, 246), 0.3 * aa(abs(d + 0.5) - 0.5))
    c.save("public", "launcher", "bg.png")


# --- Small pieces ------------------------------------------------------------

def draw_round_panel(size, radius, fill_top, fill_bottom, fill_alpha, border, border_alpha,
                     highlight=None):
    """A nine-grid rounded panel: vertical fill, one-pixel border and an
    optional bright top line."""
    c = Canvas(size, size)

    def cover(px, py):
        d = round_rect_sd(px, py, 0, 0, size, size, radius)
        if d > 0.5:
            return None
        inside = aa(d)
        edge = aa(abs(d + 0.5) - 0.5)
        col = mix(fill_top, fill_bottom, py / size)
        a = inside * fill_alpha
        if border and edge > 0:
            col = mix(col, border, edge * border_alpha / max(a + edge * border_alpha, 1e-6))
            a = a + edge * border_alpha * (1 - a)
        if highlight and py < 2.0 and d < -0.5:
            col = mix(col, highlight, 0.5)
        return a, col
    c.shape((0, 0, size, size), cover)
    return c


def draw_button(name, fill_top, fill_bottom, border, alpha=1.0, glow=None):
    c = Canvas(32, 32)

    def cover(px, py):
        d = round_rect_sd(px, py, 0, 0, 32, 32, 6)
        if d > 0.5:
            return None
        col = mix(fill_top, fill_bottom, py / 32.0)
        if glow and py < 14:
            col = mix(col, glow, 0.35 * (1 - py / 14.0))
        edge = aa(abs(d + 0.5) - 0.5)
        col = mix(col, border, edge)
        return aa(d) * alpha, col
    c.shape((0, 0, 32, 32), cover)
    c.save("public", "button", name)


def draw_shadow(size, band, inner_alpha, peak, parts):
    """A soft black band |band| wide around a centre of |inner_alpha|."""
    c = Canvas(size, size)
    lo, hi = band, size - band

    def cover(px, py):
        dx = max(lo - px, 0.0, px - hi)
        dy = max(lo - py, 0.0, py - hi)
        if dx == 0 and dy == 0:
            return inner_alpha, (0, 0, 0)
        t = min(math.hypot(dx, dy) / band, 1.0)
        return peak * (1.0 - t) ** 2.4, (6, 4, 18)
    c.shape((0, 0, size, size), cover)
    c.save(*parts)


# Glyphs are drawn in a unit box (0..1) and scaled to the picture.

def glyph_min(u, v):
    return segment_sd(u, v, 0.3, 0.52, 0.7, 0.52, 0.045)


def glyph_max(u, v):
    return abs(round_rect_sd(u, v, 0.3, 0.3, 0.7, 0.7, 0.04)) - 0.04


def glyph_restore(u, v):
    front = abs(round_rect_sd(u, v, 0.28, 0.38, 0.62, 0.72, 0.03)) - 0.04
    back_frame = abs(round_rect_sd(u, v, 0.38, 0.28, 0.72, 0.62, 0.03)) - 0.04
    behind = round_rect_sd(u, v, 0.24, 0.34, 0.66, 0.76, 0.03)  # Hidden by the front one.
    return min(front, max(back_frame, -behind))


def glyph_close(u, v):
    return min(segment_sd(u, v, 0.33, 0.33, 0.67, 0.67, 0.045),
               segment_sd(u, v, 0.67, 0.33, 0.33, 0.67, 0.045))


def glyph_back(u, v):
    return min(polyline_sd(u, v, [(0.56, 0.26), (0.32, 0.5), (0.56, 0.74)], 0.055),
               segment_sd(u, v, 0.34, 0.5, 0.74, 0.5, 0.055))


def glyph_forward(u, v):
    return glyph_back(1.0 - u, v)


def glyph_refresh(u, v):
    ring = arc_sd(u, v, 0.5, 0.52, 0.22, math.radians(60), math.radians(20), 0.05)
    # Arrow head at the arc's start (upper right), pointing along the turn.
    tip = triangle_sd(u, v, (0.56, 0.2), (0.78, 0.27), (0.62, 0.42))
    return min(ring, tip)


def glyph_devtool(u, v):
    # "</>": two chevrons and a slash.
    left = polyline_sd(u, v, [(0.34, 0.32), (0.18, 0.5), (0.34, 0.68)], 0.045)
    right = polyline_sd(u, v, [(0.66, 0.32), (0.82, 0.5), (0.66, 0.68)], 0.045)
    slash = segment_sd(u, v, 0.56, 0.26, 0.44, 0.74, 0.04)
    return min(left, right, slash)


def draw_icon_button(parts, w, h, glyph, fg, bg, bg_alpha, radius, glyph_box):
    """|glyph| in a square of |glyph_box| pixels centred on a |w| x |h|
    picture, over an optional rounded background."""
    c = Canvas(w, h)
    gx, gy = (w - glyph_box) / 2.0, (h - glyph_box) / 2.0

    def cover(px, py):
        out = None
        if bg is not None:
            d = round_rect_sd(px, py, 0, 0, w, h, radius)
            if d < 0.5:
                out = [aa(d) * bg_alpha, bg]
        g = glyph((px - gx) / glyph_box, (py - gy) / glyph_box) * glyph_box
        ga = aa(g)
        if ga > 0:
            if out is None:
                return ga * fg[3], fg[:3]
            a_bg = out[0]
            a = ga * fg[3] + a_bg * (1 - ga * fg[3])
            col = mix(out[1], fg[:3], ga * fg[3] / max(a, 1e-6))
            return a, col
        return out
    c.shape((0, 0, w, h), cover)
    c.save(*parts)


def draw_system_buttons():
    glyphs = {"min": glyph_min, "max": glyph_max, "restore": glyph_restore, "close": glyph_close}
    for name, glyph in glyphs.items():
        hot_bg = (214, 64, 78) if name == "close" else (255, 255, 255)
        pushed_bg = (168, 40, 56) if name == "close" else (255, 255, 255)
        hot_alpha = 0.92 if name == "close" else 0.16
        pushed_alpha = 0.92 if name == "close" else 0.08
        draw_icon_button(("public", "sysbtn", name + "_normal.png"), 36, 28, glyph,
                         (232, 226, 244, 0.9), None, 0, 0, 28)
        draw_icon_button(("public", "sysbtn", name + "_hot.png"), 36, 28, glyph,
                         (255, 255, 255, 1.0), hot_bg, hot_alpha, 0, 28)
        draw_icon_button(("public", "sysbtn", name + "_pushed.png"), 36, 28, glyph,
                         (240, 232, 250, 1.0), pushed_bg, pushed_alpha, 0, 28)


def draw_toolbar_buttons():
    glyphs = {"back": glyph_back, "forward": glyph_forward, "refresh": glyph_refresh,
              "devtool": glyph_devtool}
    for name, glyph in glyphs.items():
        base = ("public", "toolbar", name)
        draw_icon_button(base[:2] + (name + "_normal.png",), 24, 24, glyph,
                         (200, 192, 222, 0.95), None, 0, 4, 22)
        draw_icon_button(base[:2] + (name + "_hot.png",), 24, 24, glyph,
                         (255, 236, 204, 1.0), (120, 98, 168), 0.55, 4, 22)
        draw_icon_button(base[:2] + (name + "_pushed.png",), 24, 24, glyph,
                         (255, 226, 184, 1.0), (72, 58, 112), 0.8, 4, 22)
        draw_icon_button(base[:2] + (name + "_disabled.png",), 24, 24, glyph,
                         (120, 114, 140, 0.7), None, 0, 4, 22)


def draw_logo(size, name):
    """The program icon: a rounded tile of twilight sky with a crescent moon,
    a mountain and its reflection in the mere."""
    c = Canvas(size, size)
    s = float(size)
    r = s * 0.2
    horizon = s * 0.64
    moon = (s * 0.63, s * 0.33, s * 0.16)
    cut = (moon[0] + s * 0.075, moon[1] - s * 0.05, moon[2] * 0.9)
    peaks = [(0.08, 0.64), (0.34, 0.36), (0.5, 0.5), (0.62, 0.44), (0.92, 0.64)]
    edge_w = max(1.0, s / 48.0)

    def mountain_top(u):
        for (ua, va), (ub, vb) in zip(peaks, peaks[1:]):
            if ua <= u <= ub:
                return va + (vb - va) * (u - ua) / (ub - ua)
        return 0.64

    def cover(px, py):
        d = round_rect_sd(px, py, s * 0.03, s * 0.03, s * 0.97, s * 0.97, r)
        if d > 0.5:
            return None
        if py < horizon:
            col = ramp([(0.0, (30, 28, 78)), (0.55, (104, 62, 132)), (1.0, (240, 150, 112))],
                       py / horizon)
        else:
            col = ramp([(0.0, (168, 96, 128)), (1.0, (18, 18, 48))], (py - horizon) / (s - horizon))
        # Crescent: the disc less a shifted disc.
        dm = math.hypot(px - moon[0], py - moon[1]) - moon[2]
        dc = math.hypot(px - cut[0], py - cut[1]) - cut[2]
        sd = max(dm, -dc)
        crescent = aa(sd)
        glow = 0.35 * math.exp(-sd / (s * 0.08)) if sd > 0 else 0.0
        col = mix(col, (255, 214, 170), glow)
        col = mix(col, (255, 244, 220), crescent)
        # Mountain and its reflection.
        u = px / s
        top = mountain_top(u) * s
        if py < horizon:
            m = aa(top - py)
            col = mix(col, mix((52, 36, 88), (30, 24, 62), clamp01((py - top) / (horizon - top + 1))), m)
        else:
            depth = (horizon - top) * 0.7
            m = aa((py - horizon) - depth)
            col = mix(col, (44, 32, 80), m * 0.7)
            # Glints.
            for k, (gu, gw) in enumerate(((0.63, 0.16), (0.6, 0.1), (0.66, 0.06))):
                gy = horizon + s * (0.07 + 0.07 * k)
                if abs(py - gy) < s * 0.018 + 0.5 and abs(u - gu) < gw / 2:
                    taper = 1.0 - (abs(u - gu) / (gw / 2)) ** 2
                    col = mix(col, (255, 226, 190), 0.75 * taper * aa(abs(py - gy) - s * 0.012))
        # Rim light on the tile.
        col = mix(col, (255, 214, 170), 0.5 * aa(abs(d + edge_w) - edge_w * 0.5) * (1 - py / s))
        return aa(d), col
    c.shape((0, 0, size, size), cover)
    c.save("public", "logo", name)


def draw_dot(parts, size, colour, glow):
    c = Canvas(size, size)
    h = size / 2.0
    c.shape((0, 0, size, size), lambda px, py: (
        max(aa(math.hypot(px - h, py - h) - size * 0.22),
            glow * math.exp(-((math.hypot(px - h, py - h)) / (size * 0.35)) ** 2)), colour))
    c.save(*parts)


def main():
    if not os.path.isdir(os.path.join("resources", "themes")):
        raise SystemExit("run from the source root")
    draw_shadow(64, 14, 0.0, 0.5, ("public", "bk", "bk_shadow.png"))
    draw_shadow(32, 14, 0.0, 0.5, ("shadow", "shadow.png"))
    draw_launcher_background()
    draw_round_panel(32, 10, (18, 16, 44), (12, 10, 32), 0.62, (196, 170, 230), 0.22,
                     (255, 214, 170)).save("public", "launcher", "news_panel.png")
    draw_round_panel(24, 2, (24, 22, 52), (14, 12, 34), 1.0, (118, 96, 160), 1.0,
                     None).save("public", "panel", "login_frame.png")
    # Square: the toast is a layered frame with a shadow, whose inside is
    # made opaque (see the launcher's rim).
    draw_round_panel(32, 0, (32, 28, 70), (20, 18, 48), 1.0, (196, 160, 220), 0.45,
                     (255, 214, 170)).save("toast", "toast_bk.png")
    draw_button("btn_normal.png", (214, 140, 92), (176, 96, 78), (255, 214, 170))
    draw_button("btn_hot.png", (236, 164, 108), (198, 114, 88), (255, 230, 196), glow=(255, 240, 210))
    draw_button("btn_pushed.png", (164, 92, 72), (190, 118, 86), (220, 160, 120))
    draw_button("btn_disabled.png", (96, 88, 116), (80, 74, 100), (124, 116, 146))
    draw_button("btn2_normal.png", (60, 50, 104), (40, 34, 78), (150, 126, 200), alpha=0.85)
    draw_button("btn2_hot.png", (82, 68, 136), (56, 46, 104), (196, 170, 236), alpha=0.9)
    draw_button("btn2_pushed.png", (36, 30, 70), (52, 44, 96), (130, 110, 180), alpha=0.9)
    draw_button("btn2_disabled.png", (54, 50, 70), (44, 40, 60), (84, 80, 100), alpha=0.7)
    for name, col in (("thumb_normal.png", (150, 130, 196)), ("thumb_hot.png", (206, 176, 236))):
        c = Canvas(8, 24)
        c.shape((0, 0, 8, 24), lambda px, py, col=col: (aa(round_rect_sd(px, py, 1, 0, 7, 24, 3)) * 0.85, col))
        c.save("public", "scroll", name)
    draw_system_buttons()
    draw_toolbar_buttons()
    for size in (24, 48, 128, 256):
        draw_logo(size, "icon_%d.png" % size)
    draw_dot(("public", "launcher", "dot_online.png"), 12, (110, 222, 140), 0.5)
    draw_icon_button(("toast", "close_normal.png"), 16, 16, glyph_close, (226, 218, 240, 0.9),
                     None, 0, 8, 20)
    draw_icon_button(("toast", "close_hot.png"), 16, 16, glyph_close, (255, 255, 255, 1.0),
                     (214, 64, 78), 1.0, 8, 20)
    draw_icon_button(("toast", "close_pushed.png"), 16, 16, glyph_close, (255, 255, 255, 1.0),
                     (168, 40, 56), 1.0, 8, 20)


if __name__ == "__main__":
    main()
