import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { PAGE_FORM_MESSAGE, PAGE_LIMIT_MESSAGE, pageBoundsMessage, parsePageRanges } from "./page_ranges";

const range = (first: number, last: number) => Array.from({ length: last - first + 1 }, (_, i) => first + i);

describe("parsePageRanges", () => {
  // [selection, page count, chosen pages]
  const good: [string, number, number[]][] = [
    ["1", 1, [1]],
    ["1, 3", 3, [1, 3]],
    ["3,1,3", 3, [1, 3]],
    ["2-2", 5, [2]],
    ["  4 - 5 ", 5, [4, 5]],
    ["3-5", 5, [3, 4, 5]],
    ["007", 9, [7]],
    ["0003-004", 9, [3, 4]],
    ["5, 1-3, 2", 10, [1, 2, 3, 5]],
    ["1-50", 200, range(1, 50)],
    ["151-200", 200, range(151, 200)],
    ["1-30, 41-60", 200, [...range(1, 30), ...range(41, 60)]],
    ["1-30, 10-40, 25-50", 200, range(1, 50)],
    ["1-25, 1-25, 26-50", 200, range(1, 50)],
    [" 9 ,\t8", 9, [8, 9]],
  ];

  test("gives the chosen pages, distinct and in ascending order", () => {
    for (const [text, n, want] of good) assert.deepEqual(parsePageRanges(text, n), want, JSON.stringify(text));
  });

  // [selection, page count, message]
  const bad: [string, number, string][] = [
    ["", 5, PAGE_FORM_MESSAGE],
    ["   ", 5, PAGE_FORM_MESSAGE],
    [",", 5, PAGE_FORM_MESSAGE],
    ["1,,2", 5, PAGE_FORM_MESSAGE],
    ["1,", 5, PAGE_FORM_MESSAGE],
    [",1", 5, PAGE_FORM_MESSAGE],
    ["1;2", 5, PAGE_FORM_MESSAGE],
    ["1 2", 5, PAGE_FORM_MESSAGE],
    ["1-", 5, PAGE_FORM_MESSAGE],
    ["-3", 5, PAGE_FORM_MESSAGE],
    ["1-2-3", 5, PAGE_FORM_MESSAGE],
    ["1--3", 5, PAGE_FORM_MESSAGE],
    ["a", 5, PAGE_FORM_MESSAGE],
    ["1.5", 5, PAGE_FORM_MESSAGE],
    ["1e1", 20, PAGE_FORM_MESSAGE],
    ["+2", 5, PAGE_FORM_MESSAGE],
    ["0x2", 5, PAGE_FORM_MESSAGE],
    ["２", 5, PAGE_FORM_MESSAGE], // a full-width digit is not a digit here
    ["١", 5, PAGE_FORM_MESSAGE], // nor is an Arabic-Indic one
    ["1–3", 5, PAGE_FORM_MESSAGE], // an en dash is not "-"
    ["all", 5, PAGE_FORM_MESSAGE],
    ["0", 3, pageBoundsMessage(3)],
    ["0-2", 3, pageBoundsMessage(3)],
    ["4", 3, pageBoundsMessage(3)],
    ["3-1", 3, pageBoundsMessage(3)],
    ["2-4", 3, pageBoundsMessage(3)],
    ["1, 4", 3, pageBoundsMessage(3)],
    ["99999999999999999999999", 3, pageBoundsMessage(3)],
    ["1-99999999999999999999999", 200, pageBoundsMessage(200)],
    ["1-51", 200, PAGE_LIMIT_MESSAGE],
    ["1-30, 41-61", 200, PAGE_LIMIT_MESSAGE],
    ["1-50, 51", 200, PAGE_LIMIT_MESSAGE],
    ["1-200", 200, PAGE_LIMIT_MESSAGE],
  ];

  test("refuses what is not a selection of pages of the document, with the message to show", () => {
    for (const [text, n, message] of bad) {
      assert.throws(() => parsePageRanges(text, n), { message }, JSON.stringify(text));
    }
  });

  test("the first failing item decides the message", () => {
    assert.throws(() => parsePageRanges("9, x", 3), { message: pageBoundsMessage(3) });
    assert.throws(() => parsePageRanges("x, 9", 3), { message: PAGE_FORM_MESSAGE });
    assert.throws(() => parsePageRanges("1-60, 9", 3), { message: pageBoundsMessage(3) });
  });

  test("the messages", () => {
    assert.equal(PAGE_FORM_MESSAGE, "Use page numbers or ranges, such as 1, 3-5.");
    assert.equal(PAGE_LIMIT_MESSAGE, "Import up to 50 pages at a time.");
    assert.equal(pageBoundsMessage(3), "Choose pages from 1 to 3.");
  });
});
