"""One animation per category theme; each file plays "loading" and a calmer "ingame"."""
import math

from lib import *

BROWN = "#8a4b22"
WOOD = "#c9692a"
SPEEDS = (("loading", 1.0), ("ingame", 0.8))


def add_notes(sk, anim, speed, total, notes):
    for name, part, w, h, a, b, t0 in notes:
        floater(sk, anim, name, part, w, h, a, b, t0 / speed, 1.1 / speed, total, sway=25)


def beat_keys(total, beats, hit, rest, attack=0.08, shift=0):
    """A value that snaps to `hit` on each beat and eases back to `rest`."""
    keys = []
    step = total / beats
    for i in range(beats):
        t = i * step
        keys += [(t, rest), (t + attack, hit), (t + step * 0.6, rest)]
    keys.append((total, rest))
    return shifted(keys, total, shift)


def violin():
    sk = Skeleton("violin", *anim_paths("violin"))
    strings = "".join(f'<path d="M{x} 58 L{x} 306" stroke="{CREAM}" stroke-width="1.6"/>' for x in (69, 73, 77, 81))
    sk.picture("violin", 150, 380, f'''
<path d="M75 128 C110 128 132 140 132 170 C132 195 112 200 112 220 C112 238 140 248 140 290
 C140 340 110 370 75 370 C40 370 10 340 10 290 C10 248 38 238 38 220 C38 200 18 195 18 170
 C18 140 40 128 75 128 Z" fill="{ORANGE}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>
<path d="M75 142 C104 142 118 152 118 172 C118 190 100 198 100 220 C100 242 126 254 126 290
 C126 330 102 356 75 356" fill="none" stroke="#ffffff" stroke-width="5" opacity="0.35" stroke-linecap="round"/>
<path d="M50 238 C42 248 58 262 50 272 C44 280 52 288 50 292 M100 238 C108 248 92 262 100 272 C106 280 98 288 100 292"
 fill="none" stroke="{INK}" stroke-width="5" stroke-linecap="round"/>
<rect x="63" y="52" width="24" height="200" rx="8" fill="{DARK}" stroke="{INK}" stroke-width="3"/>
<rect x="66" y="26" width="18" height="40" rx="5" fill="{BROWN}" stroke="{INK}" stroke-width="4"/>
<circle cx="75" cy="18" r="14" fill="{BROWN}" stroke="{INK}" stroke-width="4"/>
<path d="M75 12 A6 6 0 1 1 69 18" fill="none" stroke="{INK}" stroke-width="3"/>
<circle cx="60" cy="38" r="5" fill="{DARK}"/><circle cx="90" cy="46" r="5" fill="{DARK}"/>
<path d="M63 306 L87 306 L83 352 L67 352 Z" fill="{DARK}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>
{strings}
<path d="M50 288 L100 288 L96 280 L54 280 Z" fill="{CREAM}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>''')
    sk.picture("bow", 400, 40, f'''
<path d="M14 26 L386 26" stroke="{CREAM}" stroke-width="6"/>
<path d="M10 12 C120 4 280 4 390 14" fill="none" stroke="{BROWN}" stroke-width="8" stroke-linecap="round"/>
<path d="M10 12 C120 4 280 4 390 14" fill="none" stroke="{INK}" stroke-width="2" opacity="0.4"/>
<rect x="372" y="8" width="14" height="24" rx="3" fill="{BROWN}" stroke="{INK}" stroke-width="3"/>
<rect x="18" y="10" width="34" height="26" rx="5" fill="{DARK}" stroke="{INK}" stroke-width="3"/>
<circle cx="35" cy="23" r="5" fill="{CREAM}"/>''')
    sk.picture("note", 60, 90, note_svg(BLUE))
    sk.picture("beamed", 90, 90, beamed_svg(ORANGE))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))

    vx, vy, vr = -10, 10, -28
    sk.bone("violin", "root", x=vx, y=vy, rotation=vr)
    # the bow crosses the strings between the bridge and the fingerboard
    cx, cy = 0, 72
    a = math.radians(vr)
    px, py = vx + cx * math.cos(a) - cy * math.sin(a), vy + cx * math.sin(a) + cy * math.cos(a)
    sk.bone("bowdir", "root", x=px, y=py, rotation=vr + 12)
    sk.bone("bow", "bowdir")
    sk.slot("violin", "violin", "violin", 150, 380)
    sk.slot("bow", "bow", "bow", 400, 40, y=-8)
    for i, pos in enumerate(((120, -120), (-150, 130))):
        sk.bone(f"tw{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"tw{i}", f"tw{i}", "sparkle", 50, 50)
    for anim, speed in SPEEDS:
        total = 2.0 / speed
        sk.translate(anim, "bow", [(0, (-55, 0)), (total / 2, (55, 0)), (total, (-55, 0))])
        wobble(sk, anim, "bowdir", "rotate", total, [0, 4, 0, -3])
        wobble(sk, anim, "violin", "rotate", total, [0, -3, 0, 3])
        wobble(sk, anim, "violin", "translate", total, [(0, 0), (0, -6), (0, 0), (0, -4)])
        add_notes(sk, anim, speed, total, [("n1", "note", 60, 90, (60, -40), (150, -200), 0.0),
                                            ("n2", "beamed", 90, 90, (40, 20), (170, -120), 0.7),
                                            ("n3", "note", 60, 90, (-60, -90), (-150, -210), 1.3)])
        for i in range(2):
            keys = [(0, (0.0,)), (0.25 * total, (1.1,)), (0.45 * total, (0.0,)), (total, (0.0,))]
            sk.scale(anim, f"tw{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, total * (0.2 + 0.5 * i))])
    sk.write()


def bells():
    sk = Skeleton("bells", *anim_paths("bells"))
    sk.picture("bell", 150, 170, f'''
<circle cx="75" cy="14" r="10" fill="none" stroke="{INK}" stroke-width="6"/>
<path d="M75 20 C40 20 32 48 30 86 C28 116 20 130 8 140 L142 140 C130 130 122 116 120 86 C118 48 110 20 75 20 Z"
 fill="{GOLD}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>
<path d="M52 40 C44 56 44 80 42 104" fill="none" stroke="#ffffff" stroke-width="8" stroke-linecap="round" opacity="0.55"/>
<rect x="4" y="132" width="142" height="20" rx="10" fill="#e0a21e" stroke="{INK}" stroke-width="6"/>
<path d="M36 110 L114 110" stroke="#c98a16" stroke-width="5" stroke-linecap="round"/>''')
    sk.picture("clapper", 36, 150, f'''
<path d="M18 6 L18 118" stroke="{INK}" stroke-width="6" stroke-linecap="round"/>
<circle cx="18" cy="128" r="15" fill="#c98a16" stroke="{INK}" stroke-width="5"/>''')
    sk.picture("ribbon", 180, 120, f'''
<path d="M70 60 L40 112 L56 106 L62 118 L82 66 Z" fill="{RED}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<path d="M110 60 L140 112 L124 106 L118 118 L98 66 Z" fill="{RED}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<path d="M12 36 C8 60 22 78 44 76 C34 68 30 56 32 46 C46 60 60 64 72 62 Z" fill="{GREEN}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<path d="M168 36 C172 60 158 78 136 76 C146 68 150 56 148 46 C134 60 120 64 108 62 Z" fill="{GREEN}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<path d="M90 56 C70 30 30 20 30 46 C30 70 70 70 90 60 Z" fill="{RED}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<path d="M90 56 C110 30 150 20 150 46 C150 70 110 70 90 60 Z" fill="{RED}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<circle cx="90" cy="58" r="13" fill="{RED}" stroke="{INK}" stroke-width="5"/>
<circle cx="80" cy="88" r="7" fill="{RED}" stroke="{INK}" stroke-width="3"/>
<circle cx="96" cy="92" r="7" fill="{RED}" stroke="{INK}" stroke-width="3"/>
<path d="M44 40 C50 34 60 36 66 42" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.5" stroke-linecap="round"/>''')
    arms = "".join(
        f'<path d="M30 30 L{30 + 25 * math.cos(math.radians(a)):.1f} {30 + 25 * math.sin(math.radians(a)):.1f}"/>'
        for a in range(0, 360, 60))
    twigs = "".join(
        f'<path d="M{30 + 15 * math.cos(math.radians(a)):.1f} {30 + 15 * math.sin(math.radians(a)):.1f} '
        f'l{8 * math.cos(math.radians(a + 45)):.1f} {8 * math.sin(math.radians(a + 45)):.1f} '
        f'M{30 + 15 * math.cos(math.radians(a)):.1f} {30 + 15 * math.sin(math.radians(a)):.1f} '
        f'l{8 * math.cos(math.radians(a - 45)):.1f} {8 * math.sin(math.radians(a - 45)):.1f}"/>'
        for a in range(0, 360, 60))
    sk.picture("flake", 60, 60, f'''
<g stroke="#7fa6d6" stroke-width="9" stroke-linecap="round" fill="none">{arms}{twigs}</g>
<g stroke="#ffffff" stroke-width="4" stroke-linecap="round" fill="none">{arms}{twigs}</g>''')
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))

    pivot = (0, -120)
    for side, sx in (("l", -1), ("r", 1)):
        sk.bone("bell_" + side, "root", x=pivot[0] + 28 * sx, y=pivot[1] + 10, rotation=-20 * sx)
        sk.bone("clap_" + side, "bell_" + side, y=50)
    for side in ("l", "r"):
        sk.slot("clap_" + side, "clap_" + side, "clapper", 36, 150, y=68)
        sk.slot("bell_" + side, "bell_" + side, "bell", 150, 170, y=92)
    sk.bone("ribbon", "root", x=pivot[0], y=pivot[1] - 18)
    sk.slot("ribbon", "ribbon", "ribbon", 180, 120)
    flakes = [(-190, -180, 0.0), (150, -200, 0.45), (-110, -60, 0.9), (190, -60, 1.35), (-200, 40, 1.7),
              (60, -180, 1.2)]
    ring = [(-130, 120), (130, 120)]
    for i, pos in enumerate(ring):
        sk.bone(f"ding{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"ding{i}", f"ding{i}", "sparkle", 50, 50)
    for anim, speed in SPEEDS:
        total = 2.0 / speed
        # ding on the left, dong on the right: each bell swings up and back in turn
        for side, sx, shift in (("l", -1, 0), ("r", 1, total / 2)):
            keys = [(0, (0,)), (total * 0.25, (16 * sx,)), (total * 0.5, (0,)), (total * 0.75, (-6 * sx,)),
                    (total, (0,))]
            sk.rotate(anim, "bell_" + side, shifted(keys, total, shift))
            keys = [(0, (0,)), (total * 0.25, (-14 * sx,)), (total * 0.5, (4 * sx,)), (total * 0.75, (8 * sx,)),
                    (total, (0,))]
            sk.rotate(anim, "clap_" + side, shifted(keys, total, shift))
        wobble(sk, anim, "ribbon", "rotate", total, [0, 3, 0, -3])
        for i, (x, y, t0) in enumerate(flakes):
            floater(sk, anim, f"f{i}", "flake", 60, 60, (x, y), (x + 20, y + 200), t0 / speed, 1.6 / speed, total,
                    spin=60, grow=(0.7, 1.0), sway=-25)
        for i in range(2):
            keys = [(0, (0.0,)), (0.12 * total, (1.2,)), (0.3 * total, (0.0,)), (total, (0.0,))]
            sk.scale(anim, f"ding{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, total * (0.2 + 0.5 * i))])
    sk.write()


def balloons():
    sk = Skeleton("balloons", *anim_paths("balloons"))
    for colour_name, fill in (("pink", PINK), ("yellow", YELLOW), ("teal", TEAL)):
        sk.picture("balloon_" + colour_name, 130, 160, f'''
<path d="M65 136 L54 152 L76 152 Z" fill="{fill}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<ellipse cx="65" cy="70" rx="56" ry="66" fill="{fill}" stroke="{INK}" stroke-width="6"/>
<ellipse cx="44" cy="44" rx="12" ry="20" transform="rotate(25 44 44)" fill="#ffffff" opacity="0.6"/>
<circle cx="38" cy="74" r="5" fill="#ffffff" opacity="0.5"/>''')
    sk.picture("string", 30, 200, f'''
<path d="M15 4 C4 40 26 70 15 100 C4 130 26 160 15 196" fill="none" stroke="{GREY}" stroke-width="4" stroke-linecap="round"/>''')
    sk.picture("knot", 70, 50, f'''
<path d="M35 25 C20 5 4 10 6 25 C4 40 20 45 35 25 Z M35 25 C50 5 66 10 64 25 C66 40 50 45 35 25 Z"
 fill="{ORANGE}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<circle cx="35" cy="25" r="8" fill="{ORANGE}" stroke="{INK}" stroke-width="4"/>''')
    sk.picture("note", 60, 90, note_svg(PINK))
    sk.picture("beamed", 90, 90, beamed_svg(BLUE))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))
    tie = (0, 200)
    specs = [("teal", -24, 1.0), ("yellow", 22, 0.9), ("pink", -2, 1.1)]
    for i, (c, rot, _) in enumerate(specs):
        sk.bone(f"b{i}", "root", x=tie[0], y=tie[1], rotation=rot)
        sk.slot(f"s{i}", f"b{i}", "string", 30, 200, y=-100)
        sk.slot(f"b{i}", f"b{i}", "balloon_" + c, 130, 160, y=-200 - 75)
    sk.bone("knot", "root", x=tie[0], y=tie[1])
    sk.slot("knot", "knot", "knot", 70, 50)
    for i, pos in enumerate(((-180, -150), (170, -40), (-170, 60))):
        sk.bone(f"tw{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"tw{i}", f"tw{i}", "sparkle", 50, 50)
    for anim, speed in SPEEDS:
        total = 2.4 / speed
        for i, (c, rot, amp) in enumerate(specs):
            wobble(sk, anim, f"b{i}", "rotate", total, [0, 6 * amp, 0, -6 * amp], shift=total * i / 3)
            wobble(sk, anim, f"b{i}", "scale", total, [(1, 1), (1, 1.04), (1, 1), (1, 0.97)], shift=total * i / 3)
        wobble(sk, anim, "knot", "rotate", total, [0, 8, 0, -8])
        add_notes(sk, anim, speed, total, [("n1", "note", 60, 90, (120, 40), (190, -160), 0.2),
                                            ("n2", "beamed", 90, 90, (-120, 10), (-180, -170), 1.1)])
        for i in range(3):
            keys = [(0, (0.0,)), (0.2 * total, (1.1,)), (0.4 * total, (0.0,)), (total, (0.0,))]
            sk.scale(anim, f"tw{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, total * i / 3)])
            sk.rotate(anim, f"tw{i}", shifted([(0, (0,)), (0.4 * total, (90,)), (total, (0,))], total, total * i / 3))
    sk.write()


def guitar():
    sk = Skeleton("guitar", *anim_paths("guitar"))
    strings = "".join(f'<path d="M{x} 30 L{x} 350" stroke="{CREAM}" stroke-width="1.6"/>' for x in (78, 81, 84, 87, 90, 93))
    frets = "".join(f'<path d="M74 {y} L98 {y}" stroke="{GREY}" stroke-width="2"/>' for y in range(70, 180, 22))
    sk.picture("guitar", 170, 420, f'''
<path d="M85 165 C125 165 140 185 138 215 C136 245 120 255 122 275 C124 295 160 310 160 350 C160 395 125 412 85 412
 C45 412 10 395 10 350 C10 310 46 295 48 275 C50 255 34 245 32 215 C30 185 45 165 85 165 Z"
 fill="{ORANGE}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>
<path d="M40 300 C30 320 28 350 40 375" fill="none" stroke="#ffffff" stroke-width="6" opacity="0.35" stroke-linecap="round"/>
<path d="M112 290 C140 300 146 330 128 340 C116 330 104 310 112 290 Z" fill="#d9772a"/>
<circle cx="86" cy="268" r="26" fill="{CREAM}" stroke="{INK}" stroke-width="4"/>
<circle cx="86" cy="268" r="19" fill="{DARK}"/>
<rect x="74" y="40" width="24" height="212" rx="5" fill="{BROWN}" stroke="{INK}" stroke-width="4"/>
{frets}
<path d="M66 6 L106 6 L102 52 L70 52 Z" fill="{BROWN}" stroke="{INK}" stroke-width="5" stroke-linejoin="round"/>
<circle cx="62" cy="18" r="5" fill="{GREY}"/><circle cx="62" cy="38" r="5" fill="{GREY}"/>
<circle cx="110" cy="18" r="5" fill="{GREY}"/><circle cx="110" cy="38" r="5" fill="{GREY}"/>
<rect x="60" y="344" width="52" height="12" rx="4" fill="{DARK}"/>
{strings}''')
    sk.picture("strum", 80, 100, f'''
<g fill="none" stroke="{ORANGE}" stroke-width="8" stroke-linecap="round">
<path d="M20 10 C34 30 34 70 20 90"/><path d="M46 20 C56 36 56 64 46 80"/><path d="M68 32 C74 42 74 58 68 68"/></g>''')
    sk.picture("note", 60, 90, note_svg(BLUE))
    sk.picture("beamed", 90, 90, beamed_svg(ORANGE))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))
    sk.bone("guitar", "root", x=-20, y=20, rotation=38)
    sk.slot("guitar", "guitar", "guitar", 170, 420)
    sk.bone("strum", "guitar", x=-80, y=60, rotation=-38)
    sk.slot("strum", "strum", "strum", 80, 100, rotation=180)
    for i, pos in enumerate(((150, 140), (-170, -150))):
        sk.bone(f"tw{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"tw{i}", f"tw{i}", "sparkle", 50, 50)
    for anim, speed in SPEEDS:
        total = 2.0 / speed
        sk.rotate(anim, "guitar", beat_keys(total, 4, (-4,), (0,)))
        sk.translate(anim, "guitar", beat_keys(total, 4, (0, -8), (0, 0)))
        sk.scale(anim, "strum", beat_keys(total, 4, (1.15, 1.15), (0.7, 0.7)))
        white = rgba(WHITE)
        sk.colour(anim, "strum", beat_keys(total, 4, white, white[:3] + (0,)))
        add_notes(sk, anim, speed, total, [("n1", "note", 60, 90, (-120, 0), (-190, -180), 0.0),
                                            ("n2", "beamed", 90, 90, (80, -60), (160, -200), 0.6),
                                            ("n3", "note", 60, 90, (-60, -60), (-60, -220), 1.2)])
        for i in range(2):
            keys = [(0, (0.0,)), (0.25 * total, (1.1,)), (0.45 * total, (0.0,)), (total, (0.0,))]
            sk.scale(anim, f"tw{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, total * (0.1 + 0.5 * i))])
    sk.write()


def accordion():
    sk = Skeleton("accordion", *anim_paths("accordion"))
    buttons = "".join(f'<circle cx="{x}" cy="{y}" r="6" fill="{CREAM}" stroke="{INK}" stroke-width="2"/>'
                      for x in (26, 44, 62) for y in range(50, 160, 22))
    sk.picture("left", 90, 200, f'''
<rect x="6" y="6" width="78" height="188" rx="14" fill="{RED}" stroke="{INK}" stroke-width="6"/>
<rect x="16" y="34" width="56" height="136" rx="8" fill="#b8323a"/>
{buttons}
<path d="M20 18 L70 18" stroke="#ffffff" stroke-width="5" opacity="0.4" stroke-linecap="round"/>''')
    keys = "".join(f'<path d="M20 {y} L52 {y}" stroke="{INK}" stroke-width="2"/>' for y in range(44, 170, 14))
    blacks = "".join(f'<rect x="20" y="{y}" width="18" height="8" rx="2" fill="{DARK}"/>' for y in (48, 62, 90, 104, 118, 146))
    sk.picture("right", 90, 200, f'''
<rect x="6" y="6" width="78" height="188" rx="14" fill="{RED}" stroke="{INK}" stroke-width="6"/>
<rect x="16" y="30" width="40" height="144" rx="4" fill="{CREAM}" stroke="{INK}" stroke-width="3"/>
{keys}{blacks}
<circle cx="70" cy="100" r="7" fill="{GOLD}" stroke="{INK}" stroke-width="2"/>
<path d="M20 18 L70 18" stroke="#ffffff" stroke-width="5" opacity="0.4" stroke-linecap="round"/>''')
    pleats = []
    n = 8
    for i in range(n):
        x0 = 5 + i * 140 / n
        pleats.append(f'<rect x="{x0:.1f}" y="14" width="{140 / n:.1f}" height="152" fill="{BLUE if i % 2 == 0 else CREAM}"/>')
    lines = "".join(f'<path d="M{5 + i * 140 / n:.1f} 14 L{5 + i * 140 / n:.1f} 166" stroke="{INK}" stroke-width="3"/>'
                    for i in range(1, n))
    sk.picture("bellows", 150, 180, f'''
{"".join(pleats)}{lines}
<rect x="5" y="14" width="140" height="152" fill="none" stroke="{INK}" stroke-width="5"/>
<path d="M5 14 L145 14 M5 166 L145 166" stroke="{GREY}" stroke-width="8"/>''')
    sk.picture("note", 60, 90, note_svg(BLUE))
    sk.picture("note_red", 60, 90, note_svg(RED))
    sk.picture("beamed", 90, 90, beamed_svg(CREAM))
    sk.bone("acc", "root", y=20)
    sk.bone("bellows", "acc")
    sk.bone("left", "acc", x=-113)
    sk.bone("right", "acc", x=113)
    sk.slot("bellows", "bellows", "bellows", 150, 180)
    sk.slot("left", "left", "left", 90, 200)
    sk.slot("right", "right", "right", 90, 200)
    for anim, speed in SPEEDS:
        total = 2.0 / speed
        squeeze = 0.5
        d = 75 * (1 - squeeze)
        sk.scale(anim, "bellows", [(0, (1, 1)), (total / 2, (squeeze, 1)), (total, (1, 1))])
        sk.translate(anim, "left", [(0, (0, 0)), (total / 2, (d, 0)), (total, (0, 0))])
        sk.translate(anim, "right", [(0, (0, 0)), (total / 2, (-d, 0)), (total, (0, 0))])
        wobble(sk, anim, "left", "rotate", total, [0, -5, 0, 4])
        wobble(sk, anim, "right", "rotate", total, [0, 5, 0, -4])
        wobble(sk, anim, "acc", "rotate", total, [0, 3, 0, -3])
        add_notes(sk, anim, speed, total, [("n1", "note", 60, 90, (-60, -60), (-160, -200), 0.0),
                                            ("n2", "note_red", 60, 90, (60, -60), (170, -200), 0.7),
                                            ("n3", "beamed", 90, 90, (0, -80), (0, -210), 1.3)])
    sk.write()


def drums():
    sk = Skeleton("drums", *anim_paths("drums"))
    zig = " ".join(f"L{20 + i * 20} {110 if i % 2 else 80}" for i in range(9))
    sk.picture("djembe", 200, 280, f'''
<path d="M22 44 C22 104 62 132 76 160 C82 176 60 214 48 270 L152 270 C140 214 118 176 124 160 C138 132 178 104 178 44 Z"
 fill="{ORANGE}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>
<path d="M28 76 {zig} L178 76" fill="none" stroke="{BLUE}" stroke-width="10" stroke-linejoin="round"/>
<path d="M52 230 L148 230" stroke="{BLUE}" stroke-width="10"/>
<path d="M44 60 L66 150 M86 62 L96 150 M114 62 L104 150 M156 60 L134 150" stroke="{INK}" stroke-width="3" opacity="0.5"/>
<path d="M40 120 C50 140 60 150 68 156" fill="none" stroke="#ffffff" stroke-width="6" opacity="0.35" stroke-linecap="round"/>
<ellipse cx="100" cy="40" rx="84" ry="24" fill="#f0e2c4" stroke="{INK}" stroke-width="6"/>
<ellipse cx="86" cy="36" rx="30" ry="8" fill="#ffffff" opacity="0.5"/>''')
    fingers = "".join(f'<rect x="40" y="{y}" width="{w}" height="12" rx="6"/>'
                      for y, w in ((14, 40), (27, 46), (40, 44), (53, 36)))
    sk.picture("hand", 90, 70, f'''
<g fill="#e0a878" stroke="{INK}" stroke-width="5" stroke-linejoin="round">
{fingers}
<path d="M30 18 C26 6 40 2 46 10 L54 20 Z"/>
<ellipse cx="34" cy="38" rx="26" ry="24"/></g>
<g fill="#e0a878">{fingers.replace('rx="6"', 'rx="6" transform="translate(-6 0)"')}</g>
<path d="M22 30 C26 40 28 46 36 52" fill="none" stroke="#ffffff" stroke-width="4" opacity="0.4" stroke-linecap="round"/>''')
    sk.picture("ring", 200, 60, f'''
<ellipse cx="100" cy="30" rx="92" ry="24" fill="none" stroke="{YELLOW}" stroke-width="8"/>''')
    sk.picture("note", 60, 90, note_svg(GREEN))
    sk.picture("beamed", 90, 90, beamed_svg(BLUE))
    sk.picture("sparkle", 50, 50, sparkle_svg(YELLOW))
    sk.bone("drum", "root", y=70)
    sk.slot("drum", "drum", "djembe", 200, 280)
    sk.bone("ring", "drum", y=-100)
    sk.slot("ring", "ring", "ring", 200, 60)
    for side, sx in (("l", -1), ("r", 1)):
        sk.bone("hand_" + side, "root", x=45 * sx, y=-75, rotation=-20 * sx)
        sk.slot("hand_" + side, "hand_" + side, "hand", 90, 70)
    # the picture's fingers point right: mirror the right hand so both point inwards
    for b in sk.bones:
        if b["name"] == "hand_r":
            b["scaleX"] = -1
    for i, pos in enumerate(((-160, -120), (160, -120))):
        sk.bone(f"tw{i}", "root", x=pos[0], y=pos[1])
        sk.slot(f"tw{i}", f"tw{i}", "sparkle", 50, 50)
    for anim, speed in SPEEDS:
        total = 2.0 / speed
        beats = 4
        step = total / beats
        for side, sx, first in (("l", -1, 0), ("r", 1, 1)):
            tr, rt = [], []
            for b in range(beats):
                t = b * step
                if b % 2 == first:
                    tr += [(t, (0, 0)), (t + step * 0.5, (0, -50))]
                    rt += [(t, (0,)), (t + step * 0.5, (-14 * sx,))]
                else:
                    tr += [(t, (0, -50))]
                    rt += [(t, (-14 * sx,))]
            tr.append((total, tr[0][1]))
            rt.append((total, rt[0][1]))
            sk.translate(anim, "hand_" + side, tr)
            sk.rotate(anim, "hand_" + side, rt)
        sc, cl = [], []
        white = rgba(WHITE)
        for b in range(beats):
            t = b * step
            sc += [(t, (0.7, 0.7)), (t + step * 0.9, (1.4, 1.6))]
            cl += [(t, white), (t + step * 0.9, white[:3] + (0,))]
        sc.append((total, (0.7, 0.7)))
        cl.append((total, white))
        sk.scale(anim, "ring", sc)
        sk.colour(anim, "ring", cl)
        sk.scale(anim, "drum", beat_keys(total, beats, (1.03, 0.97), (1, 1), attack=0.05))
        add_notes(sk, anim, speed, total, [("n1", "note", 60, 90, (-110, -40), (-180, -200), 0.2),
                                            ("n2", "beamed", 90, 90, (110, -40), (180, -200), 0.9)])
        for i in range(2):
            keys = [(0, (0.0,)), (0.12 * total, (1.1,)), (0.3 * total, (0.0,)), (total, (0.0,))]
            sk.scale(anim, f"tw{i}", [(t, (v[0], v[0])) for t, v in shifted(keys, total, step * (2 * i + 0.1))])
    sk.write()


if __name__ == "__main__":
    violin()
    bells()
    balloons()
    guitar()
    accordion()
    drums()
