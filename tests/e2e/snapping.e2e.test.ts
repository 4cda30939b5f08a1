// Snapping under real mouse input: the snap hint over the anchors of each
// kind of element, Ctrl bypassing it, and the alignment guides of a moved
// element.
//
// tests/e2e/fixtures/snapping.json: a rectangle "box" (100, 100)-(220, 180),
// an ellipse "oval" in (300, 100)-(420, 180), a line "wire" from (500, 100)
// to (620, 180), a pencil stroke "ink" from (100, 300) to (200, 340), a
// triangle "tri" with its apex at (360, 300), a rectangle "other"
// (100, 450)-(220, 510) and a rectangle "mover" (400, 520)-(480, 570).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, nextFrame, openWorkspace, record, type Point } from "./workspace";

interface HintView {
  hidden: boolean;
  label: string;
  at: [number, number] | null;
}

function hint(page: Page): Promise<HintView> {
  return page.evaluate(() => {
    const el = document.querySelector<HTMLElement>(".workspace-host .snap-hint");
    if (!el) throw new Error("no snap hint element");
    const m = /translate\(([-\d.e]+)px, ([-\d.e]+)px\)/.exec(el.style.transform);
    return { hidden: el.hidden === true, label: el.querySelector("span")?.textContent ?? "", at: m ? [Number(m[1]), Number(m[2])] : null };
  });
}

function setTool(h: Harness, id: string): Promise<void> {
  return h.page.evaluate((t) => window.__qs.engine!.setTool(t), id);
}

async function hover(h: Harness, p: Point): Promise<HintView> {
  await canvasMouse(h.page).move(p[0], p[1], { steps: 2 });
  await nextFrame(h.page);
  return hint(h.page);
}

// Whether any pixel of the column at x, from y0 to y1, shows the guides'
// violet.
async function violetInColumn(page: Page, x: number, y0: number, y1: number): Promise<boolean> {
  const points: Point[] = [];
  for (let y = y0; y <= y1; y++) points.push([x, y], [x - 1, y]);
  const pixels = await canvasPixels(page, points);
  return pixels.some(([r, g, b]) => b > 120 && b > g + 60 && r > g + 15);
}

describe("snapping under real input", () => {
  let h: Harness;
  before(async () => {
    // Wide enough that the tool strip, centred at the top, lies clear of the
    // anchors near the left.
    h = await startHarness({ width: 2200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  const anchors: { name: string; pointer: Point; label: string; at: Point }[] = [
    { name: "a rectangle's corner", pointer: [224, 183], label: "Corner", at: [220, 180] },
    { name: "a rectangle's edge", pointer: [162, 97], label: "Edge midpoint", at: [160, 100] },
    { name: "an ellipse's top", pointer: [357, 96], label: "North", at: [360, 100] },
    { name: "an ellipse's right", pointer: [425, 142], label: "East", at: [420, 140] },
    { name: "a line's end", pointer: [497, 97], label: "Endpoint", at: [500, 100] },
    { name: "a line's middle", pointer: [563, 139], label: "Segment midpoint", at: [560, 140] },
    { name: "a pencil stroke's end", pointer: [96, 302], label: "Pen endpoint", at: [100, 300] },
    { name: "a triangle's apex", pointer: [362, 295], label: "Vertex", at: [360, 300] },
  ];
  test("the hint rings the anchor near the pointer and names it, and hides over empty space", async () => {
    await openWorkspace(h, "/fixtures/snapping.json");
    await setTool(h, "rect");
    for (const a of anchors) {
      const shown = await hover(h, a.pointer);
      assert.equal(shown.hidden, false, a.name);
      assert.equal(shown.label, a.label, a.name);
      assert.ok(shown.at, a.name);
      assert.ok(Math.abs(shown.at[0] - a.at[0]) < 0.01 && Math.abs(shown.at[1] - a.at[1]) < 0.01, `${a.name}: at ${shown.at}`);
      const empty = await hover(h, [700, 420]);
      assert.equal(empty.hidden, true, `${a.name}: hidden again over empty space`);
    }
  });

  test("a rectangle drawn from near a corner starts on it; with Ctrl held nothing snaps", async () => {
    await openWorkspace(h, "/fixtures/snapping.json");
    await h.page.evaluate(() => window.__qs.engine!.setStyle({ sloppiness: 0, strokeWidth: 2 }));
    await setTool(h, "rect");
    const mouse = canvasMouse(h.page);
    const drawFrom = async (from: Point, to: Point): Promise<{ left: number; top: number }> => {
      await mouse.move(from[0], from[1]);
      await mouse.down();
      await mouse.move(to[0], to[1], { steps: 4 });
      await mouse.up();
      const all = await h.page.evaluate(() => window.__qs.engine!.toSceneJSON().objects as { left: number; top: number }[]);
      return all[all.length - 1]!;
    };
    // The corner (220, 180) of "box": the new rectangle's outer corner.
    const snapped = await drawFrom([224, 184], [300, 250]);
    assert.deepEqual([snapped.left, snapped.top], [220, 180]);
    assert.equal((await hint(h.page)).hidden, true, "no hint once the pointer is released");

    await h.page.keyboard.down("Control");
    const near = await hover(h, [224, 183]);
    assert.equal(near.hidden, true, "Ctrl hides the hint");
    const free = await drawFrom([224, 104], [300, 150]);
    assert.deepEqual([free.left, free.top], [224, 104]);
    // Focus leaving the window with Ctrl still held forgets it.
    await h.page.evaluate(() => window.dispatchEvent(new Event("blur")));
    const back = await hover(h, [224, 183]);
    assert.equal(back.label, "Corner", "snapping is back after the window lost focus");
    await h.page.keyboard.up("Control");
  });

  test("a moved rectangle shows the alignment guide, lands exactly on it, and the guide goes at the release", async () => {
    await openWorkspace(h, "/fixtures/snapping.json");
    await setTool(h, "select");
    const mouse = canvasMouse(h.page);
    await mouse.move(440, 545);
    await mouse.down();
    // Left edge 3 from the left edges of "box" and "other" at x 100, the
    // top at 560 (no anchor within reach).
    await mouse.move(143, 585, { steps: 8 });
    await nextFrame(h.page);
    assert.equal(await violetInColumn(h.page, 100, 200, 290), true, "a vertical guide at x 100 while moving");
    await mouse.up();
    await nextFrame(h.page);
    const moved = await record(h.page, "mover");
    assert.deepEqual([moved.left, moved.top], [100, 560]);
    assert.equal(await violetInColumn(h.page, 100, 200, 290), false, "no guide after the release");
    const stored = await h.page.evaluate(() => JSON.stringify(window.__qs.engine!.toSceneJSON()));
    assert.equal(stored.includes("_isGuide"), false);
  });
});
