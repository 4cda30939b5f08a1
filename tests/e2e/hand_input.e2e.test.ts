// The drawing tools under a real mouse: a press on the ink of an unfilled
// shape, a line, an arrow or a polygon grabs it wherever the ink is drawn
// (clean or hand-drawn, at every zoom and stroke width), and so does a
// press within 3 pixels of that ink, while a press beyond them starts a new
// shape; a grabbed element follows the pointer past a guide however small
// the steps; a pencil stroke is grabbed by its ink only; and the guides of
// a move cross the whole view.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { CDPSession, Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, drag, hostOrigin, nextFrame, sceneDrawn, openWorkspace, record, records, screenOf, type Point } from "./workspace";

// A drawing tool's press grabs an element when it lies within half the
// drawn stroke width and 3 screen pixels of the outline as drawn: within 3
// pixels of its ink.
const REACH = 3;
// Every pixel along a crossing of the stroke is pressed, from this far
// outside the ink on one side to as far on the other.
const BAND = 6;
// The drawn pixels and the engine's outline may part by a fraction of a
// pixel (the browser's antialiasing and its stroking of curves are not
// exact): a press counts as surely within the reach, or surely beyond it,
// with this much to spare.
const RASTER = 0.25;
// How far from a pixel's centre the ink may begin when it covers the
// share c = alpha / 255 of the pixel, bounded there by a straight edge (or
// two, across a thin stroke): the edges are far straighter than a pixel
// wherever the presses cross them. The ink then lies beyond a line at
// that distance, which leaves it at most the area the pixel has beyond
// the line; the largest such distance over every direction of the line.
// Half covered or more, the centre is inked.
const INK_WITHIN: readonly number[] = Array.from({ length: 256 }, (_, alpha) => {
  const c = alpha / 255;
  if (c >= 0.5) return 0;
  let far = 0.5 - c;
  for (let i = 1; i <= 256; i++) {
    const turn = (i / 256) * (Math.PI / 4);
    const a = Math.cos(turn);
    const b = Math.sin(turn);
    // The pixel beyond a line at distance s from its centre: a corner
    // triangle of area ((a + b) / 2 - s)² / 2ab, or for s up to (a - b) / 2
    // a band of area 1/2 - s / a.
    const s = c <= b / (2 * a) ? (a + b) / 2 - Math.sqrt(2 * a * b * c) : a * (0.5 - c);
    far = Math.max(far, s);
  }
  return far;
});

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

// What the drawn pixels of the window tell of the distance from a point to
// the ink: at least the distance to the nearest pixel with any ink, as all
// the ink lies in those; at most the least distance to a pixel's centre
// and on by INK_WITHIN its alpha (an alpha is at most the share the ink
// covers, so the bound holds). `onInk` when the point's own pixel holds
// ink.
function inkDistance(w: InkWindow, p: Point): { least: number; most: number; onInk: boolean } {
  let least = Infinity;
  let most = Infinity;
  let onInk = false;
  for (let y = 0; y < w.height; y++) {
    for (let x = 0; x < w.width; x++) {
      const a = w.alpha[y * w.width + x]!;
      if (a === 0) continue;
      const dx = Math.abs(p[0] - (w.left + x + 0.5));
      const dy = Math.abs(p[1] - (w.top + y + 0.5));
      if (dx < 0.5 && dy < 0.5) onInk = true;
      least = Math.min(least, Math.hypot(Math.max(0, dx - 0.5), Math.max(0, dy - 0.5)));
      most = Math.min(most, Math.hypot(dx, dy) + INK_WITHIN[a]!);
    }
  }
  return { least, most, onInk };
}

// Records, at every release, where it was and what is selected while the
// press still holds: a press of a drawing tool that grabs selects the
// element it grabbed, one that misses drops the selection.
async function recordPresses(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __presses: [number, number, string][] };
    w.__presses = [];
    window.addEventListener(
      "pointerup",
      (e) => w.__presses.push([e.clientX, e.clientY, window.__qs.engine!.getSelection().map((r) => r.id).join(",")]),
      { capture: true },
    );
  });
}

async function takePresses(page: Page): Promise<[number, number, string][]> {
  return page.evaluate(() => {
    const w = window as unknown as { __presses: [number, number, string][] };
    const taken = w.__presses;
    w.__presses = [];
    return taken;
  });
}

// A move to each window point, a press and a release there, as the mouse
// gives them. The events go to the browser one after the other without
// waiting for each to be handled; it handles them in the order sent.
async function pressEach(cdp: CDPSession, points: readonly Point[]): Promise<void> {
  const sent: Promise<unknown>[] = [];
  for (const [x, y] of points) {
    sent.push(
      cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", x, y, button: "none", buttons: 0 }),
      cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", buttons: 1, clickCount: 1 }),
      cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", buttons: 0, clickCount: 1 }),
    );
  }
  await Promise.all(sent);
}

// Whether the drawn pixels put a point within the reach of the ink, or
// beyond it, with the raster's slack.
const within = (x: { most: number }) => x.most <= REACH - RASTER;
const beyond = (x: { least: number }) => x.least > REACH + RASTER;

function lastIndex<T>(list: readonly T[], test: (x: T) => boolean): number {
  for (let i = list.length - 1; i >= 0; i--) if (test(list[i]!)) return i;
  return -1;
}

async function setSnapping(page: Page, on: boolean): Promise<void> {
  await page.evaluate((on) => {
    const engine = window.__qs.engine!;
    if (engine.snapEnabled !== on) engine.toggleSnap();
  }, on);
}

// One crossing of an element's stroke: a point of it as drawn (drawing-area
// pixels) and the direction across the stroke there.
interface Crossing {
  at: Point;
  across: Point;
}

// Each kind is drawn with its tool by real input over the same screen box
// from A to B (340 x 280) at every zoom, and crossed twice, away from its
// corners, anchors and the arrow's head.
const A: Point = [420, 220];
const B: Point = [760, 500];
const inBox = (fx: number, fy: number): Point => [A[0] + fx * (B[0] - A[0]), A[1] + fy * (B[1] - A[1])];
const between = (p: Point, q: Point, t: number): Point => [p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t];
// The crossing of the segment p-q at t along it, across it.
function crossingOf(p: Point, q: Point, t: number): Crossing {
  const length = Math.hypot(q[0] - p[0], q[1] - p[1]);
  return { at: between(p, q, t), across: [-(q[1] - p[1]) / length, (q[0] - p[0]) / length] };
}
const POLYGON: Point[] = [
  [420, 300],
  [560, 220],
  [760, 330],
  [690, 500],
  [470, 470],
];

async function dragBox(page: Page): Promise<void> {
  const mouse = canvasMouse(page);
  await mouse.move(...A);
  await mouse.down();
  await mouse.move(B[0], B[1], { steps: 8 });
  await mouse.up();
}

const kinds: { tool: string; draw: (page: Page) => Promise<void>; crossings: Crossing[] }[] = [
  // The left side (the closing side of a hand-drawn rectangle) and the bottom.
  { tool: "rect", draw: dragBox, crossings: [{ at: inBox(0, 0.3), across: [1, 0] }, { at: inBox(0.35, 1), across: [0, 1] }] },
  { tool: "circle", draw: dragBox, crossings: [{ at: inBox(0, 0.5), across: [1, 0] }, { at: inBox(0.5, 1), across: [0, 1] }] },
  // The left edge from the bottom corner up to the apex, and the base.
  { tool: "triangle", draw: dragBox, crossings: [crossingOf(inBox(0, 1), inBox(0.5, 0), 0.4), { at: inBox(0.7, 1), across: [0, 1] }] },
  // The upper left edge and the lower right one.
  { tool: "diamond", draw: dragBox, crossings: [crossingOf(inBox(0, 0.5), inBox(0.5, 0), 0.4), crossingOf(inBox(1, 0.5), inBox(0.5, 1), 0.6)] },
  {
    tool: "line",
    draw: async (page) => {
      const mouse = canvasMouse(page);
      await mouse.click(...A);
      await mouse.click(...B);
      await page.keyboard.press("Enter");
    },
    crossings: [crossingOf(A, B, 0.3), crossingOf(A, B, 0.7)],
  },
  {
    // Its head at B, pressed first.
    tool: "arrow",
    draw: async (page) => {
      const mouse = canvasMouse(page);
      await mouse.click(...B);
      await mouse.move(...between(A, B, 0.5), { steps: 4 });
      await mouse.click(...A);
    },
    crossings: [crossingOf(A, B, 0.25), crossingOf(A, B, 0.6)],
  },
  {
    // Closed by a click next to its first point.
    tool: "polygon",
    draw: async (page) => {
      const mouse = canvasMouse(page);
      for (const p of POLYGON) await mouse.click(...p);
      await mouse.click(POLYGON[0]![0] + 1, POLYGON[0]![1] + 1);
    },
    crossings: [crossingOf(POLYGON[0]!, POLYGON[1]!, 0.5), crossingOf(POLYGON[2]!, POLYGON[3]!, 0.5)],
  },
];

describe("hits and grabs of the drawing tools under real input", () => {
  let h: Harness;
  let origin: Point;
  let cdp: CDPSession;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
    await openWorkspace(h);
    origin = await hostOrigin(h.page);
    cdp = await h.context.newCDPSession(h.page);
    await recordPresses(h.page);
  });
  after(async () => {
    await h?.close();
  });

  for (const kind of kinds) {
    for (const sloppiness of [0, 1, 2]) {
      test(`${kind.tool} at sloppiness ${sloppiness}: every press on its ink or within ${REACH} px of it grabs it, every press beyond misses`, async () => {
        const page = h.page;
        const failures: string[] = [];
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
            await page.evaluate((tool) => window.__qs.engine!.setTool(tool), kind.tool);
            await kind.draw(page);
            const made = await records(page);
            assert.equal(made.length, 1, `${name}: the ${kind.tool} tool made one element`);
            const id = made[0]!.qsId as string;
            // The presses are made with the rectangle tool. The ink is read
            // as drawn, with nothing selected (a frame would show over it)
            // and the pointer away from it.
            await page.evaluate(() => window.__qs.engine!.setTool("rect"));
            await canvasMouse(page).move(60, 680);
            await sceneDrawn(page);
            assert.equal(await page.evaluate(() => window.__qs.engine!.getSelection().length), 0, `${name}: nothing selected`);
            const pressed: { p: Point; least: number; most: number; onInk: boolean }[] = [];
            for (const c of kind.crossings) {
              const ink = await inkWindow(page, Math.round(c.at[0]) - 44, Math.round(c.at[1]) - 44, 89, 89);
              // The pixels along the crossing, and of them the run from
              // BAND pixels outside the ink to BAND pixels past it.
              const line: { p: Point; least: number; most: number; onInk: boolean }[] = [];
              for (let t = -40; t <= 40; t++) {
                const p: Point = [Math.round(c.at[0] + c.across[0] * t) + 0.5, Math.round(c.at[1] + c.across[1] * t) + 0.5];
                const last = line[line.length - 1];
                if (last && last.p[0] === p[0] && last.p[1] === p[1]) continue;
                line.push({ p, ...inkDistance(ink, p) });
              }
              const first = line.findIndex((x) => x.least <= BAND);
              const end = lastIndex(line, (x) => x.least <= BAND);
              const run = line.slice(first, end + 1);
              assert.ok(first > 0 && end < line.length - 1 && run.some((x) => x.onInk), `${name}: ink drawn across ${c.at}`);
              // On each side of the ink only the pixels where the reach falls
              // may go either way: those the drawn pixels put neither surely
              // within it nor surely beyond, one or two (three where the
              // crossing steps diagonally, by less than a pixel).
              const inkFrom = run.findIndex((x) => x.onInk);
              const inkTo = lastIndex(run, (x) => x.onInk);
              const open = (side: typeof run) => side.filter((x) => !within(x) && !beyond(x)).length;
              assert.ok(open(run.slice(0, inkFrom)) <= 3 && open(run.slice(inkTo + 1)) <= 3, `${name}: the reach across ${c.at} falls on at most three pixels a side`);
              pressed.push(...run);
            }
            await takePresses(page);
            const at = pressed.map((x): Point => [origin[0] + x.p[0], origin[1] + x.p[1]]);
            await pressEach(cdp, at);
            const got = await takePresses(page);
            assert.deepEqual(
              got.map(([x, y]) => [x, y]),
              at,
              `${name}: every press released where it was made, in order`,
            );
            pressed.forEach((x, i) => {
              const grabbed = got[i]![2] === id;
              if ((within(x) && !grabbed) || (beyond(x) && grabbed)) {
                const where = x.onInk ? "on the ink" : `${x.least.toFixed(2)}-${x.most.toFixed(2)} px from the ink`;
                failures.push(`${name}: the press at ${x.p} ${where} ${grabbed ? "grabbed" : "missed"}`);
              }
            });
            assert.equal((await records(page)).length, 1, `${name}: the presses drew nothing`);
          }
        }
        assert.deepEqual(failures, []);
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
