// The rules of the small dialogs' fields: the number of sides, the scale
// reference's two numbers and the sticky note's length limit.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { clampSides, cutNoteText, noteTextAfterInput, scaleDimensions, sidesFieldText, sidesOfText } from "./small_dialogs";

describe("the number of sides", () => {
  test("clamps to a whole number from 3 to 24", () => {
    const cases: [number, number][] = [
      [0, 3],
      [NaN, 3],
      [2, 3],
      [-5, 3],
      [4.5, 5],
      [4.49, 4],
      [24, 24],
      [30, 24],
      [Infinity, 24],
      [12, 12],
    ];
    for (const [x, want] of cases) assert.equal(clampSides(x), want, `clamp of ${x}`);
  });

  test("the field keeps a first digit that can still reach the range and clamps the rest at once", () => {
    // [typed, shown in the field, the value the button and Enter use]
    const cases: [string, string, number][] = [
      ["1", "1", 3],
      ["2", "2", 3],
      ["12", "12", 12],
      ["24", "24", 24],
      ["25", "24", 24],
      ["30", "24", 24],
      ["0", "3", 3],
      ["", "3", 3],
      ["-1", "3", 3],
      ["7.5", "8", 8],
      ["1.5", "3", 3],
      ["5", "5", 5],
    ];
    for (const [typed, shown, used] of cases) {
      assert.equal(sidesFieldText(typed), shown, `field after "${typed}"`);
      assert.equal(sidesOfText(sidesFieldText(typed)), used, `value of "${typed}"`);
    }
  });

  test("typing 1 then 8 reaches 18, digit by digit", () => {
    let text = sidesFieldText("1");
    text = sidesFieldText(`${text}8`);
    assert.equal(text, "18");
  });
});

describe("the scale reference's numbers", () => {
  test("are valid only when both are greater than 0", () => {
    const cases: [string, string, { width: number; height: number } | null][] = [
      ["10", "5", { width: 10, height: 5 }],
      ["0.5", "2.25", { width: 0.5, height: 2.25 }],
      ["", "5", null],
      ["10", "", null],
      ["0", "5", null],
      ["-1", "5", null],
      ["abc", "5", null],
    ];
    for (const [w, h, want] of cases) assert.deepEqual(scaleDimensions(w, h), want, `${w} × ${h}`);
  });
});

describe("the sticky note's text", () => {
  test("typing stops at 240 code units, a longer stored text stays whole", () => {
    const full = "a".repeat(240);
    assert.equal(noteTextAfterInput(full, `${full}b`), full);
    assert.equal(noteTextAfterInput("abc", "x".repeat(300)), "x".repeat(240));
    const long = "z".repeat(300);
    assert.equal(noteTextAfterInput(long, `${long}q`), long);
    assert.equal(noteTextAfterInput(long, long.slice(0, 299)), long.slice(0, 299));
    assert.equal(noteTextAfterInput("ab", "abc"), "abc");
  });

  test("never cuts inside a surrogate pair", () => {
    const cases: [string, string][] = [
      ["a".repeat(239) + "\u{1F600}", "a".repeat(239)],
      ["a".repeat(238) + "\u{1F600}b", "a".repeat(238) + "\u{1F600}"],
      ["a".repeat(241), "a".repeat(240)],
      ["short \u{1F600}", "short \u{1F600}"],
    ];
    for (const [text, kept] of cases) assert.equal(cutNoteText(text), kept);
    assert.equal(noteTextAfterInput("", "a".repeat(239) + "\u{1F600}"), "a".repeat(239));
  });
});
