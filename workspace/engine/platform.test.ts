// The page platform's grapheme lengths of whole texts: the same clusters as
// the segmenter gives for the text in one piece.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { graphemeLengthsOf } from "./platform";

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
