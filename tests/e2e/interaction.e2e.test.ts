// The drawing area under real mouse and keyboard input: panning, wheel
// zoom, selecting, moving, scaling, rotating and erasing.
//
// tests/e2e/fixtures/interactive.json at zoom 1 (boxes include strokes):
//   rect-a     (200, 200)-(304, 264)  red, 4 px blue stroke
//   rect-b     (400, 200)-(480, 280)  green
//   ellipse-c  (600, 200)-(700, 260)  yellow
//   rect-d     (200, 450)-(320, 530)  cyan
//   rect-e     (800, 450)-(902, 552)  magenta, 2 px white stroke
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, drag, near, nextFrame, openWorkspace, record, records, screenOf, selectedIds, stored, viewport, type Point } from "./workspace";

const SCENE = "/fixtures/interactive.json";
const ALL_IDS = ["ellipse-c", "rect-a", "rect-b", "rect-d", "rect-e"];
// A point of the canvas with nothing under it.
const EMPTY: Point = [700, 650];
const RED = [255, 0, 0, 255];

describe("the drawing area under real input", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  const pans: { name: string; pan: (from: Point, to: Point) => Promise<void> }[] = [
    {
      name: "Space held and a left drag",
      pan: async (from, to) => {
        await h.page.keyboard.down("Space");
        await drag(h.page, from, to);
        await h.page.keyboard.up("Space");
      },
    },
    { name: "a middle-button drag", pan: (from, to) => drag(h.page, from, to, { button: "middle" }) },
  ];
  for (const p of pans) {
    test(`${p.name} pans the view by the drag`, async () => {
      await openWorkspace(h, SCENE);
      const before = await viewport(h.page);
      const renders = await h.page.evaluate(() => window.__qs.engine!.frameStats().layerRenders);
      // Starting on a shape: a pan press never grabs it.
      await p.pan([250, 230], [190, 270]);
      const after = await viewport(h.page);
      assert.deepEqual(after, [before[0], 0, 0, before[3], before[4]! - 60, before[5]! + 40]);
      assert.deepEqual(await selectedIds(h.page), [], "nothing was selected");
      assert.deepEqual((await record(h.page, "rect-a")).left, 200, "nothing moved");
      await nextFrame(h.page);
      // The scene moved with the view, from the same layer.
      assert.deepEqual(await canvasPixels(h.page, [[250 - 60, 230 + 40]]), [RED]);
      const rendersAfter = await h.page.evaluate(() => window.__qs.engine!.frameStats().layerRenders);
      assert.equal(rendersAfter, renders, "a pan draws the scene layer again only past its margin");
    });
  }

  test("the wheel zooms about the pointer", async () => {
    await openWorkspace(h, SCENE);
    const at: Point = [640, 380];
    const [a0, , , , e0, f0] = (await viewport(h.page)) as number[];
    const scenePoint = [(at[0] - e0!) / a0!, (at[1] - f0!) / a0!];
    await canvasMouse(h.page).move(at[0], at[1]);
    await canvasMouse(h.page).wheel(0, 100);
    await h.page.waitForFunction(() => window.__qs.engine!.getZoom() !== 1);
    const [a, b, c, d, e, f] = (await viewport(h.page)) as number[];
    near(a!, 0.999 ** 100, 1e-6, "zoom");
    assert.equal(a, d);
    assert.deepEqual([b, c], [0, 0]);
    near((at[0] - e!) / a!, scenePoint[0]!, 1e-6, "scene x under the pointer");
    near((at[1] - f!) / a!, scenePoint[1]!, 1e-6, "scene y under the pointer");
    // The scene is drawn at the new zoom: inside rect-a's fill near its
    // right edge, and just right of it.
    await nextFrame(h.page);
    const [inside, outside] = await canvasPixels(h.page, [await screenOf(h.page, [296, 250]), await screenOf(h.page, [318, 250])]);
    assert.deepEqual(inside, RED);
    assert.deepEqual(outside, [0, 0, 0, 0]);
  });

  const clicks: { name: string; at: Point; want: string[] }[] = [
    { name: "a rectangle", at: [250, 230], want: ["rect-a"] },
    { name: "an ellipse", at: [650, 230], want: ["ellipse-c"] },
    { name: "empty canvas", at: EMPTY, want: [] },
  ];
  for (const c of clicks) {
    test(`a click on ${c.name} selects ${c.want.join(", ") || "nothing"}`, async () => {
      await openWorkspace(h, SCENE);
      // Something selected first, so that a click on nothing must clear it.
      await canvasMouse(h.page).click(440, 240);
      assert.deepEqual(await selectedIds(h.page), ["rect-b"]);
      await canvasMouse(h.page).click(c.at[0], c.at[1]);
      assert.deepEqual(await selectedIds(h.page), c.want);
      assert.equal((await selectedIds(h.page)).length, c.want.length);
    });
  }

  test("the overlay shows the selection's handles", async () => {
    await openWorkspace(h, SCENE);
    // Inside the bottom-right handle of rect-a, outside the rect.
    const handle: Point = [306, 266];
    assert.deepEqual(await canvasPixels(h.page, [handle]), [[0, 0, 0, 0]]);
    await canvasMouse(h.page).click(250, 230);
    await nextFrame(h.page);
    assert.deepEqual(await canvasPixels(h.page, [handle]), [[255, 255, 255, 255]]);
  });

  test("a rubber band across shapes selects those it touches", async () => {
    await openWorkspace(h, SCENE);
    await drag(h.page, [150, 150], [520, 300]);
    assert.deepEqual(await selectedIds(h.page), ["rect-a", "rect-b"]);
    // From the canvas area's lower right, above the status bar and left of
    // the properties panel that the first selection brought.
    await drag(h.page, [915, 640], [150, 150]);
    assert.deepEqual(await selectedIds(h.page), ALL_IDS);
  });

  const moves: { name: string; zoomIn: boolean; by: Point }[] = [
    // Moves that keep the scene's bounds, so that only the scene's version
    // tells that the drawing changed, and that bring no edge, centre or
    // anchor near another's, so that nothing snaps.
    { name: "at zoom 1", zoomIn: false, by: [37, 40] },
    { name: "after a wheel zoom", zoomIn: true, by: [41, 29] },
  ];
  for (const m of moves) {
    test(`dragging a shape ${m.name} moves it by the drag in scene units`, async () => {
      await openWorkspace(h, SCENE);
      if (m.zoomIn) {
        await canvasMouse(h.page).move(600, 400);
        await canvasMouse(h.page).wheel(0, 100);
        await h.page.waitForFunction(() => window.__qs.engine!.getZoom() !== 1);
      }
      const zoom = (await viewport(h.page))[0]!;
      const others = async () => (await records(h.page)).filter((r) => r.qsId !== "rect-a");
      const othersBefore = await others();
      const start = await record(h.page, "rect-a");
      const from = await screenOf(h.page, [250, 230]);
      const to: Point = [from[0] + m.by[0], from[1] + m.by[1]];
      const renders = await h.page.evaluate(() => window.__qs.engine!.frameStats().layerRenders);
      await drag(h.page, from, to);
      const end = await record(h.page, "rect-a");
      assert.equal(end.left, stored(start.left + m.by[0] / zoom), "left");
      assert.equal(end.top, stored(start.top + m.by[1] / zoom), "top");
      assert.deepEqual(await others(), othersBefore, "only the dragged shape moved");
      await nextFrame(h.page);
      const renders2 = await h.page.evaluate(() => window.__qs.engine!.frameStats().layerRenders);
      assert.ok(renders2 > renders, "the changed scene is drawn again");
      // The shape shows where it went and no longer where it was.
      const [gone] = await canvasPixels(h.page, [await screenOf(h.page, [start.left + 2 + 4, start.top + 2 + 4])]);
      const [here] = await canvasPixels(h.page, [await screenOf(h.page, [end.left + 50, end.top + 30])]);
      assert.deepEqual(here, RED);
      assert.notDeepEqual(gone, RED);
    });
  }

  // rect-a's frame is (200, 200)-(304, 264): 104 × 64 with its stroke.
  const corners: { name: string; press: Point; anchor: Point; to: Point }[] = [
    { name: "bottom-right", press: [304 + 4, 264 + 4], anchor: [200, 200], to: [360, 300] },
    { name: "top-left", press: [200 - 3, 200 - 5], anchor: [304, 264], to: [150, 170] },
  ];
  for (const c of corners) {
    test(`the ${c.name} corner handle scales the shape about the opposite corner`, async () => {
      await openWorkspace(h, SCENE);
      await canvasMouse(h.page).click(250, 230);
      assert.deepEqual(await selectedIds(h.page), ["rect-a"]);
      await drag(h.page, c.press, c.to);
      const r = await record(h.page, "rect-a");
      const width = Math.abs(c.to[0] - c.anchor[0]);
      const height = Math.abs(c.to[1] - c.anchor[1]);
      assert.equal(r.scaleX, stored(width / 104), "scaleX");
      assert.equal(r.scaleY, stored(height / 64), "scaleY");
      assert.equal(r.left, Math.min(c.anchor[0], c.to[0]), "left");
      assert.equal(r.top, Math.min(c.anchor[1], c.to[1]), "top");
      assert.equal(r.angle, 0);
    });
  }

  // The rotation handle sits 28 px above the middle of the frame's top edge;
  // the frame turns about its centre (252, 232).
  const turns: { name: string; to: Point; angle: number }[] = [
    { name: "a clockwise quarter turn", to: [312, 232], angle: 90 },
    { name: "an anticlockwise quarter turn", to: [192, 232], angle: 270 },
  ];
  for (const t of turns) {
    test(`the rotation handle: ${t.name}`, async () => {
      await openWorkspace(h, SCENE);
      await canvasMouse(h.page).click(250, 230);
      await drag(h.page, [252, 200 - 28], t.to, { steps: 10 });
      const r = await record(h.page, "rect-a");
      assert.equal(r.angle, t.angle);
      assert.deepEqual([r.scaleX, r.scaleY], [1, 1]);
      assert.deepEqual(await selectedIds(h.page), ["rect-a"]);
    });
  }

  test("the Eraser tool, chosen in the dock, erases the shape clicked", async () => {
    await openWorkspace(h, SCENE);
    // The accessible names of the dock buttons that show as pressed.
    const pressed = () =>
      h.page.evaluate(() =>
        Array.from(document.querySelectorAll('.drawing-dock [aria-pressed="true"]'), (b) => b.getAttribute("aria-label")),
      );
    assert.deepEqual(await pressed(), ["Select (V)"]);
    await h.page.getByRole("button", { name: "Eraser (E)" }).click();
    assert.deepEqual(await pressed(), ["Eraser (E)"]);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "eraser");

    await canvasMouse(h.page).click(440, 240);
    const left = await records(h.page);
    assert.equal(left.length, 4);
    assert.deepEqual(left.map((r) => r.qsId).sort(), ALL_IDS.filter((id) => id !== "rect-b"));
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 4);
    // A click on nothing erases nothing.
    await canvasMouse(h.page).click(EMPTY[0], EMPTY[1]);
    assert.equal((await records(h.page)).length, 4);

    // The dock follows the engine's tool, however it changes.
    await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
    assert.deepEqual(await pressed(), ["Select (V)"]);
  });
});
