// The drawing tools under a real mouse: a press on the ink of an unfilled
// shape grabs it wherever the ink is drawn (clean or hand-drawn, at every
// zoom and stroke width), a press beyond that ink's reach starts a new
// shape; a grabbed element follows the pointer past a guide however small
// the steps; a pencil stroke is grabbed by its ink only; and the guides of
// a move cross the whole view.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, drag, hostOrigin, nextFrame, openWorkspace, record, records, screenOf, until, type Point, type SceneRecord } from "./workspace";

// A press within 3 screen pixels of the drawn ink must grab the shape.
// Measured from pixels: one within 3 pixels of a pixel at least 5/8
// covered by the ink is within 3 of the ink, and so is one within 2.25 of
// a pixel that holds some ink (a quarter covered), as a thin stroke has.
// A press at least MISS_FROM pixels from every pixel with any ink lies
// more than 4 pixels from the ink and must not grab it.
const REACH = 3;
const STRONG = 160;
const WEAK_REACH = 2.25;
const WEAK = 64;
const MISS_FROM = 4.75;

interface InkWindow {
  left: number;
  top: number;
  width: number;
  height: number;
  alpha: number[];
}

// The alpha of the drawing area's pixels (CSS pixels, device scale 1) in a
// box.
function inkWindow(page: Page, left: number, top: number, width: number, height: number): Promise<InkWindow> {
  return page.evaluate(
    ({ left, top, width, height }) => {
      const canvas = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
      const data = canvas.getContext("2d")!.getImageData(left, top, width, height).data;
      const alpha: number[] = [];
      for (let i = 3; i < data.length; i += 4) alpha.push(data[i]!);
      return { left, top, width, height, alpha };
    },
    { left, top, width, height },
  );
}

// The distance from a point to the nearest pixel centre of the window whose
// alpha passes `min`; Infinity when there is none.
function distanceToInk(w: InkWindow, p: Point, min: number): number {
  let best = Infinity;
  for (let y = 0; y < w.height; y++) {
    for (let x = 0; x < w.width; x++) {
      if (w.alpha[y * w.width + x]! < min) continue;
      best = Math.min(best, Math.hypot(w.left + x + 0.5 - p[0], w.top + y + 0.5 - p[1]));
    }
  }
  return best;
}

// Waits for a frame that shows the whole scene in view drawn (a frame
// draws only so many tiles; the rest follow in the next ones).
async function sceneDrawn(page: Page): Promise<void> {
  await nextFrame(page);
  await until(async () => {
    await nextFrame(page);
    return page.evaluate(() => window.__qs.engine!.frameStats().sceneComplete);
  }, "the scene in view drawn whole");
}

// Records, at every release, what is selected while the press still holds:
// a press of a drawing tool that grabs selects the element it grabbed.
async function recordPresses(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __presses: string[] };
    w.__presses = [];
    window.addEventListener(
      "pointerup",
      () => w.__presses.push(window.__qs.engine!.getSelection().map((r) => r.id).join(",")),
      { capture: true },
    );
  });
}

async function takePresses(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const w = window as unknown as { __presses: string[] };
    const taken = w.__presses;
    w.__presses = [];
    return taken;
  });
}

async function setSnapping(page: Page, on: boolean): Promise<void> {
  await page.evaluate((on) => {
    const engine = window.__qs.engine!;
    if (engine.snapEnabled !== on) engine.toggleSnap();
  }, on);
}

// Draws with the tool by a real drag from `from` to `to` (drawing-area
// pixels); gives the record of the element it made.
async function drawWith(page: Page, tool: string, from: Point, to: Point): Promise<SceneRecord> {
  const before = (await records(page)).length;
  await page.evaluate((tool) => window.__qs.engine!.setTool(tool), tool);
  const mouse = canvasMouse(page);
  await mouse.move(from[0], from[1]);
  await mouse.down();
  await mouse.move(to[0], to[1], { steps: 8 });
  await mouse.up();
  const all = await records(page);
  assert.equal(all.length, before + 1, `the ${tool} tool made one element`);
  return all[all.length - 1]!;
}

// One crossing of a shape's outline: a point of the outline as the box of
// the drag gives it (fractions of the box) and the direction to press
// along, across the outline (for the 340 x 280 box dragged).
interface Crossing {
  at: Point;
  across: Point;
}

const shapes: { tool: string; crossings: Crossing[] }[] = [
  // The left side (the closing side of a hand-drawn rectangle) and the bottom.
  { tool: "rect", crossings: [{ at: [0, 0.3], across: [1, 0] }, { at: [0.35, 1], across: [0, 1] }] },
  { tool: "circle", crossings: [{ at: [0, 0.5], across: [1, 0] }, { at: [0.5, 1], across: [0, 1] }] },
  // The left edge from the bottom corner up to the apex, and the base.
  { tool: "triangle", crossings: [{ at: [0.2, 0.6], across: [0.855, 0.519] }, { at: [0.7, 1], across: [0, 1] }] },
  // The upper left edge and the lower right one.
  { tool: "diamond", crossings: [{ at: [0.2, 0.3], across: [0.636, 0.772] }, { at: [0.7, 0.8], across: [0.636, 0.772] }] },
];

describe("hits and grabs of the drawing tools under real input", () => {
  let h: Harness;
  let origin: Point;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
    await openWorkspace(h);
    origin = await hostOrigin(h.page);
    await recordPresses(h.page);
  });
  after(async () => {
    await h?.close();
  });

  // The shape is dragged over the same screen box at every zoom.
  const BOX = { from: [420, 220] as Point, to: [760, 500] as Point };
  for (const shape of shapes) {
    for (const sloppiness of [0, 1, 2]) {
      test(`${shape.tool} at sloppiness ${sloppiness}: every press on its ink grabs it, every press beyond the reach misses`, async () => {
        const page = h.page;
        const failures: string[] = [];
        let hitsPressed = 0;
        for (const zoom of [0.5, 1, 2]) {
          for (const strokeWidth of [1, 10]) {
            const name = `zoom ${zoom}, stroke ${strokeWidth}`;
            await page.evaluate(
              ({ zoom, strokeWidth, sloppiness }) => {
                const engine = window.__qs.engine!;
                engine.clearScene();
                engine.resetZoom();
                engine.setZoom(zoom);
                engine.setStyle({ strokeWidth, sloppiness, fill: "none" });
              },
              { zoom, strokeWidth, sloppiness },
            );
            await setSnapping(page, false);
            const made = await drawWith(page, shape.tool, BOX.from, BOX.to);
            const id = made.qsId as string;
            await page.evaluate(() => window.__qs.engine!.setTool("rect"));
            await sceneDrawn(page);
            const w = BOX.to[0] - BOX.from[0];
            const hgt = BOX.to[1] - BOX.from[1];
            // The ink as drawn, read before any press selects the shape
            // (its frame would show over it).
            const windows: InkWindow[] = [];
            for (const c of shape.crossings) {
              const at: Point = [BOX.from[0] + c.at[0] * w, BOX.from[1] + c.at[1] * hgt];
              windows.push(await inkWindow(page, Math.round(at[0]) - 44, Math.round(at[1]) - 44, 89, 89));
            }
            for (const [i, c] of shape.crossings.entries()) {
              const at: Point = [BOX.from[0] + c.at[0] * w, BOX.from[1] + c.at[1] * hgt];
              const ink = windows[i]!;
              const peak = Math.max(...ink.alpha);
              assert.ok(peak > 0, `${name}: ink drawn near ${at}`);
              // Along the crossing: the presses that must grab and those that
              // must not; of these, the outermost two on the ink's reach at
              // each side, one in the middle, and the nearest miss at each
              // side are pressed.
              const line: { p: Point; hit: boolean; miss: boolean; d: number }[] = [];
              for (let t = -36; t <= 36; t++) {
                const p: Point = [Math.round(at[0] + c.across[0] * t) + 0.5, Math.round(at[1] + c.across[1] * t) + 0.5];
                const onInk = Math.min(distanceToInk(ink, p, STRONG), distanceToInk(ink, p, WEAK) + REACH - WEAK_REACH);
                const nearInk = distanceToInk(ink, p, 1);
                line.push({ p, hit: onInk <= REACH, miss: nearInk >= MISS_FROM, d: onInk <= REACH ? onInk : nearInk });
              }
              const hits = line.filter((x) => x.hit);
              const first = line.indexOf(hits[0]!);
              const last = line.indexOf(hits[hits.length - 1]!);
              const before = line.slice(0, Math.max(0, first)).filter((x) => x.miss).pop();
              const beyond = line.slice(last + 1).find((x) => x.miss);
              const chosen = new Set([hits[0], hits[1], hits[Math.floor(hits.length / 2)], hits[hits.length - 2], hits[hits.length - 1], before, beyond]);
              const presses = [...chosen].filter((x) => x !== undefined);
              assert.ok(hits.length > 0 && before && beyond, `${name}: presses on and beyond the ink at ${at} (peak ${peak})`);
              await takePresses(page);
              for (const x of presses) {
                await page.mouse.move(origin[0] + x.p[0], origin[1] + x.p[1]);
                await page.mouse.down();
                await page.mouse.up();
              }
              const got = await takePresses(page);
              presses.forEach((x, i) => {
                const grabbed = got[i] === id;
                if (grabbed !== x.hit) {
                  failures.push(`${name}: press at ${x.p} ${x.d.toFixed(2)} px from the ink ${x.hit ? "missed" : "grabbed"}`);
                }
              });
              hitsPressed += presses.filter((x) => x.hit).length;
            }
            assert.equal((await records(page)).length, 1, `${name}: the presses drew nothing`);
          }
        }
        assert.deepEqual(failures, []);
        assert.ok(hitsPressed > 0);
        assert.deepEqual(h.problems, []);
      });
    }
  }

  // Two rectangles with a common top edge: A at (100, 300), B at (300, 300),
  // 100 x 60 with 3 px outlines, clear of the dock and the tool strip;
  // nothing else lines up with B after a move of (100, 100).
  const twoRects = (more: Record<string, unknown> = {}) =>
    JSON.stringify({
      version: "7.4.0",
      background: "transparent",
      objects: ["a", "b"].map((id, i) => ({
        type: "Rect",
        version: "7.4.0",
        originX: "left",
        originY: "top",
        left: 100 + 200 * i,
        top: 300,
        width: 100,
        height: 60,
        stroke: "#f0f0f4",
        strokeWidth: 3,
        fill: "transparent",
        qsKind: "rect",
        qsId: `rect-${id}`,
        ...more,
      })),
    });

  const grabbingTools = ["rect", "circle", "triangle", "diamond", "cloud", "blockarrow", "ribbon", "frame", "polygon", "ngon", "line", "spline", "arrow", "pencil", "select"];
  for (const steps of [40, 4]) {
    test(`a shape grabbed by its outline and moved (100, 100) in ${steps} steps past its guide ends where the pointer put it, with every tool`, async () => {
      const page = h.page;
      const wrong: string[] = [];
      for (const tool of grabbingTools) {
        await page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), twoRects());
        await page.evaluate(() => window.__qs.engine!.resetZoom());
        await setSnapping(page, true);
        await page.evaluate((tool) => window.__qs.engine!.setTool(tool), tool);
        await nextFrame(page);
        // On B's top outline, a quarter along: clear of its anchors.
        const from: Point = [325, 301.5];
        const mouse = canvasMouse(page);
        await mouse.move(from[0], from[1]);
        await mouse.down();
        await mouse.move(from[0] + 100, from[1] + 100, { steps });
        await mouse.up();
        const b = await record(page, "rect-b");
        const a = await record(page, "rect-a");
        if (b.left !== 400 || b.top !== 400 || a.left !== 100 || a.top !== 300) wrong.push(`${tool}: B at (${b.left}, ${b.top}), A at (${a.left}, ${a.top})`);
        assert.equal((await records(page)).length, 2, `${tool}: the press grabbed and drew nothing`);
      }
      assert.deepEqual(wrong, []);
    });
  }

  test("a pencil stroke started inside a closed stroke draws a new stroke; a press on the closed stroke's ink grabs it", async () => {
    const page = h.page;
    await page.evaluate(() => {
      const engine = window.__qs.engine!;
      engine.clearScene();
      engine.resetZoom();
      engine.setStyle({ strokeWidth: 4, sloppiness: 0 });
      engine.setTool("pencil");
    });
    await setSnapping(page, true);
    const mouse = canvasMouse(page);
    // A closed ring of radius 100 about (600, 360), from its rightmost point.
    const ring = (t: number): Point => [600 + 100 * Math.cos(t), 360 + 100 * Math.sin(t)];
    await mouse.move(...ring(0));
    await mouse.down();
    for (let i = 1; i <= 72; i++) await mouse.move(...ring((2 * Math.PI * i) / 72));
    await mouse.up();
    const drawn = await records(page);
    assert.equal(drawn.length, 1);
    assert.equal(drawn[0]!.qsKind, "pencil");
    const circle = drawn[0]!;
    // A face inside it: an eye, a smile.
    await mouse.move(570, 330);
    await mouse.down();
    await mouse.move(575, 335, { steps: 3 });
    await mouse.up();
    await mouse.move(550, 390);
    await mouse.down();
    await mouse.move(600, 410, { steps: 5 });
    await mouse.move(650, 390, { steps: 5 });
    await mouse.up();
    const face = await records(page);
    assert.equal(face.length, 3, "two new strokes");
    assert.deepEqual(face[0], circle, "the ring did not move");
    assert.deepEqual(
      face.map((r) => r.qsKind),
      ["pencil", "pencil", "pencil"],
    );
    // A press on the ring's ink at its bottom grabs it and moves it.
    await mouse.move(600, 460);
    await mouse.down();
    await mouse.move(630, 460, { steps: 5 });
    await mouse.up();
    const after = await records(page);
    assert.equal(after.length, 3, "the press on the ink drew nothing");
    assert.equal(after[0]!.left, (circle.left as number) + 30);
    assert.equal(after[0]!.top, circle.top);
  });
});

describe("the guides of a move under real input", () => {
  let h: Harness;
  const WIDTH = 1300;
  before(async () => {
    h = await startHarness({ width: WIDTH, height: 800, deviceScaleFactor: 1 });
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  // Whether a pixel of the guides' violet shows in the rows around y, in
  // the first and in the last 16 columns of the view.
  async function guideAtEdges(page: Page, y: number): Promise<[boolean, boolean]> {
    const width = await page.evaluate(() => document.querySelector(".workspace-host")!.getBoundingClientRect().width);
    const row = (x0: number) => {
      const points: Point[] = [];
      for (let x = x0; x < x0 + 16; x++) for (const dy of [-1, 0, 1]) points.push([x, Math.round(y) + dy]);
      return points;
    };
    const violet = (pixels: number[][]) => pixels.some(([r, g, b, a]) => a! > 40 && b! > 120 && b! > g! + 60 && r! > g! + 15);
    return [violet(await canvasPixels(page, row(0))), violet(await canvasPixels(page, row(width - 16)))];
  }

  const views: { name: string; zoom: number; pan: Point; tool: string }[] = [
    { name: "at zoom 1", zoom: 1, pan: [0, 0], tool: "select" },
    { name: "at zoom 0.5", zoom: 0.5, pan: [0, 0], tool: "rect" },
    { name: "at zoom 2, panned", zoom: 2, pan: [-150, -60], tool: "select" },
    { name: "at zoom 1, panned", zoom: 1, pan: [220, 90], tool: "rect" },
  ];
  for (const v of views) {
    test(`an alignment guide crosses the whole view ${v.name} (${v.tool} tool)`, async () => {
      const page = h.page;
      await page.evaluate(async () => {
        const engine = window.__qs.engine!;
        await engine.loadBlankScene();
        engine.resetZoom();
      });
      await page.evaluate((zoom) => window.__qs.engine!.setZoom(zoom), v.zoom);
      if (v.pan[0] !== 0 || v.pan[1] !== 0) await drag(page, [700, 600], [700 + v.pan[0], 600 + v.pan[1]], { button: "middle" });
      // A shows at (450, 330), 60 x 40 pixels, and B, 20 pixels lower, at
      // (650, 350), 120 x 60 (so that only the tops can line up), whatever
      // the zoom and the pan.
      const [zoom, , , , e, f] = (await page.evaluate(() => window.__qs.engine!.viewport())) as number[];
      const at = (x: number, y: number): Point => [(x - e!) / zoom!, (y - f!) / zoom!];
      const objects = [at(450, 330), at(650, 350)].map(([left, top], i) => ({
        type: "Rect",
        version: "7.4.0",
        originX: "left",
        originY: "top",
        left,
        top,
        width: (i === 1 ? 120 : 60) / zoom!,
        height: (i === 1 ? 60 : 40) / zoom!,
        stroke: "#f0f0f4",
        strokeWidth: 2 / zoom!,
        fill: v.tool === "select" ? "#445566" : "transparent",
        qsKind: "rect",
        qsId: i === 0 ? "guide-a" : "guide-b",
      }));
      await page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), JSON.stringify({ version: "7.4.0", background: "transparent", objects }));
      await setSnapping(page, true);
      await page.evaluate((tool) => window.__qs.engine!.setTool(tool), v.tool);
      const b = await record(page, "guide-b");
      // On B's top outline (or in its fill), a quarter along, clear of its
      // anchors; moved 17 screen pixels up, 3 short of A's top: the top
      // snaps onto it.
      const from = await screenOf(page, [(b.left as number) + 30 / zoom!, (b.top as number) + 1 / zoom!]);
      const mouse = canvasMouse(page);
      await mouse.move(from[0], from[1]);
      await mouse.down();
      await mouse.move(from[0] + 40, from[1] - 17, { steps: 6 });
      await nextFrame(page);
      const a = await record(page, "guide-a");
      const [, guideY] = await screenOf(page, [0, a.top as number]);
      const edges = await guideAtEdges(page, guideY);
      await mouse.up();
      assert.deepEqual(edges, [true, true], `the guide at y ${guideY} reaches both edges of the view`);
      const moved = await record(page, "guide-b");
      assert.equal(moved.top, a.top, "B's top snapped onto A's");
      await nextFrame(page);
      assert.deepEqual(await guideAtEdges(page, guideY), [false, false], "no guide after the release");
    });
  }
});
