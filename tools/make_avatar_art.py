#!/usr/bin/env python3
"""Writes the SVG sources of the avatar layer pictures.

    tools/make_avatar_art.py [ART_FOLDER]   (default: art/ of this checkout)

Every layer shares one 380 x 380 canvas and one face, so that any choice of
items stacks into one picture. Tinted layers (body, mouths, noses, tinted eyes,
eyebrows, facial hair, hair, background) are drawn in white and light greys:
the game multiplies them by the chosen colour. The others keep their colours.
The SVGs written here are the committed sources; the build rasterises them.
"""
import math
import os
import sys

W = 380
# The face every layer is drawn around.
FACE_CX, FACE_CY, FACE_RX, FACE_RY = 190, 180, 84, 98
EYE_Y, EYE_L, EYE_R = 186, 154, 226
BROW_Y = 154
NOSE_Y = 210
MOUTH_Y = 244

# Shades of the tinted layers: white takes the tint, greys darken it.
WHITE = "#ffffff"
SHADE = "#dcdcdc"
DEEP = "#b8b8b8"
DARK = "#2a2a2a"


def svg(body, defs=""):
    head = f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{W}" viewBox="0 0 {W} {W}">\n'
    if defs:
        head += f"<defs>{defs}</defs>\n"
    return head + body + "\n</svg>\n"


def face_x(y, grow=0.0):
    """Half width of the face at height y (0 outside)."""
    t = (y - FACE_CY) / (FACE_RY + grow)
    if abs(t) >= 1:
        return 0.0
    return (FACE_RX + grow) * math.sqrt(1 - t * t)


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="{fill}" {extra}/>'


def circle(cx, cy, r, fill, extra=""):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" {extra}/>'


def path(d, fill="none", stroke=None, width=0, extra=""):
    s = f'<path d="{d}" fill="{fill}"'
    if stroke:
        s += f' stroke="{stroke}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"'
    return s + f" {extra}/>"


def mirror(d_builder):
    """Both sides of a symmetric feature: d_builder(sign) with sign -1 left, +1 right."""
    return d_builder(-1) + d_builder(1)


# ---------------------------------------------------------------- body and background

def body():
    torso = "M 36 380 C 40 336 84 312 150 304 L 230 304 C 296 312 340 336 344 380 Z"
    neck = "M 160 240 L 160 312 C 172 322 208 322 220 312 L 220 240 Z"
    parts = [
        path(torso, WHITE),
        path(neck, WHITE),
        # Shadow of the chin on the neck.
        path("M 160 262 C 176 286 204 286 220 262 L 220 250 L 160 250 Z", SHADE),
        ellipse(FACE_CX - FACE_RX + 2, 190, 15, 23, WHITE),
        ellipse(FACE_CX + FACE_RX - 2, 190, 15, 23, WHITE),
        ellipse(FACE_CX - FACE_RX + 1, 191, 7, 13, SHADE),
        ellipse(FACE_CX + FACE_RX - 1, 191, 7, 13, SHADE),
        ellipse(FACE_CX, FACE_CY, FACE_RX, FACE_RY, WHITE),
    ]
    return svg("\n".join(parts))


def background():
    parts = [f'<rect x="0" y="0" width="{W}" height="{W}" fill="{WHITE}"/>']
    # Soft rays from behind the head.
    for i in range(16):
        if i % 2:
            continue
        a0 = math.radians(i * 360 / 16)
        a1 = math.radians((i + 1) * 360 / 16)
        r = 400
        x0, y0 = 190 + r * math.cos(a0), 190 + r * math.sin(a0)
        x1, y1 = 190 + r * math.cos(a1), 190 + r * math.sin(a1)
        parts.append(path(f"M 190 190 L {x0:.1f} {y0:.1f} L {x1:.1f} {y1:.1f} Z", "#f1f1f1"))
    parts.append(circle(190, 190, 150, WHITE, 'fill-opacity="0.45"'))
    return svg("\n".join(parts))


# ---------------------------------------------------------------- clothes

TORSO = "M 28 380 C 34 334 80 308 146 300 L 234 300 C 300 308 346 334 352 380 Z"


def neck_hole(kind):
    if kind == "crew":
        return "M 156 298 C 164 326 216 326 224 298 Z"
    if kind == "v":
        return "M 154 296 L 190 352 L 226 296 Z"
    if kind == "scoop":
        return "M 144 296 C 150 350 230 350 236 296 Z"
    if kind == "turtle":
        return ""
    raise ValueError(kind)


def shirt(color, neck="crew", extra="", trim=None, shade=None):
    """A top in one colour with a neckline; extra goes above it."""
    mask_id = "n"
    hole = neck_hole(neck)
    defs = ""
    attrs = ""
    if hole:
        defs = (f'<mask id="{mask_id}" maskUnits="userSpaceOnUse" x="0" y="0" width="{W}" height="{W}">'
                f'<rect width="{W}" height="{W}" fill="#fff"/>{path(hole, "#000")}</mask>')
        attrs = f'mask="url(#{mask_id})"'
    shade = shade or darker(color, 0.85)
    parts = [f'<g {attrs}>', path(TORSO, color),
             # Folds under the arms.
             path("M 92 380 C 96 356 100 340 108 326", stroke=shade, width=5),
             path("M 288 380 C 284 356 280 340 272 326", stroke=shade, width=5), "</g>"]
    if trim and hole:
        parts.append(path(hole_edge(neck), stroke=trim, width=7))
    if neck == "turtle":
        parts.append(path("M 158 268 L 158 306 C 172 318 208 318 222 306 L 222 268 C 206 278 174 278 158 268 Z", color))
        for x in (168, 180, 192, 204, 214):
            parts.append(path(f"M {x} 280 L {x} 308", stroke=shade, width=3))
    parts.append(extra)
    return svg("\n".join(parts), defs)


def hole_edge(neck):
    return {"crew": "M 156 298 C 164 326 216 326 224 298",
            "v": "M 154 296 L 190 352 L 226 296",
            "scoop": "M 144 296 C 150 350 230 350 236 296"}[neck]


def darker(color, k):
    c = color.lstrip("#")
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    return "#%02x%02x%02x" % (int(r * k), int(g * k), int(b * k))


def suit(jacket, shirt_color, tie=None, bow=None):
    parts = [path(TORSO, jacket),
             # Shirt front between the lapels.
             path("M 152 298 L 228 298 L 206 380 L 174 380 Z", shirt_color),
             path("M 156 298 L 176 318 L 190 306 L 204 318 L 224 298 Z", darker(shirt_color, 0.9)),
             # Lapels.
             path("M 146 300 L 190 380 L 170 380 L 128 318 Z", darker(jacket, 0.8)),
             path("M 234 300 L 190 380 L 210 380 L 252 318 Z", darker(jacket, 0.8))]
    if tie:
        parts.append(path("M 182 312 L 198 312 L 194 324 L 202 372 L 190 382 L 178 372 L 186 324 Z", tie))
        parts.append(path("M 182 306 L 198 306 L 198 316 L 182 316 Z", darker(tie, 0.85)))
    if bow:
        parts.append(path("M 190 314 L 164 302 L 164 328 Z", bow))
        parts.append(path("M 190 314 L 216 302 L 216 328 Z", bow))
        parts.append(circle(190, 314, 7, darker(bow, 0.8)))
    return svg("\n".join(parts))


def collared(color, collar, tie=None, buttons=True, pattern=""):
    parts = [path(TORSO, color), pattern,
             path("M 92 380 C 96 356 100 340 108 326", stroke=darker(color, 0.85), width=5),
             path("M 288 380 C 284 356 280 340 272 326", stroke=darker(color, 0.85), width=5),
             # Collar points over the neck base.
             path("M 154 290 L 190 318 L 170 336 L 146 306 Z", collar),
             path("M 226 290 L 190 318 L 210 336 L 234 306 Z", collar)]
    if tie:
        parts.append(path("M 183 318 L 197 318 L 194 328 L 202 372 L 190 382 L 178 372 L 186 328 Z", tie))
    elif buttons:
        for y in (336, 356, 376):
            parts.append(circle(190, y, 3.5, darker(color, 0.7)))
    return svg("\n".join(parts))


def hoodie(color):
    shade = darker(color, 0.8)
    parts = [path(TORSO, color),
             # The hood lying around the neck.
             path("M 132 302 C 140 340 240 340 248 302 C 236 292 222 290 214 292 C 210 318 170 318 166 292 "
                  "C 158 290 144 292 132 302 Z", shade),
             path("M 176 318 L 172 362", stroke=WHITE, width=4),
             path("M 204 318 L 208 362", stroke=WHITE, width=4),
             circle(172, 364, 4, WHITE), circle(208, 364, 4, WHITE),
             path("M 130 380 C 150 364 230 364 250 380 Z", shade, extra='fill-opacity="0.6"')]
    return svg("\n".join(parts))


def stripes(base, stripe, neck="crew"):
    s = "".join(f'<rect x="0" y="{y}" width="{W}" height="10" fill="{stripe}"/>' for y in range(318, 380, 22))
    return s


def print_note(color):
    return (path("M 204 334 L 204 360", stroke=color, width=5) +
            ellipse(196, 362, 10, 7, color, 'transform="rotate(-20 196 362)"') +
            path("M 204 334 C 214 338 222 342 222 352", stroke=color, width=5))


def star(cx, cy, r_out, r_in, color, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.1f} {cy + r * math.sin(a):.1f}")
    return path("M " + " L ".join(pts) + " Z", color)


def clothes():
    checks = "".join(f'<rect x="{x}" y="296" width="12" height="90" fill="#1d5a8c" fill-opacity="0.35"/>'
                     for x in range(30, 350, 34)) + \
             "".join(f'<rect x="0" y="{y}" width="{W}" height="10" fill="#1d5a8c" fill-opacity="0.35"/>'
                     for y in range(316, 380, 30))
    dots = "".join(circle(x + (12 if (y // 26) % 2 else 0), y, 5, "#ffffff")
                   for y in range(330, 386, 26) for x in range(60, 330, 30))
    necklace = (path("M 150 312 C 160 344 220 344 230 312", stroke="#f2c94c", width=3) +
                circle(190, 340, 6, "#f2c94c"))
    ruffle = "".join(circle(x, 306 + abs(x - 190) * 0.12, 9, "#ffffff") for x in range(150, 236, 14))
    cardigan = (path("M 28 380 C 34 334 80 308 146 300 L 168 300 L 176 380 Z", "#8e6bbf") +
                path("M 352 380 C 346 334 300 308 234 300 L 212 300 L 204 380 Z", "#8e6bbf") +
                "".join(circle(168, y, 3.5, "#5c3f8a") for y in (330, 350, 370)))
    denim = (path("M 28 380 C 34 334 80 308 146 300 L 160 300 L 172 380 Z", "#4a7bb7") +
             path("M 352 380 C 346 334 300 308 234 300 L 220 300 L 208 380 Z", "#4a7bb7") +
             path("M 146 300 L 176 340 L 160 352 L 134 312 Z", "#3b6598") +
             path("M 234 300 L 204 340 L 220 352 L 246 312 Z", "#3b6598") +
             path("M 80 352 L 120 352", stroke="#f2c94c", width=2) +
             path("M 260 352 L 300 352", stroke="#f2c94c", width=2))
    straps = (path("M 142 300 L 156 300 L 160 340 L 146 340 Z", "#9b51e0") +
              path("M 238 300 L 224 300 L 220 340 L 234 340 Z", "#9b51e0"))
    jersey = ('<text x="190" y="372" font-family="DejaVu Sans" font-weight="bold" font-size="40" '
              'text-anchor="middle" fill="#ffffff">10</text>')
    items = {
        1: shirt("#e74c3c", "crew", trim="#c0392b"),
        2: suit("#2c3e66", "#ffffff", tie="#d63031"),
        3: collared("#a8d0f0", "#ffffff", tie="#2c3e66"),
        4: collared("#27ae60", "#1e8449", buttons=True),
        5: collared("#dfe9f3", "#c6d6e8", pattern=checks),
        6: suit("#6b6f78", "#ffffff", bow="#222222"),
        7: shirt("#3498db", "crew", trim="#2a7fba"),
        8: hoodie("#9aa5ad"),
        9: shirt("#f1c40f", "v", trim="#d4a90a"),
        10: shirt("#ffffff", "crew", extra="", trim="#1f3a5f", shade="#d9dee5").replace(
            "</g>", stripes("#ffffff", "#1f3a5f") + "</g>", 1),
        11: shirt("#ffffff", "crew", extra=print_note("#e74c3c"), trim="#e0e0e0", shade="#d9d9d9"),
        12: hoodie("#f39c12"),
        13: shirt("#2d2d2d", "turtle"),
        14: shirt("#ffffff", "crew", extra=denim, shade="#d9d9d9"),
        15: shirt("#ff7aa8", "scoop", extra=necklace, trim="#e75a8b"),
        16: shirt("#c39bea", "scoop", extra=straps),
        17: shirt("#f7f1e3", "crew", extra=ruffle, shade="#d8cfbd"),
        18: shirt("#e84393", "scoop", trim="#c2306f").replace("</g>", dots + "</g>", 1),
        19: shirt("#ffffff", "crew", extra=cardigan, shade="#d9d9d9"),
        20: shirt("#2d2d2d", "crew", extra=star(196, 350, 22, 10, "#f1c40f"), trim="#444444"),
        21: shirt("#c0392b", "v", extra=jersey, trim="#ffffff"),
    }
    return {f"clothes{n}": s for n, s in items.items()}


# ---------------------------------------------------------------- mouths

def mouths():
    y = MOUTH_Y
    out = {
        "mouth_1": svg(path(f"M 168 {y - 4} Q 190 {y + 14} 212 {y - 4}", stroke=WHITE, width=6)),
        "mouth_2": svg(path(f"M 160 {y - 8} Q 190 {y + 22} 220 {y - 8}", stroke=WHITE, width=6) +
                       path(f"M 156 {y - 12} Q 158 {y - 6} 162 {y - 5}", stroke=WHITE, width=4)),
        "mouth_3": svg(path(f"M 174 {y - 2} Q 190 {y + 9} 206 {y - 2}", stroke=WHITE, width=6) +
                       circle(168, y - 4, 3, WHITE) + circle(212, y - 4, 3, WHITE)),
        "mouth_4": svg(path(f"M 172 {y + 1} Q 192 {y + 5} 210 {y - 3}", stroke=WHITE, width=6)),
        "mouth_5": svg(ellipse(190, y + 2, 9, 11, "none", f'stroke="{WHITE}" stroke-width="5"')),
        "mouth_6": svg(path(f"M 170 {y + 2} Q 196 {y + 8} 214 {y - 8}", stroke=WHITE, width=6)),
    }
    # Open mouths: the tinted opening, then the teeth and tongue above it.
    opening = {
        7: f"M 162 {y - 8} L 218 {y - 8} Q 216 {y + 22} 190 {y + 22} Q 164 {y + 22} 162 {y - 8} Z",
        8: f"M 156 {y - 8} Q 190 {y + 2} 224 {y - 8} Q 220 {y + 20} 190 {y + 20} Q 160 {y + 20} 156 {y - 8} Z",
        9: f"M 176 {y} A 14 16 0 1 0 204 {y} A 14 16 0 1 0 176 {y} Z",
        10: f"M 164 {y - 6} Q 190 {y + 4} 216 {y - 6} Q 210 {y + 14} 190 {y + 14} Q 170 {y + 14} 164 {y - 6} Z",
        11: f"M 154 {y - 10} Q 190 {y - 2} 226 {y - 10} Q 222 {y + 22} 190 {y + 22} Q 158 {y + 22} 154 {y - 10} Z",
    }
    fills = {
        7: (path(f"M 166 {y - 6} L 214 {y - 6} L 212 {y + 1} L 168 {y + 1} Z", "#ffffff") +
            ellipse(190, y + 16, 14, 6, "#e8707b")),
        8: path(f"M 160 {y - 6} Q 190 {y + 3} 220 {y - 6} L 218 {y + 2} Q 190 {y + 10} 162 {y + 2} Z", "#ffffff"),
        9: ellipse(190, y + 10, 9, 6, "#e8707b"),
        10: (path(f"M 178 {y + 8} L 202 {y + 8} L 202 {y + 20} Q 190 {y + 30} 178 {y + 20} Z", "#e8707b") +
             path(f"M 190 {y + 10} L 190 {y + 20}", stroke="#c9525e", width=2)),
        11: (path(f"M 158 {y - 8} Q 190 {y} 222 {y - 8} L 220 {y + 2} Q 190 {y + 9} 160 {y + 2} Z", "#ffffff") +
             path(f"M 190 {y - 3} L 190 {y + 6}", stroke="#d0d0d0", width=2) +
             path(f"M 162 {y + 16} Q 190 {y + 22} 218 {y + 16} L 214 {y + 20} Q 190 {y + 24} 166 {y + 20} Z",
                  "#ffffff")),
    }
    for n in range(7, 12):
        out[f"mouth_{n}"] = svg(path(opening[n], DEEP))
        out[f"mouth_{n}_fill"] = svg(fills[n])
    return out


# ---------------------------------------------------------------- noses

def noses():
    y = NOSE_Y
    soft = 'fill-opacity="0.45"'
    items = {
        1: path(f"M 184 {y + 6} Q 190 {y + 12} 196 {y + 6}", stroke=WHITE, width=5),
        2: ellipse(190, y + 4, 9, 7, WHITE, soft) + path(f"M 182 {y + 8} Q 190 {y + 13} 198 {y + 8}",
                                                          stroke=WHITE, width=4),
        3: path(f"M 190 {y - 14} L 182 {y + 8} L 196 {y + 8}", stroke=WHITE, width=4),
        4: circle(184, y + 6, 3.5, WHITE) + circle(196, y + 6, 3.5, WHITE),
        5: path(f"M 192 {y - 16} Q 200 {y + 4} 196 {y + 10} Q 190 {y + 12} 182 {y + 8}", stroke=WHITE, width=4),
        6: ellipse(190, y + 2, 12, 10, WHITE, soft) + circle(185, y + 6, 2.5, WHITE) + circle(195, y + 6, 2.5, WHITE),
        7: path(f"M 178 {y + 4} Q 182 {y + 12} 190 {y + 10} Q 198 {y + 12} 202 {y + 4}", stroke=WHITE, width=4),
        8: path(f"M 190 {y - 18} L 190 {y + 4}", stroke=WHITE, width=4, extra='stroke-opacity="0.6"') +
           path(f"M 182 {y + 8} Q 190 {y + 14} 198 {y + 8}", stroke=WHITE, width=4),
        9: path(f"M 186 {y - 12} Q 180 {y + 2} 186 {y + 8} M 194 {y - 12} Q 200 {y + 2} 194 {y + 8}",
                stroke=WHITE, width=4),
        10: path(f"M 190 {y - 10} L 180 {y + 8} Q 190 {y + 14} 200 {y + 8} Z", WHITE, extra=soft),
        11: ellipse(190, y + 5, 6, 5, WHITE),
    }
    return {f"nose_{n}": svg(s) for n, s in items.items()}


# ---------------------------------------------------------------- eyes

def eyes():
    y = EYE_Y

    def both(fn):
        return fn(EYE_L) + fn(EYE_R)

    items = {
        1: both(lambda x: circle(x, y, 11, WHITE) + circle(x, y, 6, DARK)),
        2: both(lambda x: ellipse(x, y, 9, 13, WHITE) + ellipse(x, y + 1, 5, 7, DARK)),
        3: both(lambda x: circle(x, y + 2, 10, WHITE) + circle(x, y + 2, 5, DARK) +
                path(f"M {x - 15} {y - 2} Q {x} {y - 10} {x + 15} {y - 2} L {x + 15} {y - 14} L {x - 15} {y - 14} Z",
                     "none") +
                path(f"M {x - 14} {y - 3} Q {x} {y - 9} {x + 14} {y - 3}", stroke=DARK, width=4)),
        4: both(lambda x: circle(x, y, 8, WHITE) + circle(x, y, 4.5, DARK) +
                path(f"M {x - 11} {y + 11} Q {x} {y + 15} {x + 11} {y + 11}", stroke=DEEP, width=3)),
        5: both(lambda x: circle(x, y, 11, WHITE) + circle(x, y, 6, DARK) +
                path(f"M {x - 14} {y - 6} Q {x} {y - 16} {x + 14} {y - 6}", stroke=DARK, width=4) +
                path(f"M {x + (12 if x > 190 else -12)} {y - 8} l {(7 if x > 190 else -7)} -7", stroke=DARK,
                     width=3) +
                path(f"M {x + (5 if x > 190 else -5)} {y - 12} l {(4 if x > 190 else -4)} -7", stroke=DARK,
                     width=3)),
        # Drawn in its own colours: white eyes with black pupils.
        6: both(lambda x: ellipse(x, y, 14, 15, "#ffffff", f'stroke="{DARK}" stroke-width="3"') +
                circle(x + 2, y + 2, 7, "#1a1a1a") + circle(x + 5, y - 1, 2.5, "#ffffff")),
    }
    return {f"eyes_{n}": svg(s) for n, s in items.items()}


def eyebrows():
    y = BROW_Y

    def both(fn):
        return fn(-1) + fn(1)

    def d(side, pts):
        # Points of the left brow; the right one is its mirror image.
        return " ".join(p if isinstance(p, str) else f"{W - p[0] if side > 0 else p[0]} {p[1]}" for p in pts)

    def brow(points, width):
        return both(lambda s: path(d(s, points), stroke=WHITE, width=width))

    items = {
        1: brow(["M", (138, y + 4), "Q", (154, y - 6), (170, y + 2)], 4),
        2: brow(["M", (136, y + 2), "L", (172, y + 1)], 9),
        3: brow(["M", (136, y - 4), "L", (172, y + 6)], 7),
        4: brow(["M", (138, y + 2), "Q", (154, y - 14), (170, y - 2)], 5),
        5: both(lambda s: path(d(s, ["M", (134, y + 6), "Q", (150, y - 10), (174, y + 2), "L", (174, y + 8),
                                      "Q", (150, y - 2), (134, y + 6), "Z"]), WHITE)),
    }
    return {f"eyebrows_{n}": svg(s) for n, s in items.items()}


# ---------------------------------------------------------------- face extras, facial hair

def faceextras():
    blush = circle(136, 226, 16, "#ff6b8a", 'fill-opacity="0.35"') + circle(244, 226, 16, "#ff6b8a",
                                                                            'fill-opacity="0.35"')
    freckles = "".join(circle(x, yy, 2.4, "#a0522d", 'fill-opacity="0.75"') for x, yy in
                       [(132, 214), (142, 222), (128, 226), (140, 210), (248, 214), (238, 222), (252, 226),
                        (240, 210), (182, 198), (198, 198)])
    heart = path("M 250 234 C 250 226 240 224 238 232 C 236 224 226 226 226 234 C 226 242 238 248 238 250 "
                 "C 238 248 250 242 250 234 Z", "#e84393")
    plaster = ('<g transform="rotate(-30 242 230)">' +
               f'<rect x="222" y="222" width="40" height="16" rx="8" fill="#f0c27b"/>' +
               f'<rect x="236" y="222" width="12" height="16" fill="#e0aa5f"/></g>')
    items = {
        1: blush,
        2: freckles,
        3: circle(222, 256, 3.5, "#3b2a20"),
        4: star(244, 228, 12, 5, "#f1c40f") + star(230, 244, 6, 2.5, "#f1c40f"),
        5: heart + circle(136, 226, 14, "#ff6b8a", 'fill-opacity="0.3"'),
        6: plaster,
    }
    return {f"faceextras_{n}": svg(s) for n, s in items.items()}


def facialhair():
    y = MOUTH_Y
    moustache = path(f"M 190 {y - 20} C 176 {y - 26} 160 {y - 20} 156 {y - 8} C 168 {y - 12} 178 {y - 10} 190 {y - 12} "
                     f"C 202 {y - 10} 212 {y - 12} 224 {y - 8} C 220 {y - 20} 204 {y - 26} 190 {y - 20} Z", WHITE)
    # A beard around the jaw, open where the mouth is.
    full = (f"M 106 196 C 110 250 140 292 190 294 C 240 292 270 250 274 196 C 262 220 250 236 236 244 "
            f"C 228 272 152 272 144 244 C 130 236 118 220 106 196 Z")
    items = {
        1: moustache,
        2: moustache + path(f"M 176 {y + 22} C 178 {y + 44} 202 {y + 44} 204 {y + 22} C 198 {y + 26} 182 {y + 26} "
                            f"176 {y + 22} Z", WHITE),
        3: path(full, WHITE) + moustache + path("M 150 258 C 170 280 210 280 230 258", stroke=SHADE, width=3),
        4: path("M 106 192 C 110 248 140 290 190 292 C 240 290 270 248 274 192 C 268 236 240 276 190 278 "
                "C 140 276 112 236 106 192 Z", WHITE),
        5: path(f"M 190 {y - 18} C 170 {y - 26} 150 {y - 14} 146 {y - 22} C 140 {y - 30} 132 {y - 24} 136 {y - 16} "
                f"C 150 {y - 2} 176 {y - 8} 190 {y - 12} C 204 {y - 8} 230 {y - 2} 244 {y - 16} C 248 {y - 24} "
                f"240 {y - 30} 234 {y - 22} C 230 {y - 14} 210 {y - 26} 190 {y - 18} Z", WHITE),
        6: "".join(circle(x, yy, 1.8, WHITE) for x in range(116, 266, 7) for yy in range(200, 292, 7)
                   if _stubble(x, yy)),
    }
    return {f"facialhair_{n}": svg(s) for n, s in items.items()}


def _stubble(x, y):
    if face_x(y) == 0 or abs(x - 190) > face_x(y) - 5:
        return False
    inner = abs(x - 190) < 40 and MOUTH_Y - 22 < y < MOUTH_Y + 20  # around the mouth
    cheek = y < 226 and abs(x - 190) < 62  # leave the upper cheeks clear
    return not inner and not cheek and ((x * 7 + y * 13) % 5 != 0)


# ---------------------------------------------------------------- hair

def hair_svg(silhouette, fringe, shading="", behind_ears=False):
    """silhouette: the outer shape; fringe: the hairline across the face, from left
    to right ('L x y ...'), below which the face stays clear."""
    face = ellipse(FACE_CX, FACE_CY, FACE_RX, FACE_RY, "#fff")
    window = f"M 0 140 L 100 140 {fringe} L 280 140 L {W} 140 L {W} {W} L 0 {W} Z"
    defs = (f'<clipPath id="face">{face}</clipPath>'
            f'<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="{W}" height="{W}">'
            f'<rect width="{W}" height="{W}" fill="#fff"/>'
            f'<path d="{window}" fill="#000" clip-path="url(#face)"/></mask>')
    body = f'<g mask="url(#m)">{silhouette}{shading}</g>'
    return svg(body, defs)


def cap(top=64, side_y=176, grow=8, bumps=0, bump_r=14):
    """The hair over the top of the head, from the temples at side_y up to top."""
    rx, ry, cy = FACE_RX + grow, FACE_CY - top, FACE_CY
    t = max(-1.0, min(1.0, (side_y - cy) / ry))
    dx = rx * math.sqrt(1 - t * t)
    d = f"M {190 - dx:.1f} {side_y} A {rx} {ry} 0 {1 if side_y > cy else 0} 1 {190 + dx:.1f} {side_y} Z"
    out = path(d, WHITE)
    for i in range(bumps):
        a = math.radians(180 + 180 * (i + 0.5) / bumps)
        out += circle(f"{190 + rx * math.cos(a):.1f}", f"{cy + ry * math.sin(a):.1f}", bump_r, WHITE)
    return out


def hairs():
    out = {}
    strand = lambda d: path(d, stroke=SHADE, width=4)
    # Short styles (male avatars by default).
    out["short_hair_1"] = hair_svg(
        cap(top=58, side_y=164, grow=10) +
        path("M 112 128 C 118 70 190 46 250 70 C 280 84 286 112 278 140 C 250 110 200 100 150 112 Z", WHITE),
        "L 104 152 C 118 128 146 114 176 118 C 206 104 246 110 276 150",
        strand("M 140 96 C 170 76 214 74 246 90") + strand("M 178 116 C 200 100 232 98 258 112"))
    out["short_hair_2"] = hair_svg(
        cap(top=60, side_y=166, grow=10) + path("M 118 108 C 150 70 232 62 268 112 C 240 96 170 90 118 108 Z", WHITE),
        "L 104 146 C 126 136 150 130 170 112 C 210 118 250 128 276 150",
        strand("M 170 112 C 196 96 232 94 262 112") + strand("M 150 80 L 166 104"))
    out["short_hair_3"] = hair_svg(
        path("M 98 170 L 96 120 L 112 118 L 108 86 L 132 96 L 138 62 L 160 82 L 176 50 L 192 78 L 212 52 "
             "L 222 82 L 248 64 L 250 96 L 274 90 L 268 120 L 284 124 L 282 170 Z", WHITE),
        "L 104 144 L 122 124 L 134 136 L 152 114 L 166 130 L 186 110 L 202 128 L 220 112 L 236 132 L 254 118 "
        "L 266 136 L 276 144",
        strand("M 160 82 L 170 112") + strand("M 212 52 L 206 98"))
    out["short_hair_4"] = hair_svg(
        cap(top=78, side_y=166, grow=3),
        "L 104 140 C 130 110 250 110 276 140",
        "".join(circle(x, y, 1.6, SHADE) for x in range(120, 262, 10) for y in range(90, 118, 9)))
    out["short_hair_5"] = hair_svg(
        cap(top=72, side_y=170) + path("M 120 112 C 120 46 250 30 262 96 C 262 116 236 104 220 110 "
                                       "C 200 96 160 96 120 112 Z", WHITE),
        "L 104 148 C 130 122 158 110 190 112 C 222 110 250 122 276 148",
        strand("M 140 92 C 170 58 220 52 250 82") + strand("M 160 104 C 186 78 222 76 244 96"))
    out["short_hair_6"] = hair_svg(
        cap(top=70, side_y=172, bumps=11, bump_r=17),
        "L 104 150 C 120 126 140 116 160 124 C 176 110 204 110 220 124 C 240 116 260 126 276 150",
        "".join(circle(190 + 70 * math.cos(a / 10), 112 + 44 * math.sin(a / 10), 5, "none",
                       f'stroke="{SHADE}" stroke-width="3"') for a in range(-28, -3, 4)))
    out["short_hair_7"] = hair_svg(
        path("M 98 176 C 94 136 104 118 122 110 C 128 128 126 150 122 176 Z", WHITE) +
        path("M 282 176 C 286 136 276 118 258 110 C 252 128 254 150 258 176 Z", WHITE) +
        path("M 118 114 C 150 84 230 84 262 114 C 230 100 150 100 118 114 Z", WHITE, extra='fill-opacity="0.5"'),
        "L 104 120 C 140 110 240 110 276 120")
    out["short_hair_8"] = hair_svg(
        circle(190, 118, 104, WHITE) + circle(112, 150, 34, WHITE) + circle(268, 150, 34, WHITE),
        "L 102 156 C 118 130 150 120 190 122 C 230 120 262 130 278 156",
        "".join(circle(190 + r * math.cos(a), 118 + r * 0.7 * math.sin(a), 3, SHADE)
                for r in (40, 70) for a in [i * 0.7 for i in range(-5, -1)]))
    out["short_hair_9"] = hair_svg(
        cap(top=62, side_y=166, grow=8),
        "L 104 136 C 130 104 160 96 190 98 C 220 96 250 104 276 136",
        strand("M 130 100 C 160 82 220 82 250 100") + strand("M 122 116 C 150 96 230 96 258 116") +
        strand("M 150 86 C 176 76 204 76 230 86"))

    def long_body(bottom=330, width=112, inner=74):
        # Falls from the crown beside the face to the shoulders.
        return path(f"M {190 - width} {bottom} C {190 - width - 14} 250 {190 - width - 6} 120 {190 - 40} 76 "
                    f"C {190 - 10} 56 {190 + 10} 56 {190 + 40} 76 C {190 + width + 6} 120 {190 + width + 14} 250 "
                    f"{190 + width} {bottom} C {190 + width - 20} {bottom + 8} {190 + inner + 4} {bottom + 6} "
                    f"{190 + inner} {bottom - 6} L {190 + inner} 200 L {190 - inner} 200 L {190 - inner} {bottom - 6} "
                    f"C {190 - inner - 4} {bottom + 6} {190 - width + 20} {bottom + 8} {190 - width} {bottom} Z",
                    WHITE)

    middle_part = "L 104 172 C 120 130 150 104 190 96 C 230 104 260 130 276 172"
    out["long_hair_1"] = hair_svg(
        cap(top=62, side_y=200, grow=10) + long_body(),
        middle_part,
        strand("M 190 66 L 190 96") + strand("M 104 200 C 98 250 100 290 96 320") +
        strand("M 276 200 C 282 250 280 290 284 320"))
    out["long_hair_2"] = hair_svg(
        cap(top=62, side_y=200, grow=10) + long_body(bottom=320),
        "L 104 150 L 112 140 L 276 140 L 276 150",
        strand("M 120 138 L 124 116") + strand("M 160 138 L 160 108") + strand("M 200 138 L 198 106") +
        strand("M 240 138 L 236 110"))
    out["long_hair_3"] = hair_svg(
        cap(top=62, side_y=200, grow=12) +
        path("M 92 150 C 86 210 92 262 110 272 L 150 272 L 150 200 L 230 200 L 230 272 L 270 272 "
             "C 288 262 294 210 288 150 Z", WHITE),
        "L 104 150 C 130 120 150 118 166 124 L 276 124 L 276 150",
        strand("M 166 124 C 200 104 240 106 270 130") + strand("M 104 240 C 108 256 114 266 124 270"))
    out["long_hair_4"] = hair_svg(
        cap(top=64, side_y=178, grow=8) +
        path("M 262 96 C 320 110 326 180 318 240 C 314 270 296 292 280 300 C 292 260 300 200 272 150 Z", WHITE),
        "L 104 150 C 130 112 160 104 190 108 C 230 104 256 120 276 150",
        strand("M 298 150 C 306 190 306 230 296 266") + path("M 262 100 L 280 120", stroke=DEEP, width=10))
    wave = lambda x0, sign: (f"C {x0 + sign * 18} 210 {x0 - sign * 10} 240 {x0 + sign * 8} 270 "
                             f"C {x0 + sign * 22} 296 {x0 - sign * 6} 316 {x0 + sign * 10} 338")
    out["long_hair_5"] = hair_svg(
        cap(top=60, side_y=200, grow=12) +
        path(f"M 100 150 C 80 180 88 200 90 200 {wave(86, -1)} L 150 338 L 150 200 L 230 200 L 230 338 "
             f"L 290 338 C 306 316 272 296 290 270 C 300 240 272 210 290 200 C 292 200 300 180 280 150 Z", WHITE),
        "L 104 170 C 120 120 160 98 200 104 C 240 110 266 134 276 170",
        strand("M 104 206 C 96 236 118 262 102 296") + strand("M 276 206 C 284 236 262 262 278 296"))
    out["long_hair_6"] = hair_svg(
        cap(top=66, side_y=180, grow=8) + circle(98, 96, 30, WHITE) + circle(282, 96, 30, WHITE),
        "L 104 148 C 130 118 160 112 190 118 C 220 112 250 118 276 148",
        circle(98, 96, 16, "none", f'stroke="{SHADE}" stroke-width="4"') +
        circle(282, 96, 16, "none", f'stroke="{SHADE}" stroke-width="4"') + strand("M 190 74 L 190 116"))
    out["long_hair_7"] = hair_svg(
        cap(top=62, side_y=196, grow=10) + long_body(bottom=336, width=108) +
        path("M 106 150 C 140 90 220 76 262 120 C 230 116 170 118 106 150 Z", WHITE),
        "L 104 168 C 140 130 200 118 276 130",
        strand("M 120 140 C 160 108 210 100 250 116") + strand("M 280 190 C 290 240 286 290 292 326"))
    out["long_hair_8"] = hair_svg(
        cap(top=62, side_y=200, grow=12, bumps=9, bump_r=18) +
        "".join(circle(x, y, 20, WHITE) for x in (84, 94, 286, 296) for y in (170, 210, 250, 290)
                if (x in (84, 296)) == (y % 80 == 10)) + long_body(bottom=320, width=108),
        "L 104 160 C 124 128 150 118 170 126 C 184 112 206 112 220 126 C 240 118 262 130 276 160",
        "".join(circle(x, y, 6, "none", f'stroke="{SHADE}" stroke-width="3"')
                for x, y in [(92, 230), (100, 290), (288, 230), (280, 290), (150, 84), (230, 84)]))
    out["long_hair_9"] = hair_svg(
        cap(top=66, side_y=176, grow=8) + circle(190, 54, 32, WHITE) +
        path("M 104 150 C 96 200 100 240 110 262 C 118 240 116 200 116 160 Z", WHITE) +
        path("M 276 150 C 284 200 280 240 270 262 C 262 240 264 200 264 160 Z", WHITE),
        "L 104 150 C 130 116 160 108 190 110 C 220 108 250 116 276 150",
        circle(190, 54, 16, "none", f'stroke="{SHADE}" stroke-width="4"') +
        path("M 160 84 L 220 84", stroke=DEEP, width=8))
    braid = lambda x: "".join(ellipse(x, y, 14, 12, WHITE, f'stroke="{SHADE}" stroke-width="3"')
                              for y in range(214, 330, 20)) + circle(x, 338, 6, DEEP)
    out["long_hair_10"] = hair_svg(
        cap(top=64, side_y=204, grow=10) + braid(98) + braid(282),
        middle_part,
        strand("M 190 66 L 190 96"))
    out["long_hair_11"] = hair_svg(
        cap(top=60, side_y=200, grow=12) + long_body(bottom=344, width=116, inner=78) +
        path("M 100 170 C 110 100 200 70 250 100 C 200 100 150 120 100 170 Z", WHITE),
        "L 104 176 C 130 130 170 112 210 110 C 240 112 262 130 276 160",
        strand("M 110 160 C 140 112 190 94 236 104") + strand("M 96 220 C 92 260 96 300 92 332"))
    return out


# ---------------------------------------------------------------- glasses, accessories

def glasses():
    y = EYE_Y

    def arms(color, width=5):
        return (path(f"M {EYE_L - 28} {y - 6} L {FACE_CX - FACE_RX + 2} {y - 10}", stroke=color, width=width) +
                path(f"M {EYE_R + 28} {y - 6} L {FACE_CX + FACE_RX - 2} {y - 10}", stroke=color, width=width))

    lens = 'fill="#cfe8ff" fill-opacity="0.25"'
    items = {
        1: arms("#222222") + "".join(circle(x, y, 23, "#cfe8ff", 'fill-opacity="0.25" stroke="#222222" '
                                                                 'stroke-width="5"') for x in (EYE_L, EYE_R)) +
           path(f"M {EYE_L + 23} {y - 2} Q 190 {y - 10} {EYE_R - 23} {y - 2}", stroke="#222222", width=5),
        2: arms("#1f3a5f", 6) + "".join(f'<rect x="{x - 27}" y="{y - 19}" width="54" height="38" rx="8" {lens} '
                                        f'stroke="#1f3a5f" stroke-width="7"/>' for x in (EYE_L, EYE_R)) +
           path(f"M {EYE_L + 27} {y - 4} L {EYE_R - 27} {y - 4}", stroke="#1f3a5f", width=6),
        3: arms("#111111", 6) + "".join(path(f"M {x - 30} {y - 16} L {x + 30} {y - 16} C {x + 30} {y + 10} {x + 18} "
                                             f"{y + 22} {x} {y + 22} C {x - 18} {y + 22} {x - 30} {y + 10} {x - 30} "
                                             f"{y - 16} Z", "#141414", extra='stroke="#111111" stroke-width="4"') +
                                        path(f"M {x - 20} {y - 8} L {x - 8} {y - 8}", stroke="#555555", width=4)
                                        for x in (EYE_L, EYE_R)) +
           path(f"M {EYE_L + 30} {y - 12} L {EYE_R - 30} {y - 12}", stroke="#111111", width=6),
        4: arms("#c0392b", 5) + "".join(
            path(f"M {x - 30} {y - 18} C {x - 10} {y - 12} {x + 10} {y - 12} {x + 26} {y - 14} C {x + 28} {y + 8} "
                 f"{x + 16} {y + 18} {x} {y + 18} C {x - 18} {y + 18} {x - 26} {y + 4} {x - 30} {y - 18} Z",
                 "#ffd6d6", extra='fill-opacity="0.3" stroke="#c0392b" stroke-width="6"') for x in (EYE_L,)) +
           "".join(path(f"M {x + 30} {y - 18} C {x + 10} {y - 12} {x - 10} {y - 12} {x - 26} {y - 14} C {x - 28} "
                        f"{y + 8} {x - 16} {y + 18} {x} {y + 18} C {x + 18} {y + 18} {x + 26} {y + 4} {x + 30} "
                        f"{y - 18} Z", "#ffd6d6", extra='fill-opacity="0.3" stroke="#c0392b" stroke-width="6"')
                   for x in (EYE_R,)) +
           path(f"M {EYE_L + 26} {y - 8} Q 190 {y - 14} {EYE_R - 26} {y - 8}", stroke="#c0392b", width=5),
        5: arms("#c8a24a", 4) + "".join(
            path(f"M {x - 28} {y - 14} L {x + 28} {y - 14} C {x + 30} {y + 12} {x + 14} {y + 24} {x} {y + 22} "
                 f"C {x - 16} {y + 22} {x - 30} {y + 10} {x - 28} {y - 14} Z", "#5d4a2a",
                 extra='fill-opacity="0.55" stroke="#c8a24a" stroke-width="4"') for x in (EYE_L, EYE_R)) +
           path(f"M {EYE_L + 28} {y - 12} Q 190 {y - 20} {EYE_R - 28} {y - 12}", stroke="#c8a24a", width=4) +
           path(f"M {EYE_L + 26} {y - 4} L {EYE_R - 26} {y - 4}", stroke="#c8a24a", width=3),
    }
    return {f"glasses_{n}": svg(s) for n, s in items.items()}


def accessories():
    bow = (path("M 250 92 L 222 70 L 220 108 Z", "#ff5c8a") + path("M 250 92 L 280 72 L 282 110 Z", "#ff5c8a") +
           circle(250, 91, 9, "#e0406f"))
    hoops = "".join(circle(x, 220, 10, "none", 'stroke="#f2c94c" stroke-width="4"')
                    for x in (FACE_CX - FACE_RX + 2, FACE_CX + FACE_RX - 2))
    flower = "".join(circle(118 + 13 * math.cos(a * math.pi / 3), 112 + 13 * math.sin(a * math.pi / 3), 10,
                            "#ffffff") for a in range(6)) + circle(118, 112, 8, "#f1c40f")
    headphones = (path("M 104 186 C 96 60 284 60 276 186", stroke="#2d2d2d", width=14) +
                  '<rect x="86" y="164" width="30" height="52" rx="12" fill="#e74c3c"/>' +
                  '<rect x="264" y="164" width="30" height="52" rx="12" fill="#e74c3c"/>' +
                  '<rect x="80" y="172" width="12" height="36" rx="6" fill="#2d2d2d"/>' +
                  '<rect x="288" y="172" width="12" height="36" rx="6" fill="#2d2d2d"/>')
    cap = (path("M 100 132 C 100 40 280 40 280 132 Z", "#2e86de") +
           path("M 100 132 C 150 116 240 112 300 128 C 310 138 296 146 280 144 C 220 134 150 138 100 144 Z",
                "#1b5fa8") + circle(190, 56, 7, "#1b5fa8") +
           path("M 190 58 L 190 128", stroke="#1b5fa8", width=3))
    beanie = (path("M 100 132 C 96 40 284 40 280 132 Z", "#e67e22") +
              '<rect x="94" y="118" width="192" height="28" rx="12" fill="#c96a16"/>' +
              "".join(path(f"M {x} 124 L {x} 140", stroke="#b15a0f", width=4) for x in range(106, 280, 14)) +
              circle(190, 48, 16, "#f5f5f5"))
    fedora = (path("M 66 132 C 90 118 290 118 314 132 C 300 146 80 146 66 132 Z", "#3d3d3d") +
              path("M 116 128 C 112 64 140 44 190 60 C 240 44 268 64 264 128 Z", "#4a4a4a") +
              path("M 114 112 C 150 104 230 104 266 112 L 266 128 L 114 128 Z", "#c0392b"))
    sweatband = ('<rect x="100" y="104" width="180" height="22" rx="10" fill="#ffffff" stroke="#e0e0e0" '
                 'stroke-width="2"/>' + path("M 100 115 L 280 115", stroke="#e74c3c", width=5))
    bowtie = (path("M 190 312 L 162 298 L 162 326 Z", "#c0392b") + path("M 190 312 L 218 298 L 218 326 Z", "#c0392b") +
              circle(190, 312, 7, "#962d22"))
    crown = (path("M 132 104 L 136 56 L 160 82 L 190 44 L 220 82 L 244 56 L 248 104 Z", "#f1c40f") +
             '<rect x="132" y="98" width="116" height="14" rx="4" fill="#d4a90a"/>' +
             circle(190, 70, 6, "#e74c3c") + circle(160, 96, 5, "#3498db") + circle(220, 96, 5, "#3498db"))
    party = (path("M 158 100 L 200 20 L 228 104 Z", "#9b59b6") +
             path("M 168 80 L 216 66 L 220 80 L 172 94 Z", "#f1c40f") +
             path("M 186 48 L 206 42 L 210 54 L 182 60 Z", "#f1c40f") + circle(200, 20, 9, "#e74c3c"))
    scarf = (path("M 150 292 C 160 320 220 320 230 292 L 240 306 C 226 340 154 340 140 306 Z", "#16a085") +
             path("M 204 318 L 230 318 L 226 370 L 202 366 Z", "#16a085") +
             path("M 140 306 C 154 340 226 340 240 306", stroke="#0e7a65", width=3) +
             "".join(path(f"M {x} 364 L {x - 2} 378", stroke="#0e7a65", width=3) for x in (206, 214, 222)))
    items = {1: bow, 2: hoops, 3: flower, 4: headphones, 5: cap, 6: beanie, 7: fedora, 8: sweatband,
             9: bowtie, 10: crown, 11: party, 12: scarf}
    return {f"accessory_{n}": svg(s) for n, s in items.items()}


# ---------------------------------------------------------------- writing

def all_layers():
    layers = {"avatar_body": body()}
    for group in (clothes(), mouths(), noses(), eyes(), eyebrows(), faceextras(), facialhair(), hairs(),
                  glasses(), accessories()):
        layers.update(group)
    return layers


def write(path_name, text):
    os.makedirs(os.path.dirname(path_name), exist_ok=True)
    old = None
    if os.path.exists(path_name):
        with open(path_name, encoding="utf-8") as f:
            old = f.read()
    if old != text:  # unchanged sources keep their time, so the build skips them
        with open(path_name + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(path_name + ".tmp", path_name)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "art")
    avatar = os.path.join(root, "scripts", "avatar", "avatar")
    write(os.path.join(avatar, "ui", "avatar_background@2x.svg"), background())
    for stem, text in all_layers().items():
        write(os.path.join(avatar, "avatar_elements", stem + "@2x.svg"), text)


if __name__ == "__main__":
    main()
