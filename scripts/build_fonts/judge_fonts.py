"""Judges the nine handwriting fonts as the programs that read them do.

    /usr/bin/python3 judge_fonts.py BUILDER SKELETONS WORKDIR [PATRICK_HAND_TTF]

Builds the fonts twice with BUILDER into WORKDIR and checks them with
fontTools (tables, metrics, names, glyph order, character map, outlines,
checksums), ots-sanitize (the sanitiser browsers run on web fonts), FreeType
(ftlint: every glyph loads and renders) and HarfBuzz (hb-shape). The
fallback font, when given, is checked to be the published file unchanged.
"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import unicodedata
import unittest
from collections import Counter

from fontTools.ttLib import TTFont

BUILDER, SKELETONS, WORKDIR = sys.argv[1:4]
PATRICK_HAND = sys.argv[4] if len(sys.argv) > 4 else None
FIRST = os.path.join(WORKDIR, "first")
SECOND = os.path.join(WORKDIR, "second")

PATRICK_HAND_SHA256 = "496937dafcb18bf2c2f624ed02c8f7f4d47bd1e4e6e5646c42b6cfd873c6b13c"

FAMILIES = {
    "Quilora Field": {"version": "Version 1.100", "id": "1.1", "revision": 1.1, "average": 533, "widest": 801, "capitals": 611, "contours": 5},
    "Quilora Scribble": {"version": "Version 1.100", "id": "1.1", "revision": 1.1, "average": 533, "widest": 801, "capitals": 611, "contours": 5},
    "Quilora Fast": {"version": "Version 1.200", "id": "1.2", "revision": 1.2, "average": 379, "widest": 763, "capitals": 428, "contours": 4},
}
CUTS = ["", " Sketch", " Rough"]
TABLES = {"OS/2", "cmap", "glyf", "head", "hhea", "hmtx", "loca", "maxp", "name", "post"}
NAME_IDS = [0, 1, 2, 3, 4, 5, 6, 9, 13]

RANGES = [
    (0x20, 0x7E), (0xA0, 0xA0), (0xC0, 0xC5), (0xC7, 0xCF), (0xD1, 0xD7), (0xD9, 0xDD), (0xE0, 0xE5), (0xE7, 0xEF),
    (0xF1, 0xF6), (0xF9, 0xFD), (0xFF, 0x10F), (0x112, 0x125), (0x128, 0x130), (0x134, 0x137), (0x139, 0x13E),
    (0x143, 0x148), (0x14C, 0x151), (0x154, 0x165), (0x168, 0x17E), (0x2013, 0x2014), (0x2018, 0x2019),
    (0x201C, 0x201D), (0x2022, 0x2022), (0x2026, 0x2026),
]
CODES = sorted(c for a, b in RANGES for c in range(a, b + 1))
MARKS = [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2022, 0x00D7]
ACCENTED = [c for c in CODES if 0xC0 <= c <= 0x17F and c != 0xD7]


def glyph_name(code):
    return "space" if code == 0x20 else "uni%04X" % code


def expected_order():
    ascii_rest = [c for c in range(0x21, 0x7F) if not chr(c).isalnum()]
    codes = [0x20] + list(range(0x41, 0x5B)) + list(range(0x61, 0x7B)) + list(range(0x30, 0x3A)) + ascii_rest + MARKS + ACCENTED
    return [".notdef"] + [glyph_name(c) for c in codes]


def file_name(family):
    return family.replace(" ", "") + "-Regular.ttf"


def all_fonts():
    for family, info in FAMILIES.items():
        for cut in CUTS:
            yield family, cut, info


def build(folder):
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([BUILDER, SKELETONS, folder], check=True)


def base_letter(code):
    decomposition = unicodedata.decomposition(chr(code)).split()
    return chr(int(decomposition[0], 16)) if decomposition and not decomposition[0].startswith("<") else chr(code)


def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def per_font(test):
    """Runs `test` once for each of the nine fonts, each as a subtest."""

    def run(self):
        for family, cut, info in all_fonts():
            with self.subTest(font=family + cut):
                test(self, family + cut, family, cut, info, self.fonts[family + cut])

    run.__name__ = test.__name__
    return run


class Fonts(unittest.TestCase):
    fonts = {}
    data = {}

    @classmethod
    def setUpClass(cls):
        build(FIRST)
        build(SECOND)
        for family, cut, _ in all_fonts():
            path = os.path.join(FIRST, file_name(family + cut))
            with open(path, "rb") as f:
                cls.data[family + cut] = f.read()
            cls.fonts[family + cut] = TTFont(path)


    def test_builds_are_identical_byte_for_byte(self):
        self.assertEqual(sorted(os.listdir(FIRST)), sorted(file_name(f + c) for f, c, _ in all_fonts()))
        for name in os.listdir(FIRST):
            with open(os.path.join(FIRST, name), "rb") as a, open(os.path.join(SECOND, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    @per_font
    def test_exactly_the_ten_tables(self, name, family, cut, info, font):
        self.assertEqual(set(font.reader.keys()), TABLES)

    @per_font
    def test_checksums(self, name, family, cut, info, font):
        data = self.data[name]
        for tag, entry in font.reader.tables.items():
            table = data[entry.offset : entry.offset + entry.length]
            if tag == "head":
                table = table[:8] + b"\0\0\0\0" + table[12:]
            self.assertEqual(entry.checkSum, table_checksum(table), tag)
            self.assertEqual(entry.offset % 4, 0, tag)
        self.assertEqual(table_checksum(data), 0xB1B0AFBA, "whole-file checksum with the adjustment")

    @per_font
    def test_head_and_maxp(self, name, family, cut, info, font):
        head, maxp = font["head"], font["maxp"]
        self.assertEqual((head.unitsPerEm, head.indexToLocFormat, head.macStyle, head.magicNumber), (1000, 0, 0, 0x5F0F3CF5))
        self.assertAlmostEqual(head.fontRevision, info["revision"], places=3)
        glyf = font["glyf"]
        boxes = [glyf[g] for g in font.getGlyphOrder() if glyf[g].numberOfContours > 0]
        self.assertEqual(
            (head.xMin, head.yMin, head.xMax, head.yMax),
            (min(g.xMin for g in boxes), min(g.yMin for g in boxes), max(g.xMax for g in boxes), max(g.yMax for g in boxes)),
        )
        self.assertEqual((maxp.tableVersion, maxp.numGlyphs), (0x00010000, 266))
        self.assertEqual(maxp.maxContours, max(g.numberOfContours for g in boxes))
        self.assertEqual(maxp.maxPoints, max(len(g.coordinates) for g in boxes))
        hinting = (maxp.maxStorage, maxp.maxFunctionDefs, maxp.maxInstructionDefs, maxp.maxStackElements, maxp.maxSizeOfInstructions)
        self.assertEqual(hinting, (0, 0, 0, 0, 0))
        self.assertEqual((maxp.maxCompositePoints, maxp.maxCompositeContours, maxp.maxComponentElements, maxp.maxComponentDepth), (0, 0, 0, 0))

    @per_font
    def test_vertical_metrics_and_os2(self, name, family, cut, info, font):
        hhea, os2, post = font["hhea"], font["OS/2"], font["post"]
        self.assertEqual((hhea.ascent, hhea.descent, hhea.lineGap, hhea.numberOfHMetrics), (1000, -330, 0, 266))
        self.assertEqual((hhea.caretSlopeRise, hhea.caretSlopeRun), (1, 0))
        self.assertEqual(os2.version, 3)
        self.assertEqual((os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap), (1000, -330, 0))
        self.assertEqual((os2.usWinAscent, os2.usWinDescent), (1100, 400))
        self.assertEqual((os2.sxHeight, os2.sCapHeight), (458, 704))
        self.assertEqual((os2.usWeightClass, os2.usWidthClass, os2.fsType, os2.fsSelection), (400, 5, 0, 0))
        self.assertEqual(os2.achVendID, "????")
        self.assertEqual(bytes(os2.panose.__dict__[k] for k in os2.panose.__dict__), bytes(10))
        self.assertEqual(os2.ulUnicodeRange1, 1 << 0 | 1 << 1 | 1 << 2 | 1 << 31)
        self.assertEqual((os2.ulUnicodeRange2, os2.ulUnicodeRange3, os2.ulUnicodeRange4), (0, 0, 0))
        self.assertEqual((os2.ulCodePageRange1, os2.ulCodePageRange2), (0, 0))
        self.assertEqual((os2.usFirstCharIndex, os2.usLastCharIndex, os2.usDefaultChar, os2.usBreakChar), (0x20, 0x2026, 0, 32))
        self.assertEqual(os2.xAvgCharWidth, info["average"])
        widths = [w for w, _ in font["hmtx"].metrics.values() if w > 0]
        self.assertEqual(os2.xAvgCharWidth, int(sum(widths) / len(widths) + 0.5), "the average over all glyphs with an advance")
        self.assertEqual((post.formatType, post.italicAngle, post.underlinePosition, post.underlineThickness, post.isFixedPitch), (2.0, 0, 0, 0, 0))

    @per_font
    def test_glyph_names_and_order(self, name, family, cut, info, font):
        self.assertEqual(font.getGlyphOrder(), expected_order())
        post = font.reader["post"]
        count = struct.unpack(">H", post[32:34])[0]
        indices = struct.unpack(">%dH" % count, post[34 : 34 + 2 * count])
        self.assertEqual(indices[:2], (0, 3), "the standard names of .notdef and space")
        self.assertEqual(list(indices[2:]), list(range(258, 258 + 264)), "every other glyph named in the table")

    @per_font
    def test_character_map_on_both_platforms(self, name, family, cut, info, font):
        want = {c: glyph_name(0x20 if c == 0xA0 else c) for c in CODES}
        self.assertEqual(len(CODES), 266)
        subtables = [(t.platformID, t.platEncID, t.format) for t in font["cmap"].tables]
        self.assertEqual(subtables, [(0, 3, 4), (3, 1, 4)])
        for t in font["cmap"].tables:
            self.assertEqual(t.cmap, want)
        # Both records name one subtable.
        data = font.reader["cmap"]
        self.assertEqual(struct.unpack(">HHHHIHHI", data[:20])[4], struct.unpack(">HHHHIHHI", data[:20])[7])

    @per_font
    def test_outlines(self, name, family, cut, info, font):
        glyf = font["glyf"]
        for name in font.getGlyphOrder():
            g = glyf[name]
            self.assertFalse(g.isComposite(), name)
            if name == "space":
                self.assertEqual(g.numberOfContours, 0)
                continue
            self.assertGreater(g.numberOfContours, 0, name)
            self.assertLessEqual(g.numberOfContours, info["contours"], name)
            self.assertTrue(all(flag & 1 for flag in g.flags), name + ": every point lies on the curve")
            self.assertEqual(len(g.program.getBytecode()), 0, name + ": no instructions")

    @per_font
    def test_advance_widths(self, name, family, cut, info, font):
        shared = {".notdef": 520, "space": 290, "uni002E": 157, "uni003A": 157, "uni002C": 231, "uni002D": 444, "uni0030": 550,
                  "uni0035": 550, "uni0038": 550, "uni002F": 565, "uni005C": 565, "uni003C": 497, "uni003E": 497,
                  "uni0025": 619, "uni2026": 461, "uni0040": 763, "uni2014": 763}
        hmtx, glyf = font["hmtx"], font["glyf"]
        self.assertEqual(len(hmtx.metrics), 266)
        for name in font.getGlyphOrder():
            width, lsb = hmtx[name]
            self.assertEqual(lsb, glyf[name].xMin if glyf[name].numberOfContours else 0, name)
        for name, width in shared.items():
            self.assertEqual(hmtx[name][0], width, name)
        self.assertEqual(font["hhea"].advanceWidthMax, info["widest"])
        capitals = Counter(hmtx[glyph_name(c)][0] for c in range(0x41, 0x5B))
        self.assertEqual(capitals.most_common(1)[0][0], info["capitals"])
        if family != "Quilora Fast":
            self.assertEqual(hmtx["uni006D"][0], 801)
        # The horizontal header's extremes.
        drawn = [n for n in font.getGlyphOrder() if glyf[n].numberOfContours]
        hhea = font["hhea"]
        self.assertEqual(hhea.minLeftSideBearing, min(hmtx[n][1] for n in drawn))
        self.assertEqual(hhea.minRightSideBearing, min(hmtx[n][0] - glyf[n].xMax for n in drawn))
        self.assertEqual(hhea.xMaxExtent, max(glyf[n].xMax for n in drawn))
        # Accented letters take their base letter's advance.
        for code in ACCENTED:
            self.assertEqual(hmtx[glyph_name(code)][0], hmtx[glyph_name(ord(base_letter(code)))][0], chr(code))

    def test_scribble_has_fields_advances_but_a_r_t(self):
        field, scribble = self.fonts["Quilora Field"]["hmtx"], self.fonts["Quilora Scribble"]["hmtx"]
        special = {"a": (558, 573), "r": (459, 429), "t": (482, 497)}
        for name in expected_order():
            code = None if not name.startswith("uni") else int(name[3:], 16)
            base = base_letter(code) if code is not None else None
            if base in special:
                self.assertEqual((field[name][0], scribble[name][0]), special[base], name)
            else:
                self.assertEqual(field[name][0], scribble[name][0], name)

    def test_cuts_share_everything_but_the_outlines(self):
        for family in FAMILIES:
            clean = self.fonts[family]
            for cut in CUTS[1:]:
                other = self.fonts[family + cut]
                with self.subTest(font=family + cut):
                    self.assertEqual(other.getGlyphOrder(), clean.getGlyphOrder())
                    self.assertEqual(other.getBestCmap(), clean.getBestCmap())
                    self.assertEqual([w for w, _ in other["hmtx"].metrics.values()], [w for w, _ in clean["hmtx"].metrics.values()])
                    self.assertEqual([w for w, _ in sorted(other["hmtx"].metrics.items())], [w for w, _ in sorted(clean["hmtx"].metrics.items())])
                    for table, fields in (("hhea", ["ascent", "descent", "lineGap"]), ("OS/2", ["sTypoAscender", "sTypoDescender", "usWinAscent", "usWinDescent", "sxHeight", "sCapHeight", "xAvgCharWidth"])):
                        for field in fields:
                            self.assertEqual(getattr(other[table], field), getattr(clean[table], field), field)
                    self.assertEqual(other["hhea"].advanceWidthMax, clean["hhea"].advanceWidthMax)

    def test_sketch_wobbles_less_than_rough(self):
        def mean_move(family, cut):
            a, b = self.fonts[family]["glyf"], self.fonts[family + cut]["glyf"]
            total = points = 0
            for name in self.fonts[family].getGlyphOrder():
                ga, gb = a[name], b[name]
                if ga.numberOfContours == 0 or ga.numberOfContours != gb.numberOfContours:
                    continue
                ca, cb = ga.getCoordinates(a)[0], gb.getCoordinates(b)[0]
                if len(ca) != len(cb):
                    continue
                # The same contours point by point (a contour may start elsewhere).
                pa, pb = list(ca), list(cb)
                ends_a, ends_b = ga.endPtsOfContours, gb.endPtsOfContours
                start = 0
                for end_a, end_b in zip(ends_a, ends_b):
                    if end_a != end_b:
                        break
                    ra, rb = pa[start : end_a + 1], pb[start : end_b + 1]
                    best = min(sum(abs(x - u) + abs(y - v) for (x, y), (u, v) in zip(ra, rb[s:] + rb[:s])) for s in range(len(rb)))
                    total += best
                    points += len(ra)
                    start = end_a + 1
            return total / points

        for family in FAMILIES:
            sketch, rough = mean_move(family, " Sketch"), mean_move(family, " Rough")
            with self.subTest(family=family):
                self.assertTrue(4 <= sketch <= 8, "Sketch moves points by %.1f units" % sketch)
                self.assertTrue(10 <= rough <= 18, "Rough moves points by %.1f units" % rough)

    @per_font
    def test_names_on_both_platforms(self, name, family, cut, info, font):
        want = {
            1: name, 2: "Regular", 3: "%s-%s" % (name, info["id"]), 4: name, 5: info["version"],
            6: name.replace(" ", ""), 9: "Hollowquay",
        }
        names = font["name"].names
        for platform in ((1, 0, 0), (3, 1, 1033)):
            records = {n.nameID: n.toUnicode() for n in names if (n.platformID, n.platEncID, n.langID) == platform}
            self.assertEqual(sorted(records), NAME_IDS, platform)
            for key, value in want.items():
                self.assertEqual(records[key], value, (platform, key))
            self.assertIn("Hollowquay", records[0])
            self.assertTrue(records[13], "a licence description")
        self.assertEqual(len(names), 2 * len(NAME_IDS))
        mac = {n.nameID: n.toUnicode() for n in names if n.platformID == 1}
        win = {n.nameID: n.toUnicode() for n in names if n.platformID == 3}
        self.assertEqual(mac, win)

    @per_font
    def test_ots_sanitize_passes_every_file_without_a_word(self, name, family, cut, info, font):
        path = os.path.join(FIRST, file_name(name))
        result = subprocess.run(["ots-sanitize", path, os.devnull], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stderr.strip(), "")
        self.assertIn("sanitized successfully", result.stdout)
        self.assertNotIn("WARNING", result.stdout.upper())

    def test_freetype_loads_and_renders_every_glyph(self):
        paths = [os.path.join(FIRST, file_name(f + c)) for f, c, _ in all_fonts()]
        for size in ("13", "20", "43", "120"):
            with self.subTest(size=size):
                result = subprocess.run(["ftlint", size] + paths, capture_output=True, text=True)
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode, 0, output[-2000:])
                self.assertNotIn("rror", output)
                self.assertEqual(output.count("OK."), len(paths), output[-2000:])
                # Every glyph but the space draws something at this size.
                for line in output.splitlines():
                    fields = line.split()
                    if len(fields) == 5 and fields[0].isdigit() and fields[0] != "1":
                        self.assertNotEqual(fields[1], "0x0", line)

    @per_font
    def test_harfbuzz_shapes_accented_text_to_own_glyphs(self, name, family, cut, info, font):
        sample = "Crème brûlée, ça va? Łódź: Šťastný Žluťoučký kůň — “Ærø” ĀăĄćĉċčďĕėęěĝğġģĥĩīĭįİĵķĺļľńņňōŏőŕŗřśŝşšţťũūŭůűųŵŷźżž"
        path = os.path.join(FIRST, file_name(name))
        result = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", path, sample], capture_output=True, text=True, check=True)
        got = result.stdout.strip().strip("[]").split("|")
        want = []
        for ch in sample:
            code = ord(ch)
            want.append(glyph_name(code) if code in CODES else ".notdef")
        self.assertEqual(got, want)
        # The characters outside the set are exactly those the fallback draws.
        missing = [ch for ch in sample if ord(ch) not in CODES]
        self.assertEqual(missing, ["Ł", "Æ", "ø"])


class SkeletonSources(unittest.TestCase):
    def test_accented_letters_are_the_canonical_decompositions(self):
        names = {"0300": "grave", "0301": "acute", "0302": "circumflex", "0303": "tilde", "0304": "macron", "0306": "breve",
                 "0307": "dot", "0308": "diaeresis", "030A": "ring", "030B": "doubleacute", "030C": "caron", "0327": "cedilla",
                 "0328": "ogonek"}
        want = []
        for code in range(0xC0, 0x180):
            d = unicodedata.decomposition(chr(code)).split()
            if d and not d[0].startswith("<"):
                want.append(("U+%04X" % code, chr(int(d[0], 16)), names[d[1]]))
        with open(os.path.join(SKELETONS, "accented.txt"), encoding="utf-8") as f:
            got = [tuple(line.split()) for line in f if line.startswith("U+")]
        self.assertEqual(got, want)
        self.assertEqual([int(c[2:], 16) for c, _, _ in got], ACCENTED)


@unittest.skipUnless(PATRICK_HAND and os.path.exists(PATRICK_HAND), "the fallback font's package is not installed")
class Fallback(unittest.TestCase):
    def test_patrick_hand_is_the_published_file(self):
        with open(PATRICK_HAND, "rb") as f:
            self.assertEqual(hashlib.sha256(f.read()).hexdigest(), PATRICK_HAND_SHA256)
        font = TTFont(PATRICK_HAND)
        self.assertTrue(font["name"].getDebugName(5).startswith("Version 1.003"))
        self.assertEqual(font["name"].getDebugName(1), "Patrick Hand")
        self.assertEqual(font["name"].getDebugName(6), "PatrickHand-Regular")
        cmap = font.getBestCmap()
        self.assertEqual(len(cmap), 515)
        self.assertTrue(set(CODES) <= set(cmap), "it draws every character of the own families")
        self.assertEqual((font["hhea"].ascent, font["hhea"].descent), (1042, -312))
        self.assertEqual((font["OS/2"].sxHeight, font["OS/2"].sCapHeight), (467, 661))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
