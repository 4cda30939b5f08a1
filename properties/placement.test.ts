// Where the floating properties panel goes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { panelLimits, placeFloatingPanel } from "./placement";

describe("placeFloatingPanel", () => {
  // Window 800 x 600, dock bottom 100, header bottom 56, footer 32 high,
  // panel 300 high: top limit 112, bottom reserve 44.
  const view = { width: 800, height: 600 };
  const panel = { width: 252, height: 300 };
  const box = (top: number, bottom: number) => ({ left: 100, right: 200, top, bottom });
  const cases: { what: string; top: number; bottom: number; want: number }[] = [
    { what: "pushed down to the top limit", top: 200, bottom: 260, want: 112 },
    { what: "pulled up clear of the footer", top: 400, bottom: 500, want: 256 },
    { what: "centred on the selection", top: 250, bottom: 350, want: 150 },
  ];
  for (const c of cases) {
    test(c.what, () => {
      assert.deepEqual(placeFloatingPanel(box(c.top, c.bottom), view, panel, 112, 44), { top: c.want, left: 532, width: 252, maxHeight: 444 });
    });
  }
  test("a narrow window narrows the panel and keeps it 12 px from the left", () => {
    const p = placeFloatingPanel(box(250, 350), { width: 260, height: 600 }, panel, 112, 44);
    assert.equal(p.width, 236);
    assert.equal(p.left, 12);
  });
  test("a low window keeps 64 px of height and the top limit wins", () => {
    const p = placeFloatingPanel(box(250, 350), { width: 800, height: 200 }, panel, 112, 44);
    assert.equal(p.maxHeight, 64);
    assert.equal(p.top, 112);
  });
  test("the left edge ignores where the selection is", () => {
    const a = placeFloatingPanel({ left: 0, right: 10, top: 250, bottom: 350 }, view, panel, 112, 44);
    const b = placeFloatingPanel({ left: 700, right: 790, top: 250, bottom: 350 }, view, panel, 112, 44);
    assert.equal(a.left, b.left);
  });
});

describe("panelLimits", () => {
  const header = 68;
  const dock = 144;
  // The canvas controls: 38 high, 22 px from the right, at the top of wide
  // windows and 70 px above the bottom of narrower ones.
  const controls = (view: { width: number; height: number }, atBottom: boolean) => {
    const top = atBottom ? view.height - 70 - 38 : 94;
    return { left: view.width - 22 - 92, right: view.width - 22, top, bottom: top + 38 };
  };
  // [what, window, the controls at the bottom, top limit, bottom reserve]
  const cases: [string, { width: number; height: number }, boolean, number, number][] = [
    ["controls above the top limit count for nothing", { width: 1440, height: 900 }, false, 156, 64],
    ["controls at the bottom right: the panel stays 12 px above them", { width: 1100, height: 800 }, true, 156, 120],
    ["on a phone the panel's column still meets them", { width: 390, height: 844 }, true, 156, 120],
  ];
  for (const [what, view, atBottom, topLimit, bottomReserve] of cases) {
    test(what, () => {
      assert.deepEqual(panelLimits({ dockBottom: dock, headerBottom: header, footerHeight: 52, others: [controls(view, atBottom)] }, view), { topLimit, bottomReserve });
    });
  }
  test("a region outside the panel's column, or higher than the status bar reaches, leaves the reserve as it is", () => {
    const view = { width: 1100, height: 800 };
    const left = { left: 14, right: 51, top: 700, bottom: 737 };
    const low = { left: 900, right: 1000, top: 770, bottom: 790 };
    assert.deepEqual(panelLimits({ dockBottom: dock, headerBottom: header, footerHeight: 52, others: [left, low] }, view), { topLimit: 156, bottomReserve: 64 });
  });
  test("missing dock, header and status bar count 0, 0 and 52", () => {
    assert.deepEqual(panelLimits({ dockBottom: null, headerBottom: null, footerHeight: null, others: [] }, { width: 800, height: 600 }), { topLimit: 12, bottomReserve: 64 });
  });
  test("with the controls at the bottom, a tall panel ends 12 px above them", () => {
    const view = { width: 1100, height: 800 };
    const { topLimit, bottomReserve } = panelLimits({ dockBottom: dock, headerBottom: header, footerHeight: 52, others: [controls(view, true)] }, view);
    const p = placeFloatingPanel({ left: 100, right: 200, top: 600, bottom: 700 }, view, { width: 252, height: 2000 }, topLimit, bottomReserve);
    assert.equal(p.top + p.maxHeight, controls(view, true).top - 12);
  });
});
