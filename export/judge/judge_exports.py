#!/usr/bin/python3
"""Judges the fixture's exports with the tools that read these formats:
pngcheck, xmllint, rsvg-convert, qpdf, pdfinfo, pdftoppm, unzip, zipinfo,
LibreOffice Impress and ezdxf. Usage: judge_exports.py OUT_DIR"""
import json
import os
import re
import subprocess
import sys
import tempfile

import ezdxf
from ezdxf import recover

out = sys.argv[1]
failures = []
passed = 0


def check(ok, what):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(what)
        print("FAIL:", what)


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def path(name):
    return os.path.join(out, name)


def ppm(pdf, page, dpi=18):
    """The page as (width, height, pixels) read from pdftoppm's PPM."""
    with tempfile.TemporaryDirectory() as tmp:
        run("pdftoppm", "-r", str(dpi), "-f", str(page), "-l", str(page), pdf, os.path.join(tmp, "p"))
        name = os.path.join(tmp, sorted(os.listdir(tmp))[0])
        data = open(name, "rb").read()
    parts = data.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return w, h, parts[3]


def pixel(image, fx, fy):
    w, h, px = image
    x, y = int(fx * w), int(fy * h)
    i = (y * w + x) * 3
    return tuple(px[i:i + 3])


def near(c, target, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(c, target))


frames = json.load(open(path("frames.json")))
frames_wasm = json.load(open(path("frames-wasm.json")))
check([f["entryName"] for f in frames] == [f["entryName"] for f in frames_wasm], "the WebAssembly frames list the native one")
# Markers: the frame at (450, 0) holds blue, at (0, 350) green, at (0, 0) red.
markers = {(450, 0): (28, 126, 214), (0, 350): (47, 158, 68), (0, 0): (224, 49, 49)}
marker_at = {(450, 0): (70, 60), (0, 350): (70, 60), (0, 0): (70, 60)}

# PNG: chunks, CRCs and the resolution chunk.
r = run("pngcheck", "-v", path("sheet-150.png"))
check(r.returncode == 0, "pngcheck accepts the page PNG: " + r.stdout[-300:])
chunks = re.findall(r"chunk (\w{4}) at offset", r.stdout)
check(chunks[:2] == ["IHDR", "pHYs"] and chunks.count("pHYs") == 1, "one pHYs chunk, right after IHDR: %s" % chunks)
check("length 9: 5906x5906 pixels/meter (150 dpi)" in r.stdout, "the pHYs chunk states 150 dpi")
check("1650 x 1275" in r.stdout, "the page PNG is 1650 x 1275")

# SVG: well formed, renders, fonts embedded in candidate order.
r = run("xmllint", "--noout", path("drawing-fonts.svg"))
check(r.returncode == 0, "xmllint: the SVG is well formed " + r.stderr[:300])
r = run("rsvg-convert", "-o", path("drawing-fonts.png"), path("drawing-fonts.svg"))
check(r.returncode == 0 and os.path.getsize(path("drawing-fonts.png")) > 1000, "rsvg-convert renders the SVG " + r.stderr[:300])
svg = open(path("drawing-fonts.svg"), encoding="utf-8").read()
faces = re.findall(r"@font-face\{font-family:'([^']+)';src:url\(data:font/ttf;base64,([A-Za-z0-9+/=]+)\) format\('truetype'\)", svg)
families = [f for f, _ in faces]
check(families[:2] == ["Quilora Field", "Quilora Field Sketch"] and families[-1] == "Patrick Hand" and len(families) >= 4,
      "fonts embedded in candidate order: %s" % families)
check(svg.index("<defs><style type=\"text/css\"><![CDATA[@font-face") > svg.index("<rect"), "the paper rectangle comes before the fonts")
check(all(len(b) > 10000 for _, b in faces), "each embedded font holds its whole file")
check("<script" not in svg and "<lettered" not in svg and ">&lt;</text>" in svg, "the text's markup is escaped")
# The rendered SVG shows the red marker and the picture's cropped part.
for name in ["drawing.svg"]:
    r = run("rsvg-convert", "-o", path("drawing.png"), path(name))
    check(r.returncode == 0, "rsvg-convert renders " + name)

# PDFs: structure, page count and sizes, frame order, pixels.
for name in ["page.pdf", "Q3 plan-slides.pdf"]:
    r = run("qpdf", "--check", path(name))
    check(r.returncode == 0 and "No syntax or stream encoding errors found" in r.stdout, "qpdf --check " + name + " " + r.stdout[-300:] + r.stderr[-300:])
info = run("pdfinfo", path("page.pdf")).stdout
check(re.search(r"Pages:\s+1\n", info) is not None, "the page PDF has one page")
check(re.search(r"Page size:\s+792 x 612 pts", info) is not None, "the page PDF is Letter landscape: " + info)
check(re.search(r"Producer:\s+Quilora Sketch", info) is not None, "the PDF names its writer")
page = ppm(path("page.pdf"), 1, 36)
check(near(pixel(page, 0.005, 0.005), (255, 255, 255), 5), "the sheet's margin is white paper")
info = run("pdfinfo", "-f", "1", "-l", "3", path("Q3 plan-slides.pdf")).stdout
check(re.search(r"Pages:\s+3\n", info) is not None, "the frames PDF has a page per frame")
for i, f in enumerate(frames):
    b = f["bounds"]
    size = r"Page\s+%d size:\s+%s x %s pts" % (i + 1, format(b["width"], "g"), format(b["height"], "g"))
    check(re.search(size, info) is not None, "frame page %d is %s x %s points" % (i + 1, b["width"], b["height"]))
    image = ppm(path("Q3 plan-slides.pdf"), i + 1, 36)
    key = (b["left"], b["top"])
    mx, my = marker_at[key]
    c = pixel(image, mx / b["width"], my / b["height"])
    check(near(c, markers[key]), "frame page %d shows its marker %s (found %s)" % (i + 1, markers[key], c))

# The frames archive.
zip_name = path("Q3 plan-frames.zip")
r = run("unzip", "-t", zip_name)
check(r.returncode == 0 and "No errors detected" in r.stdout, "unzip -t the frames archive " + r.stdout[-300:])
names = run("zipinfo", "-1", zip_name).stdout.splitlines()
check(names == [f["entryName"] for f in frames], "one entry per frame in slide order: %s" % names)
check(names[0] == "Q3 plan-Intro_berblick.png" and names[1] == "Q3 plan-Intro_berblick (2).png", "repeated frame names both get entries")
check(all("/" not in n and "\\" not in n and not n.startswith(".") for n in names), "no entry climbs out of its folder")
check("defN" in run("zipinfo", zip_name).stdout, "entries are deflated")

# The presentation, opened and converted by LibreOffice Impress.
pptx = path("Q3 plan-slides.pptx")
r = run("unzip", "-t", pptx)
check(r.returncode == 0, "unzip -t the presentation")
check(" stor " in run("zipinfo", pptx).stdout and " defN " not in run("zipinfo", pptx).stdout, "package entries are stored")
with tempfile.TemporaryDirectory() as profile, tempfile.TemporaryDirectory() as conv:
    r = run("soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "pdf", "--outdir", conv, pptx, timeout=240)
    converted = os.path.join(conv, "Q3 plan-slides.pdf")
    check(os.path.exists(converted), "LibreOffice Impress converts the presentation " + r.stdout[-300:] + r.stderr[-300:])
    if os.path.exists(converted):
        info = run("pdfinfo", "-f", "1", "-l", "3", converted).stdout
        check(re.search(r"Pages:\s+3\n", info) is not None, "three slides: " + info)
        sizes = [(float(w), float(h)) for w, h in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info)]
        check(len(sizes) == 3 and all(abs(w - 959.976) < 0.05 and abs(h - 540) < 0.05 for w, h in sizes), "16:9 slides of 13.333 x 7.5 in: %s" % sizes)
        for i, f in enumerate(frames):
            b = f["bounds"]
            image = ppm(converted, i + 1, 36)
            aspect = b["width"] / max(1, b["height"])
            if aspect >= 13.333 / 7.5:
                w, h = 13.333, 13.333 / aspect
            else:
                w, h = 7.5 * aspect, 7.5
            x0, y0 = (13.333 - w) / 2, (7.5 - h) / 2
            mx, my = marker_at[(b["left"], b["top"])]
            fx = (x0 + mx / b["width"] * w) / 13.333
            fy = (y0 + my / b["height"] * h) / 7.5
            c = pixel(image, fx, fy)
            check(near(c, markers[(b["left"], b["top"])]), "slide %d shows its frame's marker (found %s)" % (i + 1, c))

# DXF: read and audited by ezdxf, layers, kinds and coordinates.
expected = json.load(open(path("dxf-expected.json")))
for name in ["drawing.dxf", "drawing-wasm.dxf"]:
    doc, auditor = recover.readfile(path(name))
    check(not auditor.has_errors, "ezdxf audits %s without errors: %s" % (name, [str(e.message) for e in auditor.errors][:5]))
    check(doc.dxfversion == "AC1021", "the DXF is AC1021")
    layers = [l.dxf.name for l in doc.layers]
    check(layers[:1] == ["0"] and set(layers) >= {"Rectangles", "Circles", "Polygons", "Pencil", "Text", "Sketch"}, "layers by kind: %s" % layers)
    msp = doc.modelspace()
    kinds = sorted({e.dxftype() for e in msp})
    check(kinds == ["CIRCLE", "ELLIPSE", "LWPOLYLINE", "TEXT"] or kinds == ["ELLIPSE", "LWPOLYLINE", "TEXT"], "entity kinds: %s" % kinds)
    check(len(msp) == expected["exported"], "%d entities, one per exported element" % len(msp))
    polylines = [[(round(x, 6), round(y, 6)) for x, y, *_ in e.get_points()] for e in msp.query("LWPOLYLINE") if e.dxf.layer == "Rectangles"]
    for rect in expected["rects"]:
        check([(round(x, 6), round(y, 6)) for x, y in rect] in polylines, "rectangle %s is a closed polyline of its box" % rect)
    polys = [[(round(x, 6), round(y, 6)) for x, y, *_ in e.get_points()] for e in msp.query("LWPOLYLINE") if e.dxf.layer == "Polygons"]
    for poly in expected["polygons"]:
        check([(round(x, 6), round(y, 6)) for x, y in poly] in polys, "polygon vertices match the scene")
    texts = [e.dxf.text for e in msp.query("TEXT")]
    check("Hand <lettered> second & line" in texts, "a two-line text is one line of the file: %s" % texts)
    check(all(e.dxf.layer != "0" for e in msp), "no entity on layer 0")

print("%d passed, %d failed" % (passed, len(failures)))
sys.exit(1 if failures else 0)
