// The choice tables and the small rules of the property rows.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { opacityFieldValue, sidesFieldText, sidesValue } from "./controls";
import {
  arrowCapChoices,
  edgeKinds,
  fillableKinds,
  letteringChoices,
  lineDash,
  lineStyleChoices,
  lineStyleFromDash,
  normalizeHex,
  paletteColors,
  quickColors,
  rememberedStyleKeys,
  sloppinessChoices,
  strokeWeights,
  textHeights,
  valuesVary,
} from "./tables";

describe("normalizeHex", () => {
  const cases: [string, string | null][] = [
    [" #ABC ", "#aabbcc"],
    ["8B5CF6", "#8b5cf6"],
    ["#00ff7F", "#00ff7f"],
    ["fff", "#ffffff"],
    ["##fff", null],
    ["12345", null],
    ["#1234567", null],
    ["#8b5cf680", null],
    ["red", null],
    ["", null],
    ["#ggg", null],
    ["#fff;background:url(x)", null],
  ];
  for (const [text, want] of cases) test(JSON.stringify(text), () => assert.equal(normalizeHex(text), want));
});

describe("valuesVary", () => {
  const cases: { what: string; values: unknown[]; want: boolean }[] = [
    { what: "no element", values: [], want: false },
    { what: "one element", values: [3], want: false },
    { what: "missing and null", values: [undefined, null], want: false },
    { what: "widths 3 and 6", values: [3, 6], want: true },
    { what: "equal dash arrays", values: [[14, 9], [14, 9]], want: false },
    { what: "a number and its text", values: [3, "3"], want: true },
    { what: "the third differs", values: ["#fff", "#fff", "#000"], want: true },
  ];
  for (const c of cases) {
    test(c.what, () => assert.equal(valuesVary(c.values.map((v) => ({ v })), (e) => e.v), c.want));
  }
});

describe("line styles", () => {
  test("a stored dash reads back as its style", () => {
    const cases: [number[] | null, string][] = [
      [null, "solid"],
      [[], "solid"],
      [[14, 9], "dashed"],
      [[16, 9, 0.16, 9], "dotdash"],
      [[0.16, 9], "dotted"],
    ];
    for (const [dash, want] of cases) assert.equal(lineStyleFromDash(dash), want, JSON.stringify(dash));
  });
  test("each style's preview dash at width 2 reads back as the style", () => {
    assert.deepEqual(
      lineStyleChoices.map((c) => lineDash(c.id, 2)),
      [null, [14, 9], [16, 9, 0.16, 9], [0.16, 9]],
    );
    for (const c of lineStyleChoices) assert.equal(lineStyleFromDash(lineDash(c.id, 2)), c.id);
  });
});

describe("the control tables", () => {
  test("hold their values in screen order", () => {
    assert.deepEqual(strokeWeights, [1, 3, 6, 10]);
    assert.deepEqual(lineStyleChoices.map((c) => c.label), ["Solid", "Dashed", "Dash · dot", "Dotted"]);
    assert.deepEqual(letteringChoices.map((c) => [c.id, c.own]), [["field", true], ["scribble", true], ["hand", false], ["code", false], ["fast", true], ["aptos", false]]);
    assert.deepEqual(textHeights.map((h) => `${h.label}${h.px}`), ["S13", "M23", "L33", "XL43"]);
    assert.deepEqual([...fillableKinds], ["rect", "circle", "triangle", "diamond", "polygon", "ngon", "cloud", "blockarrow", "ribbon", "bucket"]);
    assert.deepEqual([...edgeKinds], ["rect", "triangle", "diamond"]);
    assert.deepEqual(sloppinessChoices.map((c) => [c.level, c.label]), [[0, "Clean"], [1, "Sketchy"], [2, "Rough"]]);
    assert.deepEqual(arrowCapChoices.map((c) => c.id), ["none", "open", "closed", "dot"]);
    assert.equal(rememberedStyleKeys.length, 14);
  });
  test("every colour is # and six lower-case hex digits, as normalizeHex gives it", () => {
    for (const c of [...quickColors, ...paletteColors]) assert.equal(normalizeHex(c), c);
    assert.equal(quickColors.length, 6);
    assert.equal(paletteColors.length, 8);
  });
});

describe("number fields", () => {
  test("the opacity field clamps without rounding and takes 0 for no number", () => {
    const cases: [string, number][] = [["abc", 0], ["", 0], ["150", 100], ["-5", 0], ["50.5", 50.5], ["42", 42]];
    for (const [text, want] of cases) assert.equal(opacityFieldValue(text), want, text);
  });
  test("the sides field limits to 3..24, rounding halves up, and takes 3 for no number", () => {
    const cases: [string, number][] = [["", 3], ["x", 3], ["0", 3], ["2", 3], ["7", 7], ["99", 24], ["5.5", 6], ["5.4", 5]];
    for (const [text, want] of cases) assert.equal(sidesValue(text), want, text);
  });
  test("while typing, a start of a number in range stays as typed and the rest is clamped", () => {
    const cases: [string, string][] = [["1", "1"], ["2", "2"], ["12", "12"], ["30", "24"], ["", "3"], ["0", "3"], ["2.5", "3"]];
    for (const [text, want] of cases) assert.equal(sidesFieldText(text), want, text);
  });
});
