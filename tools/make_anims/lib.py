"""Small helpers to author skeleton files and their SVG parts."""
import json
import math
import os

# Writes into the checkout this tool sits in: python3 tools/make_anims/main_anims.py (and cat_anims.py)
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

BLUE = "#295999"
CREAM = "#f5f2eb"
ORANGE = "#ed8c33"
GREY = "#78808c"
INK = "#1e3a66"      # outline: a deep blue that reads on cream and on blue
YELLOW = "#ffd23f"
GOLD = "#f2b632"
PINK = "#ff5c8a"
TEAL = "#2ec4d6"
GREEN = "#3dbb6e"
RED = "#e5484d"
PURPLE = "#8e5cd9"
WHITE = "#ffffff"
DARK = "#22262e"


def r(v):
    v = round(v, 3)
    return int(v) if v == int(v) else v


def hexcol(c):
    """(r, g, b, a) in 0..1 -> rrggbbaa."""
    return "".join("%02x" % max(0, min(255, int(round(x * 255)))) for x in c)


def rgba(h, a=1.0):
    h = h.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, a)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def sample(keys, t):
    for (t0, v0), (t1, v1) in zip(keys, keys[1:]):
        if t0 <= t <= t1:
            return v0 if t1 == t0 else lerp(v0, v1, (t - t0) / (t1 - t0))
    return keys[-1][1] if t > keys[-1][0] else keys[0][1]


def shifted(keys, total, shift):
    """Keys of a periodic timeline (first at 0, last at total, same value) moved later by shift."""
    keys = [(t, tuple(v)) for t, v in keys]
    shift = shift % total
    if shift == 0:
        return keys
    b = total - shift
    vb = sample(keys, b)
    out = [(0.0, vb)]
    for t, v in keys[:-1]:
        nt = t + shift if t < b else t + shift - total
        if 0 < nt < total:
            out.append((nt, v))
    out.append((total, vb))
    out.sort(key=lambda k: k[0])
    return out


class Skeleton:
    def __init__(self, name, json_path, art_dir):
        self.name = name
        self.json_path = json_path
        self.art_dir = art_dir
        self.bones = []
        self.slots = []
        self.animations = {}
        self.svgs = {}
        self.bone("root")

    # --- set-up pose
    def bone(self, name, parent=None, x=0, y=0, rotation=0, sx=1, sy=1, length=0):
        b = {"name": name}
        if parent:
            b["parent"] = parent
        for k, v, d in (("x", x, 0), ("y", y, 0), ("rotation", rotation, 0), ("scaleX", sx, 1),
                        ("scaleY", sy, 1), ("length", length, 0)):
            if v != d:
                b[k] = r(v)
        self.bones.append(b)
        return name

    def slot(self, name, bone, part, w, h, x=0, y=0, rotation=0, colour=None, shown=True):
        """A slot showing one picture `part` (an SVG registered with picture())."""
        att = {"name": part, "width": r(w), "height": r(h)}
        for k, v in (("x", x), ("y", y), ("rotation", rotation)):
            if v:
                att[k] = r(v)
        s = {"name": name, "bone": bone, "attachments": [att]}
        if shown:
            s["attachment"] = part
        if colour:
            s["colour"] = colour
        self.slots.append(s)
        return name

    def picture(self, part, w, h, body):
        """An SVG part drawn in a w x h box; its natural size is half that (the default load scale)."""
        self.svgs[part] = (
            '<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n%s\n</svg>\n'
            % (r(w / 2), r(h / 2), r(w), r(h), body.strip()))

    # --- animations
    def _tl(self, anim, kind, target, prop, keys):
        a = self.animations.setdefault(anim, {})
        a.setdefault(kind, {}).setdefault(target, {})[prop] = keys

    def rotate(self, anim, bone, keys):
        self._tl(anim, "bones", bone, "rotate", [{"time": r(t), "angle": r(v[0] if isinstance(v, tuple) else v)}
                                                 for t, v in keys])

    def translate(self, anim, bone, keys):
        self._tl(anim, "bones", bone, "translate", [{"time": r(t), "x": r(v[0]), "y": r(v[1])} for t, v in keys])

    def scale(self, anim, bone, keys):
        out = []
        for t, v in keys:
            if not isinstance(v, tuple):
                v = (v, v)
            out.append({"time": r(t), "x": r(v[0]), "y": r(v[1])})
        self._tl(anim, "bones", bone, "scale", out)

    def colour(self, anim, slot, keys):
        self._tl(anim, "slots", slot, "colour", [{"time": r(t), "colour": hexcol(v)} for t, v in keys])

    def attachment(self, anim, slot, keys):
        self._tl(anim, "slots", slot, "attachment", [{"time": r(t), "name": n} for t, n in keys])

    def write(self):
        os.makedirs(os.path.dirname(self.json_path), exist_ok=True)
        data = {"bones": self.bones, "slots": self.slots, "animations": self.animations}
        with open(self.json_path, "w") as f:
            f.write(dump(data))
        os.makedirs(self.art_dir, exist_ok=True)
        for part, text in self.svgs.items():
            with open(os.path.join(self.art_dir, part + ".svg"), "w") as f:
                f.write(text)
        used = {a["name"] for s in self.slots for a in s["attachments"]}
        missing = used - set(self.svgs)
        assert not missing, (self.name, missing)


def dump(data):
    """JSON with one bone, slot or key per line: readable diffs, not too long."""
    def compact(v):
        return json.dumps(v, ensure_ascii=False, separators=(", ", ": "))
    lines = ["{"]
    lines.append('  "bones": [')
    lines.append(",\n".join("    " + compact(b) for b in data["bones"]))
    lines.append("  ],")
    lines.append('  "slots": [')
    lines.append(",\n".join("    " + compact(s) for s in data["slots"]))
    lines.append("  ],")
    lines.append('  "animations": {')
    anims = []
    for an, a in data["animations"].items():
        parts = ['    %s: {' % json.dumps(an)]
        groups = []
        for kind in ("bones", "slots"):
            if kind not in a:
                continue
            entries = []
            for target, tls in a[kind].items():
                tl_lines = []
                for prop, keys in tls.items():
                    tl_lines.append('        %s: %s' % (json.dumps(prop), compact(keys)))
                entries.append('      %s: {\n%s\n      }' % (json.dumps(target), ",\n".join(tl_lines)))
            groups.append('     %s: {\n%s\n     }' % (json.dumps(kind), ",\n".join(entries)))
        parts.append(",\n".join(groups))
        parts.append("    }")
        anims.append("\n".join(parts))
    lines.append(",\n".join(anims))
    lines.append("  }")
    lines.append("}")
    return "\n".join(lines) + "\n"


def anim_paths(name):
    return (os.path.join(ROOT, "res/assets/anims", name, name + ".json"),
            os.path.join(ROOT, "art/assets/anims", name, "images"))


# --- shared drawings --------------------------------------------------------

def star_points(cx, cy, ro, ri, n=5, start=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(start + i * 180 / n)
        rad = ro if i % 2 == 0 else ri
        pts.append("%.1f,%.1f" % (cx + rad * math.cos(a), cy + rad * math.sin(a)))
    return " ".join(pts)


def note_svg(fill, stroke=INK):
    """An eighth note in a 60 x 90 box."""
    return f'''
<g stroke="{stroke}" stroke-width="5" stroke-linejoin="round" stroke-linecap="round">
  <path d="M40 12 L40 68" fill="none"/>
  <path d="M40 10 C46 26 60 28 56 48 C54 36 48 32 40 30 Z" fill="{fill}"/>
  <ellipse cx="26" cy="70" rx="17" ry="13" transform="rotate(-20 26 70)" fill="{fill}"/>
</g>
<ellipse cx="21" cy="66" rx="5" ry="3" transform="rotate(-20 21 66)" fill="#ffffff" opacity="0.55"/>'''


def beamed_svg(fill, stroke=INK):
    """Two beamed eighth notes in a 90 x 90 box."""
    return f'''
<g stroke="{stroke}" stroke-width="5" stroke-linejoin="round" stroke-linecap="round">
  <path d="M30 22 L30 68 M74 12 L74 58" fill="none"/>
  <path d="M28 20 L76 8 L76 22 L28 34 Z" fill="{fill}"/>
  <ellipse cx="17" cy="70" rx="15" ry="11" transform="rotate(-20 17 70)" fill="{fill}"/>
  <ellipse cx="61" cy="60" rx="15" ry="11" transform="rotate(-20 61 60)" fill="{fill}"/>
</g>'''


def sparkle_svg(fill=YELLOW):
    """A four-point twinkle in a 50 x 50 box."""
    return f'''
<path d="M25 3 C28 18 32 22 47 25 C32 28 28 32 25 47 C22 32 18 28 3 25 C18 22 22 18 25 3 Z"
      fill="{fill}" stroke="{INK}" stroke-width="3" stroke-linejoin="round"/>'''


def floater(sk, anim, name, part, w, h, start, end, t0, life, total, colour=None, spin=0, grow=(0.6, 1.1),
            parent="root", sway=0, tint=(1, 1, 1)):
    """A picture that appears at start, drifts to end and fades, once per loop (from t0, for life s)."""
    bone = name
    if bone not in [b["name"] for b in sk.bones]:
        sk.bone(bone, parent, x=start[0], y=start[1])
        sk.slot(name, bone, part, w, h, colour=hexcol(tint + (0,)))
    dx, dy = end[0] - start[0], end[1] - start[1]
    mid = (dx * 0.5 + sway, dy * 0.5)
    tr = [(0, (0, 0)), (life * 0.5, mid), (life, (dx, dy)), (total, (0, 0))]
    sk.translate(anim, bone, shifted(tr, total, t0))
    sc = [(0, (grow[0],)), (life * 0.3, (grow[1],)), (life, (grow[1] * 0.9,)), (total, (grow[0],))]
    sk.scale(anim, bone, [(t, (v[0], v[0])) for t, v in shifted(sc, total, t0)])
    if spin:
        rt = [(0, (-spin,)), (life, (spin,)), (total, (-spin,))]
        sk.rotate(anim, bone, shifted(rt, total, t0))
    c0 = tint + (0,)
    c1 = tint + (1,)
    cl = [(0, c0), (life * 0.15, c1), (life * 0.7, c1), (life, c0), (total, c0)]
    sk.colour(anim, name, shifted(cl, total, t0))


def wobble(sk, anim, bone, kind, total, values, shift=0):
    """A looping timeline through values spread evenly over the loop (the first value closes it)."""
    n = len(values)
    keys = [(total * i / n, v if isinstance(v, tuple) else (v,)) for i, v in enumerate(values)]
    keys.append((total, keys[0][1]))
    keys = shifted(keys, total, shift)
    if kind == "rotate":
        sk.rotate(anim, bone, keys)
    elif kind == "translate":
        sk.translate(anim, bone, keys)
    elif kind == "scale":
        sk.scale(anim, bone, [(t, v if len(v) == 2 else (v[0], v[0])) for t, v in keys])
