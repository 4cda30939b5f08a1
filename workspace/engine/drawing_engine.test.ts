// What of the drawing area's event handling needs no page.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { isFieldTarget, keepsDrawingKeys, textlessControlOf, wheelPixels } from "./drawing_engine";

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

  // An element of the tag and input type given, inside the elements
  // listed (nearest first), matching tags and [name="value"] selectors.
  const node = (tag: string, type?: string, attrs: Record<string, string> = {}, around: { tag: string; attrs?: Record<string, string> }[] = []) => {
    const chain = [{ tag, type, attrs }, ...around];
    return {
      closest(selector: string) {
        const parts = selector.split(",").map((p) => p.trim());
        return (
          chain.find((e) =>
            parts.some((p) => {
              const attr = /^\[([a-z-]+)="([^"]*)"\]$/.exec(p);
              return attr ? e.attrs?.[attr[1]!] === attr[2] : e.tag === p;
            }),
          ) ?? null
        );
      },
    };
  };
  const kinds: { name: string; target: unknown; field: boolean; control: string | null; drawing?: boolean }[] = [
    { name: "a text input", target: node("input", "text"), field: true, control: null },
    { name: "a search input", target: node("input", "search"), field: true, control: null },
    { name: "a number input", target: node("input", "number"), field: true, control: null },
    { name: "a text area", target: node("textarea"), field: true, control: null },
    { name: "an editable element", target: node("div", undefined, { contenteditable: "true" }), field: true, control: null },
    { name: "a button in a dialog", target: node("button", undefined, {}, [{ tag: "div", attrs: { role: "dialog" } }]), field: true, control: null },
    { name: "a slider", target: node("input", "range"), field: false, control: "slider" },
    { name: "a check box", target: node("input", "checkbox"), field: false, control: "control" },
    { name: "a colour well", target: node("input", "color"), field: false, control: "control" },
    { name: "a radio button", target: node("input", "radio"), field: false, control: "choice" },
    { name: "a selection list", target: node("select"), field: false, control: "choice", drawing: true },
    { name: "a button", target: node("button"), field: false, control: "control" },
    { name: "an icon in a button", target: node("svg", undefined, {}, [{ tag: "button" }]), field: false, control: "control" },
    { name: "a plain element", target: node("div"), field: false, control: null },
  ];
  for (const k of kinds) {
    test(`${k.name}: ${k.field ? "a field that takes the keys" : k.control ? `a ${k.control} that leaves them` : "no control"}`, () => {
      assert.equal(isFieldTarget(k.target as EventTarget), k.field);
      assert.equal(textlessControlOf(k.target as EventTarget), k.control);
      // The drawing area's own keys (Space, Shift, Alt, Escape, Enter) stay
      // with fields and with a selection list, whose Space opens it.
      assert.equal(keepsDrawingKeys(k.target as EventTarget), k.drawing ?? k.field);
    });
  }
});
