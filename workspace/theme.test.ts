// The stored theme at start, the theme switch and its paper, and the panel
// colours by paper.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { applyPanelTokens, applyStoredTheme, panelColors, switchedTheme } from "./theme";

// A string store holding one text under "quilorasketch:prefs", or one that
// cannot be read at all.
function storeWith(text: string | null): Storage {
  return { getItem: (key: string) => (key === "quilorasketch:prefs" ? text : null) } as Storage;
}
const unreadable = {
  getItem: () => {
    throw new Error("SecurityError");
  },
} as unknown as Storage;

function fakeRoot() {
  const classes = new Set<string>();
  return {
    classes,
    root: { classList: { add: (c: string) => classes.add(c) } } as unknown as Element,
  };
}

describe("the stored theme at start", () => {
  const cases: { what: string; store: Storage | null; light: boolean }[] = [
    { what: "theme light", store: storeWith('{"gridMode":"dot","theme":"light"}'), light: true },
    { what: "theme dark", store: storeWith('{"theme":"dark"}'), light: false },
    { what: "no theme", store: storeWith('{"gridMode":"line"}'), light: false },
    { what: "no stored preferences", store: storeWith(null), light: false },
    { what: "no string store", store: null, light: false },
    { what: "a store that cannot be read", store: unreadable, light: false },
    { what: "text that is not JSON", store: storeWith("{theme: light"), light: false },
    { what: "the JSON literal null", store: storeWith("null"), light: false },
    { what: "a JSON text", store: storeWith('"light"'), light: false },
    { what: "another theme text", store: storeWith('{"theme":"Light"}'), light: false },
    { what: "a theme that is no text", store: storeWith('{"theme":1}'), light: false },
  ];
  for (const c of cases) {
    test(`${c.what}: ${c.light ? "light" : "dark"}`, () => {
      const { root, classes } = fakeRoot();
      assert.doesNotThrow(() => applyStoredTheme(root, c.store));
      assert.deepEqual([...classes], c.light ? ["light"] : []);
    });
  }
});

describe("the theme switch", () => {
  const cases: { from: "dark" | "light"; paper: string; engine: boolean; theme: string; to: string }[] = [
    { from: "dark", paper: "quilora", engine: true, theme: "light", to: "white" },
    { from: "light", paper: "white", engine: true, theme: "dark", to: "quilora" },
    { from: "dark", paper: "black", engine: true, theme: "light", to: "black" },
    { from: "light", paper: "parchment", engine: true, theme: "dark", to: "parchment" },
    { from: "dark", paper: "white", engine: true, theme: "light", to: "white" },
    { from: "light", paper: "quilora", engine: true, theme: "dark", to: "quilora" },
    { from: "dark", paper: "quilora", engine: false, theme: "light", to: "quilora" },
  ];
  for (const c of cases) {
    test(`${c.from} on ${c.paper}${c.engine ? "" : " without an engine"}: ${c.theme} on ${c.to}`, () => {
      assert.deepEqual(switchedTheme(c.from, c.paper, c.engine), { theme: c.theme, paper: c.to, paperChanged: c.to !== c.paper });
    });
  }
});

describe("the panel colours", () => {
  const dark = { border: "rgba(255,255,255,0.14)", text: "#f0f0f4" };
  const light = { border: "rgba(0,0,0,0.18)", text: "#1a1a1f" };
  const cases: [string, { fill: string; border: string; text: string }][] = [
    ["quilora", { fill: "rgb(26, 26, 26)", ...dark }],
    ["black", { fill: "rgb(26, 26, 26)", ...dark }],
    ["grey", { fill: "rgb(154, 154, 154)", ...dark }],
    ["white", { fill: "rgb(233, 233, 233)", ...light }],
    ["parchment", { fill: "rgb(223, 208, 178)", ...light }],
    ["blueprint", { fill: "rgb(39, 69, 120)", ...dark }],
    ["legal", { fill: "rgb(223, 218, 186)", ...light }],
    // A paper id the table does not hold counts as the default paper.
    ["dark", { fill: "rgb(26, 26, 26)", ...dark }],
    ["#ffffff", { fill: "rgb(26, 26, 26)", ...dark }],
    ["", { fill: "rgb(26, 26, 26)", ...dark }],
  ];
  for (const [paper, want] of cases) {
    test(`paper "${paper}"`, () => {
      assert.deepEqual(panelColors(paper), want);
    });
  }

  test("are written as three custom properties through the style setter", () => {
    const calls: string[][] = [];
    const root = {
      style: {
        setProperty: (name: string, value: string) => calls.push([name, value]),
        set cssText(_: string) {
          throw new Error("cssText is not used");
        },
      },
    } as unknown as ElementCSSInlineStyle;
    applyPanelTokens("parchment", root);
    assert.deepEqual(calls, [
      ["--panel-fill", "rgb(223, 208, 178)"],
      ["--panel-border", "rgba(0,0,0,0.18)"],
      ["--panel-text", "#1a1a1f"],
    ]);
  });
});
