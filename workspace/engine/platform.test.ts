// The page platform's grapheme lengths of whole texts: the same clusters as
// the segmenter gives for the text in one piece; the pictures' lists the
// engine hands it in parts, made whole.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { PagePlatform, graphemeLengthsOf } from "./platform";

const segmenter = new Intl.Segmenter("und", { granularity: "grapheme" });

function byWindows(text: string): number[] {
  const out = new Uint32Array(text.length);
  return Array.from(out.subarray(0, graphemeLengthsOf(text, out, segmenter)));
}

function inOnePiece(text: string): number[] {
  return Array.from(segmenter.segment(text), (s) => s.segment.length);
}

describe("grapheme lengths of whole texts", () => {
  const cases: [string, string][] = [
    ["nothing", ""],
    ["ASCII", "Hello, world!"],
    ["line breaks", "a\r\nb\nc\r\rd\r"],
    ["a combining mark after ASCII", "cafe\u0301 au lait"],
    ["emoji with skin tones and joiners", "hi 👍🏽 👨‍👩‍👧‍👦 ok"],
    ["a long run of flags", "x" + "🇩🇪🇫🇷🇮🇹🇯🇵".repeat(200) + "🇺y"],
    ["a long run of ideographs", "漢字かな交じり文".repeat(400)],
    ["one cluster longer than a window", "a" + "\u0301".repeat(1200) + "b"],
    ["Hangul syllables and jamo", "한국어 \u1100\u1161\u11A8".repeat(100)],
    ["a lone surrogate", "a\uD800b\uDC00c"],
  ];
  for (const [what, text] of cases) {
    test(what, () => {
      assert.deepEqual(byWindows(text), inOnePiece(text));
    });
  }

  test("random texts of every kind of piece", () => {
    const pieces = [
      "a", " ", "\t", "\r", "\n", "é", "e\u0301", "\u0301", "🇩", "🇪", "👍", "🏽", "\u200D", "\u200C", "漢", "\uFF9E",
      "\u1100", "\u1161", "\u11A8", "\uAC00", "\u0915", "\u094D", "\u0E01", "\u0E33", "\u0EB3", "\u0D4E", "\u0600",
      "\uFE0F", "\u00AD", "\u0903", "ß", "x",
    ];
    let seed = 12345;
    const next = () => ((seed = (seed * 1103515245 + 12345) % 2147483648), seed);
    for (let round = 0; round < 60; round++) {
      let text = "";
      const length = next() % 1500;
      for (let k = 0; k < length; k++) text += pieces[next() % pieces.length];
      assert.deepEqual(byWindows(text), inOnePiece(text), `round ${round}`);
    }
  });

  test("stops at the room it is given", () => {
    const out = new Uint32Array(3);
    assert.equal(graphemeLengthsOf("abcdef", out, segmenter), 3);
    assert.deepEqual(Array.from(out), [1, 1, 1]);
  });
});

describe("a picture's list handed over in parts", () => {
  // The ops the engine hands over are views it reuses: each call's array
  // is overwritten afterwards, as the engine's memory would be.
  function handOver(platform: PagePlatform, parts: number[][], rest: number[], partsId: number) {
    const view = new Float64Array(64);
    for (const part of parts) {
      view.set(part);
      platform.rasterizePart(view.subarray(0, part.length), partsId);
      view.fill(-1);
    }
    view.set(rest);
    return platform.captureRaster(() => void platform.rasterizePng(view.subarray(0, rest.length), ["#000"], 10, 20, partsId));
  }

  const cases: [string, number[][], number[]][] = [
    ["no parts", [], [1, 2, 3]],
    ["one part", [[1, 2]], [3]],
    ["several parts and an empty rest", [[1, 2], [3], [4, 5, 6]], []],
  ];
  for (const [what, parts, rest] of cases) {
    test(what, () => {
      const platform = new PagePlatform(() => undefined);
      const job = handOver(platform, parts, rest, parts.length ? 7 : 0);
      // Kept in the parts they came in, never joined.
      assert.deepEqual(job!.parts.map((part) => Array.from(part)), [...parts, rest]);
      assert.deepEqual([job!.width, job!.height, job!.strings], [10, 20, ["#000"]]);
    });
  }

  test("the parts of two lists are kept apart, those dropped and those used are let go", () => {
    const platform = new PagePlatform(() => undefined);
    platform.rasterizePart(new Float64Array([9, 9]), 2);
    platform.dropRasterParts(2);
    platform.rasterizePart(new Float64Array([8]), 3);
    assert.deepEqual(handOver(platform, [[1]], [2], 4)!.parts.flatMap((part) => Array.from(part)), [1, 2]);
    assert.deepEqual(handOver(platform, [], [5], 3)!.parts.flatMap((part) => Array.from(part)), [8, 5]);
    // Used once: a later list of the same number starts afresh.
    assert.deepEqual(handOver(platform, [], [6], 3)!.parts.flatMap((part) => Array.from(part)), [6]);
    assert.deepEqual(handOver(platform, [], [7], 2)!.parts.flatMap((part) => Array.from(part)), [7]);
  });
});
