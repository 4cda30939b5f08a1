// What of the drawing area's event handling needs no page.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { isFieldTarget, wheelPixels } from "./drawing_engine";

describe("wheel deltas in pixels", () => {
  const cases: { mode: number; deltaY: number; want: number }[] = [
    { mode: 0, deltaY: 100, want: 100 },
    { mode: 0, deltaY: -3.5, want: -3.5 },
    { mode: 1, deltaY: 3, want: 48 },
    { mode: 1, deltaY: -1, want: -16 },
    { mode: 2, deltaY: 1, want: 800 },
    { mode: 2, deltaY: -0.5, want: -400 },
  ];
  for (const c of cases) {
    test(`deltaMode ${c.mode}, deltaY ${c.deltaY}`, () => {
      assert.equal(wheelPixels(c.deltaY, c.mode, 800), c.want);
    });
  }
});

describe("the key-target filter", () => {
  // An element whose ancestors, itself first, match these selectors.
  const element = (matches: (selector: string) => boolean) => ({
    closest: (selector: string) => (matches(selector) ? {} : null),
  });
  const cases: { name: string; target: unknown; want: boolean }[] = [
    { name: "no target", target: null, want: false },
    { name: "the window (no closest)", target: { addEventListener() {} }, want: false },
    { name: "an element outside any field", target: element(() => false), want: false },
    { name: "an element inside a field", target: element(() => true), want: true },
  ];
  for (const c of cases) {
    test(c.name, () => {
      assert.equal(isFieldTarget(c.target as EventTarget | null), c.want);
    });
  }

  test("asks for fields, editable elements and dialogs in one selector", () => {
    let asked = "";
    isFieldTarget(element((s) => ((asked = s), false)) as unknown as EventTarget);
    const selectors = asked.split(",").map((p) => p.trim()).sort();
    assert.deepEqual(selectors, ['[contenteditable="true"]', '[role="dialog"]', "input", "select", "textarea"]);
  });
});
