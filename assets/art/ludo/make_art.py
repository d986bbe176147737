#!/usr/bin/env python3
"""Draws the Ludo board and pawn art of this app as SVG and rasterises it.

The board geometry matches the engine's grid: 15 x 15 cells, screen slot 0 in
the bottom-left quarter, the other slots its rotations by 90 degrees clockwise.
Pawns are drawn white with dark outlines so that the screen tints them with
the slot colour. Needs rsvg-convert (Debian package librsvg2-bin).
Run: python3 assets/art/ludo/make_art.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 48
SIZE = 15 * CELL
SLOT_COLOURS = ["#2F6FD6", "#D93A3A", "#2E9E4F", "#E8B21C"]  # slots 0..3
LIGHT = ["#DCE8FB", "#F8DCDC", "#D9F1E0", "#FBEFC8"]
LINE = "#4A4F5A"

# Slot 0's 13 track cells from its start cell, in the direction of play.
QUARTER = [(6, 13), (6, 12), (6, 11), (6, 10), (6, 9), (5, 8), (4, 8), (3, 8), (2, 8),
           (1, 8), (0, 8), (0, 7), (0, 6)]
HOME_COLUMN = [(7, 13), (7, 12), (7, 11), (7, 10), (7, 9)]
BASE_SPOTS = [(2, 11), (4, 11), (2, 13), (4, 13)]
SAFE_OFFSETS = [0, 8]


def star(cx, cy, r, fill):
    import math
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{cx + rr * math.cos(a):.1f},{cy + rr * math.sin(a):.1f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{LINE}" stroke-width="1.5"/>'


def quarter(slot):
    c, light = SLOT_COLOURS[slot], LIGHT[slot]
    out = [f'<g transform="rotate({90 * slot} {SIZE / 2} {SIZE / 2})">']
    # Base: coloured square, light yard, four spots.
    out.append(f'<rect x="0" y="{9 * CELL}" width="{6 * CELL}" height="{6 * CELL}" fill="{c}"/>')
    out.append(f'<rect x="{0.8 * CELL}" y="{9.8 * CELL}" width="{4.4 * CELL}" height="{4.4 * CELL}" '
               f'rx="24" fill="{light}" stroke="{LINE}" stroke-width="2"/>')
    for (x, y) in BASE_SPOTS:
        # Light spots: a pawn at home in its base is tinted with the same colour.
        out.append(f'<circle cx="{x * CELL}" cy="{y * CELL}" r="{0.72 * CELL}" fill="#FFFFFF" '
                   f'stroke="{c}" stroke-width="6"/>')
        out.append(f'<circle cx="{x * CELL}" cy="{y * CELL}" r="{0.72 * CELL + 3}" fill="none" '
                   f'stroke="{LINE}" stroke-width="1.5"/>')
    # Track cells of this quarter.
    for i, (x, y) in enumerate(QUARTER):
        fill = c if i == 0 else "#FFFFFF"
        out.append(f'<rect x="{x * CELL}" y="{y * CELL}" width="{CELL}" height="{CELL}" fill="{fill}" '
                   f'stroke="{LINE}" stroke-width="1.5"/>')
        if i in SAFE_OFFSETS:
            out.append(star((x + 0.5) * CELL, (y + 0.5) * CELL, 0.36 * CELL,
                            "#FFFFFF" if i == 0 else "#C9CED8"))
    # Home column, coloured, with an arrow at its mouth.
    for (x, y) in HOME_COLUMN:
        out.append(f'<rect x="{x * CELL}" y="{y * CELL}" width="{CELL}" height="{CELL}" fill="{c}" '
                   f'stroke="{LINE}" stroke-width="1.5"/>')
    out.append('</g>')
    return "\n".join(out)


def marks(slot):
    # Drawn after every quarter's cells, which would cover them otherwise.
    c = SLOT_COLOURS[slot]
    out = [f'<g transform="rotate({90 * slot} {SIZE / 2} {SIZE / 2})">']
    ax, ay = 7.5 * CELL, 14.5 * CELL
    out.append(f'<polygon points="{ax - 12},{ay + 8} {ax + 12},{ay + 8} {ax},{ay - 12}" fill="{c}"/>')
    # Centre triangle towards this slot.
    m = SIZE / 2
    out.append(f'<polygon points="{6 * CELL},{9 * CELL} {9 * CELL},{9 * CELL} {m},{m}" fill="{c}" '
               f'stroke="{LINE}" stroke-width="1.5"/>')
    out.append('</g>')
    return "\n".join(out)


def board():
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">',
             f'<rect width="{SIZE}" height="{SIZE}" fill="#F4F1EA"/>']
    parts += [quarter(s) for s in range(4)]
    parts += [marks(s) for s in range(4)]
    parts.append(f'<rect x="1.5" y="1.5" width="{SIZE - 3}" height="{SIZE - 3}" fill="none" stroke="{LINE}" stroke-width="3"/>')
    parts.append('</svg>')
    return "\n".join(parts)


def pawn_shape(dx=0.0, scale=1.0):
    # A pawn in a 64 x 64 box: base disc, cone body, round head; white with shading.
    return (f'<g transform="translate({dx} 0) translate(32 32) scale({scale}) translate(-32 -32)">'
            '<ellipse cx="32" cy="54" rx="20" ry="7" fill="#C8C8C8" stroke="#202020" stroke-width="2.5"/>'
            '<path d="M18 53 C 20 40, 26 32, 27 27 L 37 27 C 38 32, 44 40, 46 53 Z" fill="#FFFFFF" '
            'stroke="#202020" stroke-width="2.5" stroke-linejoin="round"/>'
            '<circle cx="32" cy="19" r="11" fill="#FFFFFF" stroke="#202020" stroke-width="2.5"/>'
            '<circle cx="28" cy="15" r="3.5" fill="#FFFFFF" fill-opacity="0.9"/>'
            '<path d="M24 50 C 26 42, 29 36, 30 31" stroke="#E0E0E0" stroke-width="3" fill="none"/>'
            '</g>')


def pawn():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
            + pawn_shape() + '</svg>')


def pawn_joint():
    # Two pawns side by side, bound by a ring: a joint moves as one.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
            + pawn_shape(-10, 0.9) + pawn_shape(10, 0.9)
            + '<ellipse cx="32" cy="52" rx="30" ry="9" fill="none" stroke="#202020" stroke-width="3"/>'
            '<ellipse cx="32" cy="52" rx="30" ry="9" fill="none" stroke="#FFFFFF" stroke-width="1.2"/>'
            '</svg>')


def ring():
    # An open ring: the highlighted pawn inside stays fully visible.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">'
            '<circle cx="32" cy="32" r="27" fill="none" stroke="#202020" stroke-width="8"/>'
            '<circle cx="32" cy="32" r="27" fill="none" stroke="#FFFFFF" stroke-width="5"/>'
            '<circle cx="32" cy="32" r="27" fill="none" stroke="#202020" stroke-width="1.5" stroke-dasharray="5 6"/>'
            '</svg>')


def crown():
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="48" viewBox="0 0 64 48">'
            '<path d="M6 40 L 4 12 L 20 26 L 32 6 L 44 26 L 60 12 L 58 40 Z" fill="#F6C431" stroke="#7A5200" '
            'stroke-width="3" stroke-linejoin="round"/>'
            '<rect x="6" y="38" width="52" height="7" rx="2" fill="#E0A800" stroke="#7A5200" stroke-width="2"/>'
            '<circle cx="32" cy="28" r="4" fill="#D93A3A"/></svg>')


def lock():
    # The home lock: a seat must capture once before its pawns may go home.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">'
            '<path d="M15 22 V 15 A 9 9 0 0 1 33 15 V 22" fill="none" stroke="#202020" stroke-width="5"/>'
            '<path d="M15 22 V 15 A 9 9 0 0 1 33 15 V 22" fill="none" stroke="#D8DCE2" stroke-width="2.5"/>'
            '<rect x="9" y="21" width="30" height="22" rx="5" fill="#F6C431" stroke="#202020" stroke-width="2.5"/>'
            '<circle cx="24" cy="30" r="3.5" fill="#202020"/><rect x="22.5" y="31" width="3" height="7" fill="#202020"/>'
            '</svg>')


ART = {"board": board, "pawn": pawn, "pawn_joint": pawn_joint, "ring": ring, "crown": crown, "lock": lock}


def main():
    src = os.path.join(HERE, "src")
    os.makedirs(src, exist_ok=True)
    for name, fn in ART.items():
        svg_path = os.path.join(src, name + ".svg")
        with open(svg_path, "w") as f:
            f.write(fn())
        subprocess.run(["rsvg-convert", svg_path, "-o", os.path.join(HERE, name + ".png")], check=True)


if __name__ == "__main__":
    main()
