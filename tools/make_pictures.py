# Draws the default pictures (standard library only, 4x supersampled): python3 tools/make_pictures.py res
import math, os, struct, sys, zlib

ROOT = sys.argv[1]
BLUE = (41, 89, 153); CREAM = (245, 242, 235); ORANGE = (237, 140, 51); GREY = (120, 128, 140)

def png(path, w, h, shade):
    S = 4
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(S):
                for sx in range(S):
                    r, g, b, a = shade((x + (sx + .5) / S) / w, (y + (sy + .5) / S) / h)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / (S * S)
            if a > 0:
                row += bytes(int(round(c / acc[3])) for c in acc[:3]) + bytes([int(round(a * 255))])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    open(full, "wb").write(data)

def d(u, v, cx=.5, cy=.5):
    return math.hypot(u - cx, v - cy)

png("assets/generic/empty.png", 4, 4, lambda u, v: (0, 0, 0, 0))
# A record sleeve: cream card, blue disc, orange label.
def cover(u, v):
    r = d(u, v)
    if r < .06: return CREAM + (1,)
    if r < .16: return ORANGE + (1,)
    if r < .40: return BLUE + (1,)
    return CREAM + (1,)
png("assets/generic/unknown_cover.png", 128, 128, cover)
png("assets/generic/masks/mask_200.png", 200, 200,
    lambda u, v: (255, 255, 255, 1) if d(u, v) < .5 else (0, 0, 0, 1))
# A right chevron, white on clear.
def arrow(u, v):
    x, y = u * 12, v * 24
    dist = abs((x - 2) - abs(y - 12) * -1 * -1 * 0 - (10 - abs(y - 12) * 0.75)) if False else None
    # distance to the two strokes (2,2)-(10,12) and (10,12)-(2,22)
    def seg(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - ax - t * dx, py - ay - t * dy)
    m = min(seg(x, y, 2, 2, 10, 12), seg(x, y, 10, 12, 2, 22))
    return (255, 255, 255, 1) if m < 1.6 else (0, 0, 0, 0)
png("assets/generic/icn_arrow.png", 12, 24, arrow)
# The ring over round pictures: white with a blue outer edge.
def ring(u, v):
    r = d(u, v)
    if .44 <= r < .47: return (255, 255, 255, 1)
    if .47 <= r < .5: return BLUE + (1,)
    return (0, 0, 0, 0)
png("assets/home/border_profil_pic_70px.png", 140, 140, ring)
# The anonymous player: a cream head and shoulders on blue.
def person(u, v):
    if d(u, v, .5, .38) < .17: return CREAM + (1,)
    if v > .6 and d(u, v, .5, 1.0) < .36: return CREAM + (1,)
    return BLUE + (1,)
png("assets/avatar/random_ppic.png", 200, 200, person)
# The badge stand-in: an orange disc.
# The refresh spinner: a blue ring with a gap, turned by the engine.
def spinner(u, v):
    r = d(u, v)
    a = math.atan2(v - .5, u - .5)
    if .32 <= r < .46 and a > -2.6: return BLUE + (1 if a > -1.2 else .35,)
    return (0, 0, 0, 0)
png("assets/generic/spinner.png", 24, 24, spinner)
