#!/usr/bin/python3
"""Draws the brand pictures of web/ as outlined lettering: the two wordmarks
(for dark and light backgrounds), the complete logo and the splash.

The letters are those of our own handwriting family Quilora Field, drawn by
the font builder with a heavier pen than the font's, and written into the
pictures as filled outlines, so the pictures need no font. The mark comes
from web/sketch-mark.svg. Run again after a change of the mark, the colours
or the lettering; the pictures are kept in the repository.

Usage: /usr/bin/python3 scripts/render-brand.py [font builder]
(the builder defaults to build/native/scripts/build_fonts/build_fonts)
"""

import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ROOT = Path(__file__).resolve().parent.parent
WEB = ROOT / "web"
SKELETONS = ROOT / "scripts/build_fonts/skeletons"

# The brand colours.
LILAC = "#b4a1ed"
ON_DARK = "#eeedf2"
ON_LIGHT = "#24242d"
CAPTION = "#9c9ca9"
SPLASH = "#0a0a0c"

# The wordmark's picture: 1257 x 234 over a view box of 418.942 x 78.010.
WORDMARK_BOX = (418.942, 78.010)
# The pen of the wordmark's letters (the font's own is 34 units) and the
# letter spacing, in font units.
WORDMARK_PEN = 52
WORDMARK_TRACKING = -18
CAPTION_PEN = 40
CAPTION_TEXT = "by Hollowquay"

# Where the logo (400 x 220) places its parts, and the splash its logo.
LOGO_MARK = (155, 8, 1.875)
LOGO_WORDMARK = (49, 119, 0.72086)
# The caption's line: its baseline, the height of its letters and the width
# it is spaced out to, centred under the wordmark.
LOGO_CAPTION_BASELINE = 199
LOGO_CAPTION_HEIGHT = 13.5
LOGO_CAPTION_WIDTH = 135.74
SPLASH_LOGO = (300, 235, 1.5)


def fmt(x: float) -> str:
    text = f"{x:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def build_field(builder: Path, pen: int, out: Path) -> TTFont:
    """Quilora Field drawn with a pen of radius `pen`."""
    skeletons = out / "skeletons"
    shutil.copytree(SKELETONS, skeletons)
    field = skeletons / "field.txt"
    text = field.read_text(encoding="utf-8")
    text, n = re.subn(r"^pen \d+$", f"pen {pen}", text, count=1, flags=re.M)
    if n != 1:
        sys.exit("render-brand: field.txt has no pen setting")
    field.write_text(text, encoding="utf-8")
    fonts = out / "fonts"
    fonts.mkdir()
    subprocess.run([str(builder), str(skeletons), str(fonts)], check=True, stdout=subprocess.DEVNULL)
    return TTFont(str(fonts / "QuiloraField-Regular.ttf"))


class Lettering:
    """A line of text in one font, as outlines in font units (y up)."""

    def __init__(self, font: TTFont, tracking: int):
        self.font = font
        self.glyphs = font.getGlyphSet()
        self.cmap = font.getBestCmap()
        self.tracking = tracking

    def runs(self, text: str):
        """(glyph name, x) of each visible letter, and the line's advance."""
        x = 0.0
        placed = []
        for ch in text:
            name = self.cmap[ord(ch)]
            if ch != " ":
                placed.append((name, x))
            x += self.glyphs[name].width + self.tracking
        return placed, x - self.tracking

    def bounds(self, text: str):
        from fontTools.pens.boundsPen import BoundsPen

        placed, _ = self.runs(text)
        box = None
        for name, x in placed:
            pen = BoundsPen(self.glyphs)
            self.glyphs[name].draw(TransformPen(pen, (1, 0, 0, 1, x, 0)))
            if pen.bounds is None:
                continue
            b = pen.bounds
            box = b if box is None else (min(box[0], b[0]), min(box[1], b[1]), max(box[2], b[2]), max(box[3], b[3]))
        return box

    def path(self, text: str, scale: float, dx: float, baseline: float) -> str:
        """Path data of `text` scaled to picture units, y down, its origin at
        (dx, baseline)."""
        placed, _ = self.runs(text)
        parts = []
        for name, x in placed:
            pen = SVGPathPen(self.glyphs, ntos=fmt)
            self.glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, dx + x * scale, baseline)))
            parts.append(pen.getCommands())
        return "".join(parts)


def wordmark_paths(word: Lettering):
    """The two words' path data in the wordmark's view box, and its size."""
    first, second = "Quilora", "Sketch"
    box = word.bounds(f"{first} {second}")
    assert box is not None
    width, height = WORDMARK_BOX
    margin = 2.0
    scale = min((width - 2 * margin) / (box[2] - box[0]), (height - 2 * margin) / (box[3] - box[1]))
    dx = (width - (box[2] - box[0]) * scale) / 2 - box[0] * scale
    baseline = (height + (box[3] + box[1]) * scale) / 2
    _, first_advance = word.runs(first + " ")
    return (
        word.path(first, scale, dx, baseline),
        word.path(second, scale, dx + (first_advance + word.tracking) * scale, baseline),
    )


def svg(width: str, height: str, view: str, title: str, body: str) -> str:
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="{view}">\n'
        f"  <title>{title}</title>\n{body}</svg>\n"
    )


def mark_body() -> str:
    """The strokes of web/sketch-mark.svg, as one group."""
    text = (WEB / "sketch-mark.svg").read_text(encoding="utf-8")
    found = re.search(r"<g [^>]*>.*?</g>", text, flags=re.S)
    if not found:
        sys.exit("render-brand: web/sketch-mark.svg holds no group")
    return found.group(0)


def main() -> None:
    builder = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build/native/scripts/build_fonts/build_fonts"
    if not builder.exists():
        sys.exit(f"render-brand: {builder} missing: cmake --build build/native --target build_fonts")
    with tempfile.TemporaryDirectory() as tmp:
        heavy = Lettering(build_field(builder, WORDMARK_PEN, Path(tmp) / "heavy"), WORDMARK_TRACKING)
        light = Lettering(build_field(builder, CAPTION_PEN, Path(tmp) / "light"), 0)
        first, second = wordmark_paths(heavy)

        view = f"0 0 {WORDMARK_BOX[0]:.3f} {WORDMARK_BOX[1]:.3f}"
        for name, colour in (("sketch-wordmark.svg", ON_DARK), ("sketch-wordmark-light.svg", ON_LIGHT)):
            body = f'  <path fill="{colour}" d="{first}"/>\n  <path fill="{LILAC}" d="{second}"/>\n'
            (WEB / name).write_text(svg("1257", "234", view, "Quilora Sketch outlined wordmark", body), encoding="utf-8")

        # The caption under the wordmark, spaced out to its width and
        # centred on the logo.
        box = light.bounds(CAPTION_TEXT)
        assert box is not None
        scale = LOGO_CAPTION_HEIGHT / (box[3] - box[1])
        light.tracking = round((LOGO_CAPTION_WIDTH / scale - (box[2] - box[0])) / (len(CAPTION_TEXT) - 1))
        box = light.bounds(CAPTION_TEXT)
        assert box is not None
        caption_left = (400 - (box[2] - box[0]) * scale) / 2
        caption = light.path(CAPTION_TEXT, scale, -box[0] * scale, 0)
        mx, my, ms = LOGO_MARK
        wx, wy, ws = LOGO_WORDMARK
        logo = (
            f'  <g transform="translate({fmt(mx)} {fmt(my)}) scale({ms})">\n    {mark_body()}\n  </g>\n'
            f'  <g transform="translate({fmt(wx)} {fmt(wy)}) scale({ws})">\n'
            f'    <path fill="{ON_DARK}" d="{first}"/>\n    <path fill="{LILAC}" d="{second}"/>\n  </g>\n'
            f'  <g transform="translate({caption_left:.2f} {LOGO_CAPTION_BASELINE})">\n    <path fill="{CAPTION}" d="{caption}"/>\n  </g>\n'
        )
        (WEB / "sketch-logo.svg").write_text(svg("1200", "660", "0 0 400 220", "Quilora Sketch complete logo", logo), encoding="utf-8")

        sx, sy, ss = SPLASH_LOGO
        indented = "\n".join("  " + line for line in logo.rstrip("\n").split("\n"))
        splash = f'  <rect width="1200" height="800" fill="{SPLASH}"/>\n  <g transform="translate({sx} {sy}) scale({ss})">\n{indented}\n  </g>\n'
        (WEB / "splash.svg").write_text(svg("1200", "800", "0 0 1200 800", "Quilora Sketch", splash), encoding="utf-8")
    for name in ("sketch-wordmark.svg", "sketch-wordmark-light.svg", "sketch-logo.svg", "splash.svg"):
        print(f"render-brand: web/{name}")


if __name__ == "__main__":
    main()
