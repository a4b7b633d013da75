"""The default category animation, the quiz header and the level-up stars."""
import math
import os

from lib import *


def hits():
    """Pop hits: a spinning record with its tone arm, notes and twinkles flying off."""
    sk = Skeleton("hits", *anim_paths("hits"))
    grooves = "".join(f'<circle cx="150" cy="150" r="{rad}" fill="none" stroke="#3a4150" stroke-width="3"/>'
                      for rad in (128, 112, 96, 80))
    sk.picture("record", 300, 300, f'''
<circle cx="150" cy="150" r="144" fill="{DARK}" stroke="{INK}" stroke-width="6"/>
{grooves}
<circle cx="150" cy="150" r="56" fill="{ORANGE}" stroke="{INK}" stroke-width="4"/>
<path d="M150 94 A56 56 0 0 1 206 150 L150 150 Z" fill="{CREAM}"/>
<path d="M150 206 A56 56 0 0 1 94 150 L150 150 Z" fill="{CREAM}"/>
<circle cx="150" cy="150" r="56" fill="none" stroke="{INK}" stroke-width="4"/>
<circle cx="150" cy="150" r="9" fill="{INK}"/>''')
    sk.picture("shine", 300, 300, '''
<path d="M60 78 A128 128 0 0 1 150 22 L150 44 A106 106 0 0 0 76 90 Z" fill="#ffffff" opacity="0.22"/>
<path d="M240 222 A128 128 0 0 1 150 278 L150 256 A106 106 0 0 0 224 210 Z" fill="#ffffff" opacity="0.12"/>''')
    sk.picture("arm", 60, 220, f'''
<circle cx="30" cy="26" r="22" fill="{GREY}" stroke="{INK}" stroke-width="5"/>
<circle cx="30" cy="26" r="8" fill="{CREAM}"/>
<path d="M30 40 L30 170 L18 190" fill="none" stroke="{INK}" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M30 40 L30 170 L18 190" fill="none" stroke="{CREAM}" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>
<rect x="4" y="182" width="30" height="32" rx="6" fill="{BLUE}" stroke="{INK}" stroke-width="5" transform="rotate(20 19 198)"/>''')
    sk.picture("note", 60, 90, note_svg(ORANGE))
    sk.picture("beamed", 90, 90, beamed_svg(BLUE))
    sk.picture("note_pink", 60, 90, note_svg(PINK))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))

    sk.bone("disc", "root", x=-20, y=20)
    sk.bone("arm", "root", x=120, y=-130, rotation=18)
    sk.slot("record", "disc", "record", 300, 300)
    sk.slot("shine", "root", "shine", 300, 300, x=-20, y=20)
    sk.slot("arm", "arm", "arm", 60, 220, y=84)
    total = 2.0
    notes = [("n1", "note", 60, 90, (-90, -40), (-170, -200), 0.0, 0, (1, 1, 1)),
             ("n2", "beamed", 90, 90, (40, -70), (110, -210), 0.65, 0, (1, 1, 1)),
             ("n3", "note_pink", 60, 90, (-40, 60), (-200, -60), 1.3, 0, (1, 1, 1))]
    sparkles = [("s1", (150, 60), 0.2), ("s2", (-170, 110), 0.9), ("s3", (-150, -150), 1.5)]
    for anim, speed in (("loading", 1.0), ("ingame", 0.75)):
        t = total / speed
        sk.rotate(anim, "disc", [(0, 0), (t / 2, 180), (t, 360)])
        wobble(sk, anim, "arm", "rotate", t, [0, 3, 0, -2])
        for name, part, w, h, a, b, t0, spin, tint in notes:
            floater(sk, anim, name, part, w, h, a, b, t0 / speed, 1.1 / speed, t, sway=30, tint=tint)
        for name, pos, t0 in sparkles:
            if name not in [bn["name"] for bn in sk.bones]:
                sk.bone(name, "root", x=pos[0], y=pos[1])
                sk.slot(name, name, "sparkle", 50, 50)
            keys = [(0, (0.0,)), (0.25 * t, (1.2,)), (0.4 * t, (0.0,)), (t, (0.0,))]
            sk.scale(anim, name, [(k, (v[0], v[0])) for k, v in shifted(keys, t, t0 / speed)])
            sk.rotate(anim, name, shifted([(0, (0,)), (0.4 * t, (90,)), (t, (0,))], t, t0 / speed))
    sk.write()


def enceintes():
    """The quiz header: two speakers thumping on the beat, waves and a hopping note between them."""
    sk = Skeleton("enceintes", *anim_paths("enceintes"))
    sk.picture("cabinet", 150, 220, f'''
<rect x="6" y="6" width="138" height="208" rx="18" fill="{BLUE}" stroke="{INK}" stroke-width="6"/>
<rect x="16" y="16" width="118" height="188" rx="12" fill="none" stroke="#3d72b8" stroke-width="4"/>
<circle cx="75" cy="52" r="22" fill="{GREY}" stroke="{INK}" stroke-width="5"/>
<circle cx="75" cy="52" r="9" fill="{CREAM}"/>
<rect x="26" y="196" width="20" height="10" rx="3" fill="{INK}"/>
<rect x="104" y="196" width="20" height="10" rx="3" fill="{INK}"/>''')
    sk.picture("woofer", 110, 110, f'''
<circle cx="55" cy="55" r="50" fill="{GREY}" stroke="{INK}" stroke-width="5"/>
<circle cx="55" cy="55" r="38" fill="{DARK}"/>
<circle cx="55" cy="55" r="26" fill="#3a4150"/>
<circle cx="55" cy="55" r="14" fill="{ORANGE}" stroke="{INK}" stroke-width="3"/>
<circle cx="50" cy="50" r="4" fill="#ffffff" opacity="0.6"/>''')
    sk.picture("wave", 40, 110, f'''
<path d="M8 8 C34 30 34 80 8 102" fill="none" stroke="{ORANGE}" stroke-width="10" stroke-linecap="round"/>''')
    sk.picture("note", 90, 90, beamed_svg(ORANGE))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))

    beat = 0.5
    total = 4 * beat
    for side, sx in (("l", -1), ("r", 1)):
        sk.bone("box_" + side, "root", x=150 * sx, y=0)
        sk.bone("woofer_" + side, "box_" + side, y=40)
        sk.slot("box_" + side, "box_" + side, "cabinet", 150, 220)
        sk.slot("woofer_" + side, "woofer_" + side, "woofer", 110, 110)
        for i in range(2):
            wb = f"wave_{side}{i}"
            sk.bone(wb, "root", x=sx * 60, y=20)
            sk.slot(wb, wb, "wave", 40, 110, rotation=0 if sx > 0 else 180)
    sk.bone("hop", "root", y=10)
    sk.slot("hop", "hop", "note", 90, 90)
    for i, pos in enumerate(((-40, -90), (50, -100))):
        sk.bone(f"tw{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"tw{i}", f"tw{i}", "sparkle", 50, 50)

    anim = "ingame_animation"
    for side, sx in (("l", -1), ("r", 1)):
        box, woof = "box_" + side, "woofer_" + side
        keys = []
        for b in range(4):
            t = b * beat
            keys += [(t, (1.0, 1.0)), (t + 0.08, (1.05, 0.95)), (t + 0.25, (1.0, 1.0))]
        keys.append((total, (1.0, 1.0)))
        sk.scale(anim, box, keys)
        keys = []
        for b in range(4):
            t = b * beat
            keys += [(t, (1.0,)), (t + 0.06, (1.18,)), (t + 0.3, (1.0,))]
        keys.append((total, (1.0,)))
        sk.scale(anim, woof, [(t, (v[0], v[0])) for t, v in keys])
        for i in range(2):
            wb = f"wave_{side}{i}"
            tr, sc, cl = [], [], []
            white = rgba(WHITE)
            clear = white[:3] + (0,)
            for b in range(4):
                t = b * beat
                if b % 2 == i:
                    tr += [(t, (0, 0)), (t + beat, (sx * -50, 0))]
                    sc += [(t, (0.6,)), (t + beat, (1.15,))]
                    cl += [(t, clear), (t + 0.05, white), (t + beat, clear)]
            if i == 1:
                tr.insert(0, (0, tr[-1][1]))
                sc.insert(0, (0, sc[-1][1]))
                cl.insert(0, (0, clear))
            else:
                tr.append((total, tr[0][1]))
                sc.append((total, sc[0][1]))
                cl.append((total, clear))
            sk.translate(anim, wb, dedupe(tr))
            sk.scale(anim, wb, [(t, (v[0], v[0])) for t, v in dedupe(sc)])
            sk.colour(anim, wb, dedupe(cl))
    # the note hops on every beat, squashing on landing
    keys, sc, rot = [], [], []
    for b in range(4):
        t = b * beat
        keys += [(t, (0, 0)), (t + 0.22, (0, -55)), (t + beat, (0, 0))]
        sc += [(t, (1.15, 0.85)), (t + 0.1, (0.92, 1.1)), (t + 0.3, (1.0, 1.0)), (t + beat - 0.02, (1.0, 1.0))]
        rot += [(t, (0,)), (t + 0.22, (-10 if b % 2 else 10,)), (t + beat, (0,))]
    sk.translate(anim, "hop", dedupe(keys))
    sc.append((total, (1.15, 0.85)))
    sk.scale(anim, "hop", sc)
    sk.rotate(anim, "hop", dedupe(rot))
    for i in range(2):
        keys = [(0, (0.0,)), (0.15, (1.0,)), (0.45, (0.0,)), (total, (0.0,))]
        sk.scale(anim, f"tw{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, beat * (2 * i + 1))])
    sk.write()


def dedupe(keys):
    out = []
    for k in keys:
        if out and abs(out[-1][0] - k[0]) < 1e-9:
            continue
        out.append(k)
    return out


def star_explosion():
    """The level-up card: a beaming star, rays turning behind it, little stars shooting out."""
    folder = os.path.join(ROOT, "res/assets/popups/level_up/animation")
    sk = Skeleton("star_explosion", os.path.join(folder, "star_explosion.json"),
                  os.path.join(ROOT, "art/assets/popups/level_up/animation/images"))
    rays = []
    n = 16
    for i in range(n):
        a0 = math.radians(i * 360 / n - 360 / n / 4)
        a1 = math.radians(i * 360 / n + 360 / n / 4)
        p = f"M250 250 L{250 + 245 * math.cos(a0):.1f} {250 + 245 * math.sin(a0):.1f} " \
            f"L{250 + 245 * math.cos(a1):.1f} {250 + 245 * math.sin(a1):.1f} Z"
        rays.append(f'<path d="{p}" fill="{YELLOW if i % 2 == 0 else ORANGE}"/>')
    sk.picture("rays", 500, 500, f'''
<defs><radialGradient id="fade"><stop offset="0.25" stop-color="#fff" stop-opacity="1"/>
<stop offset="1" stop-color="#fff" stop-opacity="0"/></radialGradient>
<mask id="m"><circle cx="250" cy="250" r="250" fill="url(#fade)"/></mask></defs>
<g mask="url(#m)" opacity="0.75">{"".join(rays)}</g>''')
    sk.picture("glow", 300, 300, '''
<defs><radialGradient id="g"><stop offset="0" stop-color="#fff7d6" stop-opacity="1"/>
<stop offset="0.6" stop-color="#ffd23f" stop-opacity="0.5"/><stop offset="1" stop-color="#ffd23f" stop-opacity="0"/>
</radialGradient></defs><circle cx="150" cy="150" r="150" fill="url(#g)"/>''')
    sk.picture("star", 240, 230, f'''
<polygon points="{star_points(120, 124, 112, 50)}" fill="{GOLD}" stroke="{INK}" stroke-width="8" stroke-linejoin="round"/>
<polygon points="{star_points(120, 124, 86, 38)}" fill="{YELLOW}"/>
<path d="M114 44 L108 70" stroke="#ffffff" stroke-width="8" stroke-linecap="round" opacity="0.7"/>
<circle cx="98" cy="122" r="8" fill="{INK}"/><circle cx="142" cy="122" r="8" fill="{INK}"/>
<path d="M102 146 Q120 164 138 146" fill="none" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>
<circle cx="86" cy="144" r="9" fill="{PINK}" opacity="0.55"/><circle cx="154" cy="144" r="9" fill="{PINK}" opacity="0.55"/>''')
    sk.picture("small_star", 60, 60, f'''
<polygon points="{star_points(30, 32, 27, 12)}" fill="#ffffff" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>''')
    sk.picture("sparkle", 50, 50, sparkle_svg("#ffffff"))

    total = 1.6
    anim = "star_explosion"
    sk.bone("rays", "root")
    sk.bone("glow", "root")
    sk.slot("rays", "rays", "rays", 500, 500)
    sk.slot("glow", "glow", "glow", 300, 300)
    tints = [YELLOW, PINK, TEAL, ORANGE, GREEN, YELLOW, PURPLE, CREAM]
    count = 10
    for i in range(count):
        ang = i * 360 / count + (12 if i % 2 else 0)
        sk.bone(f"dir{i}", "root", rotation=ang)
        sk.bone(f"ss{i}", f"dir{i}", x=60)
        sk.slot(f"ss{i}", f"ss{i}", "small_star" if i % 3 else "sparkle", 60 if i % 3 else 50,
                60 if i % 3 else 50, colour=hexcol(rgba(tints[i % len(tints)], 0)))
    sk.bone("star", "root")
    sk.slot("star", "star", "star", 240, 230)

    wobble(sk, anim, "rays", "rotate", total, [0, 8, 0, -8])
    wobble(sk, anim, "rays", "scale", total, [0.92, 1.05])
    wobble(sk, anim, "glow", "scale", total, [0.9, 1.12, 0.95, 1.1])
    wobble(sk, anim, "star", "scale", total, [1.0, 1.08, 1.0, 1.06])
    wobble(sk, anim, "star", "rotate", total, [0, -5, 0, 5])
    for i in range(count):
        t0 = (i * 0.37) % total
        life = 0.9
        dist = 170 + 40 * (i % 3)
        tr = [(0, (0, 0)), (life * 0.5, (dist * 0.75, 0)), (life, (dist, 0)), (total, (0, 0))]
        sk.translate(anim, f"ss{i}", shifted(tr, total, t0))
        sc = [(0, (0.3,)), (life * 0.4, (1.2,)), (life, (0.6,)), (total, (0.3,))]
        sk.scale(anim, f"ss{i}", [(t, (v[0], v[0])) for t, v in shifted(sc, total, t0)])
        sk.rotate(anim, f"ss{i}", shifted([(0, (0,)), (life, (160,)), (total, (0,))], total, t0))
        c = rgba(tints[i % len(tints)])
        c0 = c[:3] + (0,)
        sk.colour(anim, f"ss{i}", shifted([(0, c0), (0.08, c), (life * 0.7, c), (life, c0), (total, c0)],
                                         total, t0))
    sk.write()


if __name__ == "__main__":
    hits()
    enceintes()
    star_explosion()
