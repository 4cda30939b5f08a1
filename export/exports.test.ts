// The page's share of the export formats: base64, font embedding, the
// archives and the PDF pictures.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { deflateSync } from "node:zlib";

import { unzipSync, unzlibSync } from "fflate";

import { bytesToBase64, dataUrlToBytes } from "./bytes";
import { embedSvgFonts, fontFaceRule, fontFileName } from "./svg_fonts";
import { framesArchive, presentationPackage, zipArchive, ARCHIVE_BAD_NAME, ARCHIVE_EMPTY } from "./zip_archive";
import { BAD_PICTURE, pngToPdfImage } from "./pdf_images";

function crc32(bytes: Uint8Array): number {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return ~c >>> 0;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// A PNG of `rows` (each row's samples), every row with the given filter.
function png(width: number, colourType: number, rows: number[][], filter = 0): Uint8Array {
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, width);
  v.setUint32(4, rows.length);
  ihdr[8] = 8;
  ihdr[9] = colourType;
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType as 0 | 2 | 4 | 6];
  const raw: number[] = [];
  let previous = new Array(width * channels).fill(0);
  for (const row of rows) {
    raw.push(filter);
    row.forEach((value, x) => {
      const left = x >= channels ? row[x - channels]! : 0;
      const up = previous[x]!;
      raw.push(filter === 0 ? value : filter === 1 ? (value - left) & 255 : (value - up) & 255);
    });
    previous = row;
  }
  const parts = [
    new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", ihdr),
    chunk("IDAT", new Uint8Array(deflateSync(Uint8Array.from(raw)))),
    chunk("IEND", new Uint8Array()),
  ];
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

describe("bytes", () => {
  test("base64 round trips through data URLs", () => {
    for (const text of ["", "f", "fo", "foo", "foob", "\u00ff\u0000binary"]) {
      const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
      const encoded = bytesToBase64(bytes);
      assert.equal(encoded, Buffer.from(bytes).toString("base64"));
      assert.deepEqual(dataUrlToBytes(`data:image/png;base64,${encoded}`), bytes);
    }
    assert.equal(dataUrlToBytes("data:text/plain,abc"), null);
    assert.equal(dataUrlToBytes("data:image/png;base64,ab*c"), null);
  });
});

describe("SVG fonts", () => {
  const svg = { text: '<svg a="1"><rect/><desc/></svg>', fontInsertAt: 18, fontFamilies: ["Quilora Scribble", "Patrick Hand"] };

  test("rules in candidate order, after the paper rectangle", async () => {
    const asked: string[] = [];
    const out = await embedSvgFonts(svg, async (file) => {
      asked.push(file);
      return new Uint8Array([1, 2, 3]);
    });
    assert.deepEqual(asked, ["QuiloraScribble-Regular.ttf", "PatrickHand-Regular.ttf"]);
    assert.equal(
      out,
      '<svg a="1"><rect/><defs><style type="text/css"><![CDATA[' +
        fontFaceRule("Quilora Scribble", new Uint8Array([1, 2, 3])) +
        "\n" +
        fontFaceRule("Patrick Hand", new Uint8Array([1, 2, 3])) +
        "]]></style></defs><desc/></svg>",
    );
    assert.match(fontFaceRule("Quilora Fast", new Uint8Array([1, 2, 3])), /^@font-face\{font-family:'Quilora Fast';src:url\(data:font\/ttf;base64,AQID\) format\('truetype'\);font-weight:400;font-style:normal;\}$/);
    assert.equal(fontFileName("Quilora Field Sketch"), "QuiloraFieldSketch-Regular.ttf");
  });

  test("a missing font fails with its family", async () => {
    await assert.rejects(
      embedSvgFonts(svg, async (file) => (file.startsWith("Patrick") ? null : new Uint8Array([1]))),
      { message: "Could not package font: Patrick Hand" },
    );
    await assert.rejects(
      embedSvgFonts(svg, async () => {
        throw new Error("offline");
      }),
      { message: "Could not package font: Quilora Scribble" },
    );
    assert.equal(await embedSvgFonts({ ...svg, fontFamilies: [] }, async () => null), svg.text);
  });
});

describe("archives", () => {
  const mtime = new Date(Date.UTC(2025, 0, 1));

  test("one entry per frame, in order, each unpacking to its bytes", () => {
    const frames = [
      { entryName: "Q3 plan-Intro.png", png: new Uint8Array([1, 2, 3]) },
      { entryName: "Q3 plan-Intro (2).png", png: new Uint8Array([4, 5]) },
    ];
    const zip = framesArchive(frames, mtime);
    const files = unzipSync(zip);
    assert.deepEqual(Object.keys(files), ["Q3 plan-Intro.png", "Q3 plan-Intro (2).png"]);
    assert.deepEqual(files["Q3 plan-Intro (2).png"], new Uint8Array([4, 5]));
  });

  test("names that climb out, repeat or are empty are refused", () => {
    for (const name of ["../x.png", "/x.png", "a/../../x", "a\\b.png", "", "a//b"]) {
      assert.throws(() => zipArchive([{ name, data: new Uint8Array() }], 6, mtime), { message: ARCHIVE_BAD_NAME }, name);
    }
    assert.throws(
      () => zipArchive([{ name: "a.png", data: new Uint8Array() }, { name: "A.PNG", data: new Uint8Array() }], 6, mtime),
      { message: ARCHIVE_BAD_NAME },
    );
    assert.throws(() => zipArchive([], 6, mtime), { message: ARCHIVE_EMPTY });
  });

  test("the presentation package is stored, content types first", () => {
    const zip = presentationPackage(
      [
        { path: "[Content_Types].xml", text: "<Types/>" },
        { path: "ppt/presentation.xml", text: "<p/>" },
      ],
      [new Uint8Array([9, 9, 9])],
      (i) => `ppt/media/image${i + 1}.png`,
      mtime,
    );
    const files = unzipSync(zip);
    assert.deepEqual(Object.keys(files), ["[Content_Types].xml", "ppt/presentation.xml", "ppt/media/image1.png"]);
    // Stored: the local header's method field is 0.
    assert.equal(zip[8], 0);
    assert.equal(new TextDecoder().decode(files["[Content_Types].xml"]), "<Types/>");
  });
});

describe("PDF pictures", () => {
  test("RGBA samples split into colour and alpha, every filter undone", () => {
    const rows = [
      [255, 0, 0, 255, 0, 0, 255, 128],
      [10, 20, 30, 0, 40, 50, 60, 255],
    ];
    for (const filter of [0, 1, 2]) {
      const image = pngToPdfImage(png(2, 6, rows, filter));
      assert.equal(image.width, 2);
      assert.equal(image.height, 2);
      assert.equal(image.components, 3);
      assert.deepEqual(unzlibSync(image.colour), Uint8Array.from([255, 0, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60]));
      assert.deepEqual(unzlibSync(image.alpha!), Uint8Array.from([255, 128, 0, 255]));
    }
  });

  test("an opaque picture has no alpha; grey stays grey", () => {
    assert.equal(pngToPdfImage(png(1, 6, [[1, 2, 3, 255]])).alpha, null);
    const grey = pngToPdfImage(png(2, 0, [[7, 9]]));
    assert.equal(grey.components, 1);
    assert.deepEqual(unzlibSync(grey.colour), Uint8Array.from([7, 9]));
  });

  test("what is no readable PNG is refused", () => {
    assert.throws(() => pngToPdfImage(new Uint8Array([1, 2, 3])), { message: BAD_PICTURE });
    const truncated = png(2, 6, [[1, 2, 3, 4, 5, 6, 7, 8]]).subarray(0, 40);
    assert.throws(() => pngToPdfImage(truncated), { message: BAD_PICTURE });
  });
});
