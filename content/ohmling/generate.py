#!/usr/bin/python3
"""Draws Ohmling's pictures and font pages and writes game.json beside them.

Run it again after changing a picture or a table below:
    /usr/bin/python3 content/ohmling/generate.py
The outputs (game.json, pages/*.png) are kept in the repository, so the build
needs only gamedata-pack. Needs python3-pil and fonts-dejavu-core.
"""
import json
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# ---------------------------------------------------------------- palette
CLEAR = (0, 0, 0, 0)
COPPER = (196, 98, 16, 255)
COPPER_DARK = (120, 56, 8, 255)
OUTLINE = (40, 40, 48, 255)
WHITE = (255, 255, 255, 255)
BUTTON = (224, 228, 236, 255)
BUTTON_EDGE = (96, 104, 120, 255)
SELECTED = (255, 214, 64, 255)
SELECTED_EDGE = (196, 120, 0, 255)
GLASS = (200, 210, 220, 255)
GLOW = (255, 236, 80, 255)
HALO = (255, 250, 190, 255)
RED = (220, 48, 40, 255)
LIST_FIELD = (44, 52, 68, 255)
LIST_EDGE = (24, 28, 38, 255)
BLUE = (40, 96, 220, 255)
GREEN = (40, 160, 64, 255)
BRICK = (168, 72, 48, 255)
MORTAR = (216, 200, 180, 255)
PANEL = (236, 232, 220, 255)
PANEL_EDGE = (128, 120, 100, 255)


def new(w, h, fill=CLEAR):
    return Image.new("RGBA", (w, h), fill)


def arm(d, side, width=6, colour=COPPER):
    """A wire from the cell's centre to one side: 'L', 'R', 'U' or 'D'."""
    c0, c1 = 16 - width // 2, 16 + width // 2 - 1
    box = {"L": (0, c0, 16, c1), "R": (15, c0, 31, c1), "U": (c0, 0, c1, 16), "D": (c0, 15, c1, 31)}[side]
    d.rectangle(box, fill=colour)
    x0, y0, x1, y1 = box
    edge = COPPER_DARK
    if side in "LR":
        d.line((x0, y0, x1, y0), fill=edge)
        d.line((x0, y1, x1, y1), fill=edge)
    else:
        d.line((x0, y0, x0, y1), fill=edge)
        d.line((x1, y0, x1, y1), fill=edge)


def through(d, horizontal):
    """A wire across the whole cell."""
    if horizontal:
        arm(d, "L")
        arm(d, "R")
    else:
        arm(d, "U")
        arm(d, "D")


def arrow(d, direction, colour=WHITE):
    """A small arrow in the middle of a wire showing the way current goes."""
    pts = {
        "U": [(16, 10), (12, 18), (20, 18)],
        "D": [(16, 22), (12, 14), (20, 14)],
        "L": [(10, 16), (18, 12), (18, 20)],
        "R": [(22, 16), (14, 12), (14, 20)],
    }[direction]
    d.polygon(pts, fill=colour, outline=COPPER_DARK)


def wire(direction):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    through(d, direction in "LR")
    arrow(d, direction)
    return im


def bend(arms):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    for a in arms:
        arm(d, a)
    d.rectangle((13, 13, 18, 18), fill=COPPER)
    return im


def junction(arms):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    for a in arms:
        arm(d, a)
    d.ellipse((10, 10, 21, 21), fill=COPPER_DARK)
    d.ellipse((12, 12, 19, 19), fill=COPPER)
    return im


def rotated(im, horizontal):
    return im if horizontal else im.transpose(Image.Transpose.ROTATE_90)


def badge(letter, horizontal, ring):
    """A round meter or motor on a wire, with a big letter."""
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    through(d, horizontal)
    d.ellipse((4, 4, 27, 27), fill=WHITE, outline=ring, width=3)
    font = ImageFont.truetype(os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf"), 15)
    d.text((16, 16), letter, font=font, fill=OUTLINE, anchor="mm")
    return im


def bulb(horizontal, lit):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    through(d, horizontal)
    if lit:
        d.ellipse((1, 1, 30, 30), fill=HALO)
        for x0, y0, x1, y1 in [(16, 0, 16, 3), (16, 28, 16, 31), (0, 16, 3, 16), (28, 16, 31, 16),
                               (4, 4, 6, 6), (25, 4, 27, 6), (4, 25, 6, 27), (25, 25, 27, 27)]:
            d.line((x0, y0, x1, y1), fill=SELECTED_EDGE, width=2)
    d.ellipse((7, 7, 24, 24), fill=GLOW if lit else GLASS, outline=OUTLINE, width=2)
    # the filament
    d.line((11, 11, 20, 20), fill=RED if lit else OUTLINE, width=2)
    d.line((11, 20, 20, 11), fill=RED if lit else OUTLINE, width=2)
    return im


def switch(horizontal, closed):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    # contacts: wire into the left post, wire out of the right post
    arm_l = (0, 13, 8, 18)
    arm_r = (23, 13, 31, 18)
    d.rectangle(arm_l, fill=COPPER)
    d.rectangle(arm_r, fill=COPPER)
    d.ellipse((6, 12, 12, 19), fill=OUTLINE)
    d.ellipse((20, 12, 26, 19), fill=OUTLINE)
    if closed:
        d.line((9, 15, 23, 15), fill=GREEN, width=4)
    else:
        d.line((9, 15, 22, 5), fill=RED, width=4)
    return rotated(im, horizontal)


def source(horizontal):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    arm(d, "L")
    arm(d, "R")
    d.rectangle((5, 7, 26, 24), fill=OUTLINE)
    d.rectangle((6, 8, 15, 23), fill=RED)
    d.rectangle((16, 8, 25, 23), fill=BLUE)
    d.rectangle((26, 12, 28, 19), fill=OUTLINE)
    font = ImageFont.truetype(os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf"), 11)
    d.text((11, 15), "+", font=font, fill=WHITE, anchor="mm")
    d.text((21, 15), "\u2212", font=font, fill=WHITE, anchor="mm")
    return rotated(im, horizontal)


def resistor(horizontal):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    arm(d, "L")
    arm(d, "R")
    d.rectangle((6, 10, 25, 21), fill=(232, 208, 160, 255), outline=OUTLINE, width=2)
    for x, c in [(10, BRICK), (14, OUTLINE), (18, RED), (22, SELECTED_EDGE)]:
        d.rectangle((x, 11, x + 1, 20), fill=c)
    return rotated(im, horizontal)


def block():
    im = new(32, 32, MORTAR)
    d = ImageDraw.Draw(im)
    for row in range(4):
        y = row * 8
        shift = 0 if row % 2 == 0 else 8
        for x in range(-16 + shift, 32, 16):
            d.rectangle((x + 1, y + 1, x + 14, y + 6), fill=BRICK)
    return im


def marker():
    im = new(32, 32)
    im.putpixel((15, 15), GLOW)
    im.putpixel((16, 15), GLOW)
    im.putpixel((15, 16), GLOW)
    im.putpixel((16, 16), GLOW)
    return im


def cursor():
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    c = (0, 120, 255, 255)
    for x0, y0, x1, y1 in [(0, 0, 9, 2), (0, 0, 2, 9), (22, 0, 31, 2), (29, 0, 31, 9),
                           (0, 29, 9, 31), (0, 22, 2, 31), (22, 29, 31, 31), (29, 22, 31, 31)]:
        d.rectangle((x0, y0, x1, y1), fill=c)
    return im


def button(selected):
    im = new(32, 32)
    d = ImageDraw.Draw(im)
    d.rounded_rectangle((0, 0, 31, 31), radius=5, fill=SELECTED if selected else BUTTON,
                        outline=SELECTED_EDGE if selected else BUTTON_EDGE, width=2)
    return im


def on_button(icon, selected, scale=0.875):
    im = button(selected)
    size = int(32 * scale)
    small = icon.resize((size, size), Image.Resampling.NEAREST)
    im.alpha_composite(small, ((32 - size) // 2, (32 - size) // 2))
    return im


def glyph_button(draw_icon, selected):
    im = button(selected)
    draw_icon(ImageDraw.Draw(im))
    return im


def icon_play(d):
    d.polygon([(11, 8), (11, 24), (24, 16)], fill=GREEN, outline=OUTLINE)


def icon_stop(d):
    d.rectangle((10, 10, 21, 21), fill=RED, outline=OUTLINE)


def icon_rotate(d):
    d.arc((7, 7, 24, 24), 30, 330, fill=BLUE, width=3)
    d.polygon([(22, 4), (27, 12), (19, 12)], fill=BLUE)


def icon_delete(d):
    d.line((9, 9, 22, 22), fill=RED, width=4)
    d.line((9, 22, 22, 9), fill=RED, width=4)


def icon_add(d):
    d.rectangle((14, 7, 17, 24), fill=GREEN)
    d.rectangle((7, 14, 24, 17), fill=GREEN)


def icon_program(d):
    d.ellipse((6, 6, 25, 25), outline=BLUE, width=2)
    d.line((6, 16, 25, 16), fill=BLUE)
    d.ellipse((11, 6, 20, 25), outline=BLUE)
    d.line((9, 10, 22, 10), fill=BLUE)
    d.line((9, 21, 22, 21), fill=BLUE)


def icon_menu(d):
    for y in (9, 15, 21):
        d.rectangle((8, y, 23, y + 2), fill=OUTLINE)


def icon_new(d):
    d.polygon([(9, 5), (19, 5), (24, 10), (24, 26), (9, 26)], fill=WHITE, outline=OUTLINE)
    d.line((19, 5, 19, 10, 24, 10), fill=OUTLINE)
    d.rectangle((13, 15, 20, 16), fill=GREEN)
    d.rectangle((16, 12, 17, 19), fill=GREEN)


def hud_bar():
    im = new(640, 32, PANEL)
    d = ImageDraw.Draw(im)
    d.line((0, 31, 639, 31), fill=PANEL_EDGE)
    return im


def panel_back():
    im = new(96, 140, PANEL)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, 95, 139), outline=PANEL_EDGE, width=2)
    # The list field: dark, for the rows are written in white. It reaches the
    # panel's top, left and bottom edges: the first row's text stands a pixel
    # above the panel, so its accents fall on the panel's top rows.
    d.rectangle((0, 0, 80, 139), fill=LIST_FIELD, outline=LIST_EDGE)
    return im


def scroll_arrow(up, state):
    fill = [BUTTON, SELECTED_EDGE, SELECTED][state]
    im = new(13, 13)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, 12, 12), fill=fill, outline=BUTTON_EDGE)
    pts = [(6, 3), (2, 9), (10, 9)] if up else [(6, 9), (2, 3), (10, 3)]
    d.polygon(pts, fill=OUTLINE)
    return im


def scroll_dot(state):
    fill = [BUTTON_EDGE, SELECTED_EDGE, SELECTED][state]
    im = new(13, 13)
    ImageDraw.Draw(im).ellipse((2, 2, 10, 10), fill=fill, outline=OUTLINE)
    return im


def row_bar(colour, fill_alpha, edge_alpha):
    """A bar over a row of the browser's list, drawn after the row's name:
    a see-through tint with a firmer edge, so the name stays legible."""
    im = new(80, 15)
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, 79, 14), fill=colour + (fill_alpha,))
    d.rectangle((0, 0, 79, 14), outline=colour + (edge_alpha,))
    return im


def menu_background(w, h, top, bottom):
    im = new(w, h)
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / max(h - 1, 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        d.line((0, y, w - 1, y), fill=c)
    return im


def part_icons():
    return {
        "wire": wire("R"),
        "bend": bend("LD"),
        "junction": junction("LRD"),
        "source": source(True),
        "bulb": bulb(True, True),
        "volt": badge("V", True, BLUE),
        "amper": badge("A", True, RED),
        "motor": badge("M", True, GREEN),
        "switch": switch(True, False),
        "resistor": resistor(True),
    }


# ---------------------------------------------------------------- sprites
def sprites():
    p = part_icons()

    def two(icon=None, draw=None):
        if draw:
            return [glyph_button(draw, False), glyph_button(draw, True)]
        return [on_button(icon, False), on_button(icon, True)]

    return [
        ("s_Przewod", [wire(d) for d in "URDL"]),
        ("s_PZakret", [bend(a) for a in ("LD", "LU", "RU", "RD")]),
        ("s_PKrzyz", [junction(a) for a in ("LRD", "LUD", "LRU", "URD", "LRUD")]),
        ("s_HUD_PC", [hud_bar()]),
        ("s_Zapora", [block()]),
        ("s_Zrodlo", [source(True), source(False)]),
        ("s_Prad", [marker()]),
        ("s_Celownik", [cursor()]),
        ("s_Play", [glyph_button(icon_play, False), glyph_button(icon_stop, True)]),
        ("s_Menu", two(draw=icon_menu)),
        ("s_Nowy", [glyph_button(icon_new, False)]),
        ("s_Rotate", two(draw=icon_rotate)),
        ("s_Delete", two(draw=icon_delete)),
        ("s_Add", two(draw=icon_add)),
        ("s_Program", two(draw=icon_program)),
        ("s_HUD_Przewod", two(p["wire"])),
        ("s_HUD_Zakret", two(p["bend"])),
        ("s_HUD_Krzyz", two(p["junction"])),
        ("s_HUD_Zrodlo", two(p["source"])),
        ("s_HUD_Zarowka", two(p["bulb"])),
        ("s_HUD_Woltomierz", two(p["volt"])),
        ("s_HUD_Amperomierz", two(p["amper"])),
        ("s_HUD_Silnik", two(p["motor"])),
        ("s_HUD_Wylacznik", two(p["switch"])),
        ("s_HUD_Rezystor", two(p["resistor"])),
        ("s_Creator", [new(32, 32)]),
        ("s_Zarowka", [bulb(True, False), bulb(True, True), bulb(False, False), bulb(False, True)]),
        ("s_Amperomierz", [badge("A", True, RED), badge("A", False, RED)]),
        ("s_Woltomierz", [badge("V", True, BLUE), badge("V", False, BLUE)]),
        ("s_Silnik", [badge("M", True, GREEN), badge("M", False, GREEN)]),
        ("s_Wylacznik", [switch(True, False), switch(True, True), switch(False, False), switch(False, True)]),
        ("s_Rezystor", [resistor(True), resistor(False)]),
        ("s_MenuWBg", [panel_back()]),
        ("spr_scroll_arrow_up", [scroll_arrow(True, s) for s in range(3)]),
        ("spr_scroll_arrow_down", [scroll_arrow(False, s) for s in range(3)]),
        ("spr_scroll_dot", [scroll_dot(s) for s in range(3)]),
        ("spr_menu_save_select", [row_bar((180, 210, 255), 80, 150)]),
        ("spr_menu_save_select_confirm", [row_bar((255, 214, 64), 110, 170)]),
    ]


BACKGROUNDS = [
    ("bg_MenuPC", lambda: menu_background(640, 480, (230, 236, 250), (170, 190, 230))),
    ("bg_MenuMobile", lambda: menu_background(107, 320, (236, 232, 220), (200, 190, 170))),
    ("bg_MenuTest", lambda: menu_background(640, 480, (250, 250, 250), (200, 200, 200))),
]

# The fonts' code-point table: the character of each byte value. Latin-1 has
# only ó and Ó of the Polish letters; the byte values 128 to 143, which it
# leaves to control codes, stand for the other sixteen, so the browser's font
# of byte values 32 to 255 writes every Polish file name whole.
POLISH = "ąćęłńśźżĄĆĘŁŃŚŹŻ"
CODE_POINTS = list(range(256))
for _i, _c in enumerate(POLISH):
    CODE_POINTS[128 + _i] = ord(_c)
# 144 stands for the ellipsis that marks where the browser cut a long name.
ELLIPSIS = 128 + len(POLISH)
CODE_POINTS[ELLIPSIS] = 0x2026


def through_table(ranges):
    return [(CODE_POINTS[b], CODE_POINTS[b]) for lo, hi in ranges for b in range(lo, hi + 1)]


# Fonts: name, display name, face file, size (points), bold, character ranges.
# The first font covers 32 to 8364 but only the characters the game can show
# get glyphs: Latin-1, Latin Extended-A (Polish letters), the Greek block
# (the ohm sign) and the euro sign. The second covers the byte values 32 to
# 255, each the character the code-point table gives it.
FONTS = [
    ("fnt_elements", "Lucida Sans Unicode", "DejaVuSans.ttf", 12, 0, 32, 8364,
     [(32, 126), (160, 383), (880, 1023), (8364, 8364)]),
    ("Czcionka_12_B", "Verdana", "DejaVuSans-Bold.ttf", 12, 1, 32, 255,
     through_table([(32, 126), (128, ELLIPSIS), (160, 255)])),
]


# Sprites whose page entries hold only their drawn pixels: the marker is a
# 2 x 2 dot in its 32 x 32 cell, and thousands of them may wait at a dead end;
# drawn whole, each would blend 1,024 pixels for four. Their bounding boxes
# stay the whole cell.
TRIMMED = {"s_Prad"}

# ---------------------------------------------------------------- packing
class Packer:
    """Shelf packing onto 1024 x 1024 pages with a one-pixel gap."""

    SIZE = 1024

    def __init__(self):
        self.pages = []
        self.entries = []
        self._open()

    def _open(self):
        self.pages.append(new(self.SIZE, self.SIZE))
        self.x = self.y = self.shelf = 0

    def add(self, im, trim=False):
        """Packs one picture; trimmed, only the box of its drawn pixels goes
        onto the page (the entry keeps the picture's size and places the box
        in it), so drawing it covers no more than those pixels."""
        full_w, full_h = im.size
        left, top = 0, 0
        if trim and im.getbbox():
            left, top, right, bottom = im.getbbox()
            im = im.crop((left, top, right, bottom))
        w, h = im.size
        if self.x + w > self.SIZE:
            self.x, self.y, self.shelf = 0, self.y + self.shelf + 1, 0
        if self.y + h > self.SIZE:
            self._open()
        self.pages[-1].alpha_composite(im, (self.x, self.y))
        entry = {"source": [self.x, self.y, w, h], "target": [left, top, w, h], "page": len(self.pages) - 1}
        if trim:
            entry["imageWidth"], entry["imageHeight"] = full_w, full_h
        self.x += w + 1
        self.shelf = max(self.shelf, h)
        self.entries.append(entry)
        return len(self.entries) - 1


# Fonts drawn smaller than their size in points: the browser's rows are 15
# pixels apart, and a name's accents over capitals and its descenders must
# both fit in that, so that no row's letters run into the next one's.
PIXELS = {"Czcionka_12_B": 12}


def font_page(face_file, points, ranges, pixels=None):
    """Renders the glyphs of a font into one image; returns it and the glyph list."""
    pixels = pixels or round(points * 96 / 72)
    font = ImageFont.truetype(os.path.join(FONT_DIR, face_file), pixels)
    ascent, descent = font.getmetrics()
    line = ascent + descent
    chars = sorted({c for lo, hi in ranges for c in range(lo, hi + 1)})
    # Only characters the face really has; others are left out of the table.
    # A character the face lacks renders as the face's empty box; U+0378 is
    # unassigned, so its picture is that box.
    notdef = bytes(font.getmask("\u0378"))
    have = [c for c in chars
            if c == 32 or (font.getmask(chr(c)).getbbox() is not None and bytes(font.getmask(chr(c))) != notdef)]
    width, x, y, cells = 512, 0, 0, []
    for c in have:
        left, _, right, _ = font.getbbox(chr(c))
        w = max(right - min(left, 0), 1)
        if x + w > width:
            x, y = 0, y + line + 1
        cells.append((c, x, y, w, min(left, 0)))
        x += w + 1
    im = new(width, y + line)
    d = ImageDraw.Draw(im)
    glyphs = []
    for c, gx, gy, w, left in cells:
        d.text((gx - left, gy), chr(c), font=font, fill=WHITE)
        advance = round(font.getlength(chr(c)))
        glyphs.append({"char": c, "x": gx, "y": gy, "width": w, "height": line, "shift": advance, "offset": left})
    return im, glyphs


# ---------------------------------------------------------------- objects
# name, sprite name, depth, visible, events ("C", "S", "L", "G", "E", "X", "D")
OBJECTS = [
    ("o_HUD_AppControl", None, 0, "CSGD"),
    ("o_HUD_MobileControl", None, 0, "CSGD"),
    ("o_HUD_Detect", None, 0, "S"),
    ("o_Zapora", "s_Zapora", 0, ""),
    ("o_PGora", "s_Przewod", 0, "CL"),
    ("o_PPrawo", "s_Przewod", 0, "CL"),
    ("o_PDol", "s_Przewod", 0, "CL"),
    ("o_PLewo", "s_Przewod", 0, "CL"),
    ("o_PZ0", "s_PZakret", 0, "CL"),
    ("o_PZ1", "s_PZakret", 0, "CL"),
    ("o_PZ2", "s_PZakret", 0, "CL"),
    ("o_PZ3", "s_PZakret", 0, "CL"),
    ("o_PS0", "s_PKrzyz", 0, "CL"),
    ("o_PS1", "s_PKrzyz", 0, "CL"),
    ("o_PS2", "s_PKrzyz", 0, "CL"),
    ("o_PS3", "s_PKrzyz", 0, "CL"),
    ("o_PS4", "s_PKrzyz", 0, "CL"),
    ("o_Zarowka", "s_Zarowka", -2, "CSL"),
    ("o_Wylacznik", "s_Wylacznik", -2, "CL"),
    ("o_Wylacznik00", "s_Wylacznik", -2, "CSL"),
    ("o_Wylacznik1", "s_Wylacznik", -2, "CL"),
    ("o_Wylacznik11", "s_Wylacznik", -2, "CSL"),
    ("o_Zarowka1", "s_Zarowka", -2, "CSL"),
    ("o_Silnik", "s_Silnik", -2, "CL"),
    ("o_Silnik1", "s_Silnik", -2, "CL"),
    ("o_Woltomierz", "s_Woltomierz", -2, "CSXEL"),
    ("o_Woltomierz1", "s_Woltomierz", -2, "CSXEL"),
    ("o_Amperomierz", "s_Amperomierz", -2, "CSXEL"),
    ("o_Amperomierz1", "s_Amperomierz", -2, "CSXEL"),
    ("o_Zrodlo", "s_Zrodlo", -2, "CSL"),
    ("o_Zrodlo1", "s_Zrodlo", -2, "CSL"),
    ("o_Prad", "s_Prad", -1, "CS"),
    ("o_Rezystor", "s_Rezystor", -2, "CL"),
    ("o_Rezystor1", "s_Rezystor", -2, "CL"),
    ("o_Elementy", None, 0, ""),
    ("o_HUD_Play", "s_Play", 0, "CSL"),
    ("o_HUD_Nowy", "s_Nowy", 0, "CL"),
    ("o_HUD_Menu", "s_Menu", 0, "CSL"),
    ("o_HUD_Rotate", "s_Rotate", 0, "CSL"),
    ("o_HUD_Add", "s_Add", 0, "CSL"),
    ("o_HUD_Delete", "s_Delete", 0, "CSL"),
    ("o_HUD_Program", "s_Program", 0, "CSL"),
    ("o_HUD_Przewod", "s_HUD_Przewod", 0, "CSL"),
    ("o_HUD_Zakret", "s_HUD_Zakret", 0, "CSL"),
    ("o_HUD_Krzyz", "s_HUD_Krzyz", 0, "CSL"),
    ("o_HUD_Zrodlo", "s_HUD_Zrodlo", 0, "CSL"),
    ("o_HUD_Zarowka", "s_HUD_Zarowka", 0, "CSL"),
    ("o_HUD_Woltomierz", "s_HUD_Woltomierz", 0, "CSL"),
    ("o_HUD_Amperomierz", "s_HUD_Amperomierz", 0, "CSL"),
    ("o_HUD_Silnik", "s_HUD_Silnik", 0, "CSL"),
    ("o_HUD_Wylacznik", "s_HUD_Wylacznik", 0, "CSL"),
    ("o_HUD_Rezystor", "s_HUD_Rezystor", 0, "CSL"),
    ("o_Creator", "s_Creator", 0, "C"),
    ("o_HUD_Wczytaj", "s_MenuWBg", 0, "CSD"),
]
# event letter -> (event type, subtype, name used in the code entry)
EVENTS = [
    ("C", 0, 0, "Create"),
    ("S", 3, 0, "Step"),
    ("L", 6, 4, "Mouse"),
    ("E", 6, 10, "Mouse"),
    ("X", 6, 11, "Mouse"),
    ("G", 6, 53, "Mouse"),
    ("D", 8, 0, "Draw"),
]
SCRIPTS = ["scr_PrzewodS", "scr_Wczytaj", "scr_XLewo", "scr_XPrawo", "scr_YGora", "scr_YDol", "scr_Info"]
PART_PARENT = 34


def code_names():
    """The compiled-code table in code-index order: every object's events in
    object order (by event type, then subtype), then the scripts."""
    names = []
    for name, _, _, letters in OBJECTS:
        for letter, _, sub, ev in EVENTS:
            if letter in letters:
                names.append("tql_Object_%s_%s_%d" % (name, ev, sub))
    names += ["tql_Script_" + s for s in SCRIPTS]
    return names


def view(visible, room, port):
    x, y, w, h = room
    px, py, pw, ph = port
    return {"visible": visible, "xview": x, "yview": y, "wview": w, "hview": h, "xport": px, "yport": py,
            "wport": pw, "hport": ph, "hborder": 32, "vborder": 32, "hspeed": -1, "vspeed": -1, "object": -1}


def border_ring():
    cells = []
    for y in range(0, 513, 32):
        cells.append((640, y))
        cells.append((1312, y))
    for x in range(672, 1312, 32):
        cells.append((x, 0))
        cells.append((x, 512))
    return cells


BUTTONS = [
    ("o_HUD_Play", 608, 32), ("o_HUD_Rotate", 608, 64), ("o_HUD_Add", 608, 96), ("o_HUD_Delete", 608, 128),
    ("o_HUD_Przewod", 480, 64), ("o_HUD_Zakret", 512, 64), ("o_HUD_Krzyz", 544, 64), ("o_HUD_Zrodlo", 480, 128),
    ("o_HUD_Zarowka", 544, 160), ("o_HUD_Program", 608, 160), ("o_HUD_Woltomierz", 512, 96),
    ("o_HUD_Amperomierz", 480, 96), ("o_HUD_Wylacznik", 512, 128), ("o_HUD_Silnik", 512, 160),
    ("o_HUD_Rezystor", 480, 160), ("o_HUD_Wczytaj", 480, 224), ("o_HUD_Nowy", 608, 224),
]


def rooms(obj):
    next_id = [100001]

    def inst(name, x, y):
        i = {"x": x, "y": y, "object": obj[name], "id": next_id[0]}
        next_id[0] += 1
        return i

    room = {"speed": 30, "persistent": 0, "colour": "0xC0C0C0", "showColour": 1, "creationCode": -1}
    detect = dict(room, name="room_detect", caption="", width=640, height=480, viewsEnabled=0,
                  instances=[inst("o_HUD_Detect", 0, 0)])
    ring = border_ring()
    pc_inst = [inst("o_Zapora", x, y) for x, y in ring] + [inst("o_HUD_AppControl", 0, 0)]
    pc_inst += [inst(n, x, y) for n, x, y in BUTTONS]
    pc = dict(room, name="room_PC", caption="", width=1344, height=544, viewsEnabled=1,
              views=[view(1, (672, 32, 640, 480), (0, 0, 640, 480)), view(1, (608, 32, 32, 480), (608, 0, 32, 480)),
                     view(1, (480, 32, 96, 480), (0, 0, 96, 480))],
              instances=pc_inst)
    mob_inst = [inst("o_Zapora", x, y) for x, y in ring]
    mob_inst += [inst(n, x, y) for n, x, y in BUTTONS if n not in ("o_HUD_Wczytaj", "o_HUD_Nowy")]
    mob_inst += [inst("o_HUD_MobileControl", 0, 0), inst("o_HUD_Menu", 576, 32)]
    mobile = dict(room, name="room_Mobile", caption="", width=1344, height=544, viewsEnabled=1,
                  views=[view(1, (672, 32, 640, 480), (0, 0, 640, 480)), view(1, (608, 32, 32, 480), (608, 0, 64, 480)),
                         view(1, (576, 32, 32, 480), (0, 0, 32, 480))],
                  instances=mob_inst)
    return [detect, pc, mobile], next_id[0]


def main():
    packer = Packer()
    sprite_list = []
    for name, frames in sprites():
        w, h = frames[0].size
        idx = [packer.add(f, trim=name in TRIMMED) for f in frames]
        sprite_list.append({"name": name, "width": w, "height": h, "xOrigin": 0, "yOrigin": 0,
                            "bboxLeft": 0, "bboxRight": w - 1, "bboxTop": 0, "bboxBottom": h - 1,
                            "bboxMode": 0, "precise": 0, "frames": idx})
    sprite_index = {s["name"]: i for i, s in enumerate(sprite_list)}

    bg_list = []
    for name, make in BACKGROUNDS:
        bg_list.append({"name": name, "entry": packer.add(make())})

    font_list = []
    for name, display, face, size, bold, first, last, ranges in FONTS:
        im, glyphs = font_page(face, size, ranges, PIXELS.get(name))
        entry = packer.add(im)
        ex, ey = packer.entries[entry]["source"][:2]
        font_list.append({"name": name, "displayName": display, "size": size, "bold": bold, "italic": 0,
                          "firstChar": first, "lastChar": last, "charset": 0, "antialias": 1, "entry": entry,
                          "glyphs": glyphs})

    names = code_names()
    code_index = {n: i for i, n in enumerate(names)}
    obj_index = {o[0]: i for i, o in enumerate(OBJECTS)}
    objects = []
    for i, (name, sprite, depth, letters) in enumerate(OBJECTS):
        events = {}
        for letter, etype, sub, ev in EVENTS:
            if letter in letters:
                events.setdefault(str(etype), []).append(
                    {"number": sub, "code": code_index["tql_Object_%s_%s_%d" % (name, ev, sub)]})
        parent = PART_PARENT if (4 <= i <= 30 or i in (32, 33)) else -100
        objects.append({"name": name, "sprite": sprite_index[sprite] if sprite else -1, "depth": depth,
                        "visible": 0 if name == "o_Creator" else 1, "solid": 0, "persistent": 0,
                        "parent": parent, "events": events})
    scripts = [{"name": s, "code": code_index["tql_Script_" + s]} for s in SCRIPTS]
    room_list, last_id = rooms(obj_index)

    os.makedirs(os.path.join(HERE, "pages"), exist_ok=True)
    pages = []
    for i, im in enumerate(packer.pages):
        path = "pages/page%d.png" % i
        im.save(os.path.join(HERE, path), optimize=True)
        pages.append({"file": path})

    game = {
        "general": {"version": 13, "debuggerByte": 1, "title": "Ohmling", "configName": "Default",
                    "gameName": "Ohmling", "displayName": "Ohmling", "gameId": 2013, "width": 640, "height": 480,
                    "lastInstanceId": last_id, "roomOrder": [0, 1, 2]},
        "options": {"newAudio": 1, "showCursor": 1,
                    "constants": [{"name": "VersionMajor", "value": "1"}, {"name": "VersionMinor", "value": "2"}]},
        "texturePages": pages,
        "pageEntries": packer.entries,
        "sprites": sprite_list,
        "backgrounds": bg_list,
        "scripts": scripts,
        "fonts": font_list,
        "fontCodePoints": CODE_POINTS,
        "objects": objects,
        "rooms": room_list,
    }
    with open(os.path.join(HERE, "game.json"), "w") as out:
        json.dump(game, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
