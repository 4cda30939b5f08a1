// Reading and writing the stored preferences, and what their values stand
// for when the workspace applies them.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  defaultPreferences,
  gridModeOf,
  gridSizeOf,
  loadPreferences,
  printSettingsOf,
  savePreferences,
  smartSnapOf,
  snapReachOf,
  themeOf,
  type PreferencesRecord,
} from "./preferences";

function memoryStore(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    store: {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: (k: string, v: string) => void items.set(k, v),
    } as unknown as Storage,
  };
}

const DEFAULTS = { gridMode: "dot", gridSize: 20, background: "quilora", toolPrefs: {}, recentColors: [], smartSnap: true, snapRadius: 14, theme: "dark" };

describe("loadPreferences", () => {
  const cases: { what: string; text: string | null; want: Record<string, unknown> }[] = [
    { what: "nothing stored", text: null, want: DEFAULTS },
    { what: "text that is not JSON", text: "{gridMode:", want: DEFAULTS },
    { what: "the JSON literal null", text: "null", want: DEFAULTS },
    { what: "a JSON list", text: "[1,2]", want: DEFAULTS },
    { what: "some keys", text: '{"gridSize":50,"theme":"light"}', want: { ...DEFAULTS, gridSize: 50, theme: "light" } },
    { what: "a legacy dark paper", text: '{"background":"dark"}', want: { ...DEFAULTS, background: "quilora" } },
    { what: "tool styles that are no object", text: '{"toolPrefs":[1]}', want: DEFAULTS },
    { what: "tool styles null", text: '{"toolPrefs":null}', want: DEFAULTS },
    {
      what: "unknown keys, kept after the known ones",
      text: '{"zeta":1,"theme":"light","paper":{"size":"a4"}}',
      want: { ...DEFAULTS, theme: "light", zeta: 1, paper: { size: "a4" } },
    },
  ];
  for (const c of cases) {
    test(c.what, () => {
      const { store } = memoryStore(c.text === null ? {} : { "quilorasketch:prefs": c.text });
      const got = loadPreferences(store);
      assert.deepEqual(got, c.want);
      assert.deepEqual(Object.keys(got), Object.keys(c.want), "key order");
    });
  }

  test("a store that cannot be read gives the defaults", () => {
    const store = { getItem: () => { throw new Error("SecurityError"); } } as unknown as Storage;
    assert.deepEqual(loadPreferences(store), DEFAULTS);
    assert.deepEqual(loadPreferences(null), DEFAULTS);
  });

  test("every record is a copy: changing one leaves the defaults alone", () => {
    const { store } = memoryStore();
    const got = loadPreferences(store);
    got.recentColors.push("#fff");
    got.toolPrefs.rect = {};
    assert.deepEqual(defaultPreferences.recentColors, []);
    assert.deepEqual(defaultPreferences.toolPrefs, {});
  });
});

describe("savePreferences", () => {
  test("writes the whole record as compact JSON", () => {
    const { store, items } = memoryStore();
    savePreferences({ ...loadPreferences(store), theme: "light" }, store);
    assert.equal(
      items.get("quilorasketch:prefs"),
      '{"gridMode":"dot","gridSize":20,"background":"quilora","toolPrefs":{},"recentColors":[],"smartSnap":true,"snapRadius":14,"theme":"light"}',
    );
  });

  test("a store that refuses is ignored", () => {
    const store = { setItem: () => { throw new Error("QuotaExceededError"); } } as unknown as Storage;
    assert.doesNotThrow(() => savePreferences(loadPreferences(null), store));
  });
});

describe("what stored values stand for", () => {
  const record = (change: Record<string, unknown>) => ({ ...loadPreferences(null), ...change }) as PreferencesRecord;
  const cases: { what: string; change: Record<string, unknown>; grid: [string, number]; snap: boolean; reach: number; theme: string }[] = [
    { what: "the defaults", change: {}, grid: ["dot", 20], snap: true, reach: 14, theme: "dark" },
    { what: "known values", change: { gridMode: "line", gridSize: 50, smartSnap: false, snapRadius: 22, theme: "light" }, grid: ["line", 50], snap: false, reach: 22, theme: "light" },
    { what: "grid off, the finest reach", change: { gridMode: "off", gridSize: 5, snapRadius: 8 }, grid: ["off", 5], snap: true, reach: 8, theme: "dark" },
    { what: "a reach not offered", change: { snapRadius: 10 }, grid: ["dot", 20], snap: true, reach: 14, theme: "dark" },
    {
      what: "values of other kinds",
      change: { gridMode: "zigzag", gridSize: "big", smartSnap: "no", snapRadius: "14", theme: "Light" },
      grid: ["dot", 20],
      snap: true,
      reach: 14,
      theme: "dark",
    },
    { what: "sizes that are no grid", change: { gridSize: -5, smartSnap: null }, grid: ["dot", 20], snap: true, reach: 14, theme: "dark" },
    { what: "no snapping key at all", change: { smartSnap: undefined }, grid: ["dot", 20], snap: true, reach: 14, theme: "dark" },
  ];
  for (const c of cases) {
    test(c.what, () => {
      const r = record(c.change);
      assert.deepEqual([gridModeOf(r), gridSizeOf(r)], c.grid);
      assert.equal(smartSnapOf(r), c.snap);
      assert.equal(snapReachOf(r), c.reach);
      assert.equal(themeOf(r), c.theme);
    });
  }

  test("print settings: the stored ones over the defaults, else the defaults", () => {
    const defaults = { size: "letter", orientation: "landscape", margin: 0.25, dpi: 150, background: "white" };
    assert.deepEqual(printSettingsOf(record({})), defaults);
    assert.deepEqual(printSettingsOf(record({ paper: "a4" })), defaults);
    assert.deepEqual(printSettingsOf(record({ paper: { size: "a4", dpi: 300 } })), { ...defaults, size: "a4", dpi: 300 });
  });
});
