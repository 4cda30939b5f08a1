// What of the vector-picture check runs without a browser: which pictures
// are read, and their text. (Its verdicts are tested in Chromium, in
// tests/e2e/hostile_pictures.e2e.test.ts.)
import assert from "node:assert/strict";
import { test } from "node:test";

import { isSvgType, mayDecodePicture, svgTextOfDataUrl, svgVerdict } from "./svg_check";

const SVG = '<svg xmlns="http://www.w3.org/2000/svg"><text>ü &amp; ✏️</text></svg>';

test("only SVG is read", () => {
  for (const [type, svg] of [
    ["image/svg+xml", true],
    ["IMAGE/SVG+XML", true],
    ["image/svg+xml; charset=utf-8", true],
    [" image/svg+xml", true],
    ["image/svg", false],
    ["image/png", false],
    ["text/xml", false],
    ["", false],
  ] as const) {
    assert.equal(isSvgType(type), svg, type);
  }
});

test("the text of an SVG data URL, base64 or percent-encoded; none for other data or damaged data", () => {
  assert.equal(svgTextOfDataUrl(`data:image/svg+xml;base64,${Buffer.from(SVG).toString("base64")}`), SVG);
  assert.equal(svgTextOfDataUrl(`data:image/svg+xml;charset=utf-8,${encodeURIComponent(SVG)}`), SVG);
  assert.equal(svgTextOfDataUrl(`data:image/png;base64,${Buffer.from(SVG).toString("base64")}`), null);
  assert.equal(svgTextOfDataUrl("data:image/svg+xml;base64,@@@"), null);
  assert.equal(svgTextOfDataUrl("data:image/svg+xml,%E0%A4%A"), null);
  assert.equal(svgTextOfDataUrl("image/svg+xml,<svg/>"), null);
});

test("other pictures are decoded as they are; an SVG that cannot be read is not", async () => {
  assert.equal(await mayDecodePicture("data:image/png;base64,AAAA"), true);
  assert.equal(await mayDecodePicture(new Blob(["<svg/>"], { type: "image/png" })), true);
  // Without a parser (here) no SVG can be read, so none is drawn.
  assert.equal(await mayDecodePicture(new Blob([SVG], { type: "image/svg+xml" })), false);
  assert.equal(svgVerdict(SVG).ok, false);
  // Entities are checked before anything is parsed.
  assert.match(JSON.stringify(svgVerdict('<!DOCTYPE svg [<!ENTITY a "&b;">]><svg/>')), /built of others/);
});
