// Where the floating properties panel goes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { placeFloatingPanel } from "./placement";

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
