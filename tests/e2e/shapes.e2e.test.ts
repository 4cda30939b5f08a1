// The shape tools under real mouse input: drag shapes, the pencil, the
// free polygon and the bucket.
//
// tests/e2e/fixtures/strokes.json: four straight strokes crossing at the
// corners of the square (180, 200)-(420, 400), ids top, right, bottom, left.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, drag, hostOrigin, near, nextFrame, openWorkspace, records, type SceneRecord } from "./workspace";

function setTool(h: Harness, id: string): Promise<void> {
  return h.page.evaluate((t) => window.__qs.engine!.setTool(t), id);
}

function setStyle(h: Harness, partial: Record<string, unknown>): Promise<void> {
  return h.page.evaluate((p) => window.__qs.engine!.setStyle(p), partial);
}

async function last(h: Harness): Promise<SceneRecord> {
  const all = await records(h.page);
  assert.ok(all.length > 0, "an element was made");
  return all[all.length - 1]!;
}

describe("the shape tools under real input", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  test("a rectangle chosen in the dock and dragged from (10, 10) to (110, 60) has its outer corner at the press", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0, strokeWidth: 3 });
    await h.page.getByRole("button", { name: "Rectangle (R)", exact: true }).click();
    await drag(h.page, [10, 10], [110, 60]);
    const r = await last(h);
    assert.deepEqual([r.type, r.qsKind, r.left, r.top, r.width, r.height], ["Rect", "rect", 10, 10, 100, 50]);
    assert.equal(r.strokeWidth, 3);
    assert.equal((r.qsId as string).length, 8);
  });

  const modifiers: { name: string; keys: string[]; to: [number, number]; box: [number, number, number, number] }[] = [
    { name: "Shift makes a square", keys: ["Shift"], to: [180, 130], box: [100, 100, 80, 80] },
    { name: "Alt centres on the press", keys: ["Alt"], to: [160, 130], box: [40, 70, 120, 60] },
    { name: "Shift and Alt make a centred square", keys: ["Shift", "Alt"], to: [160, 130], box: [40, 40, 120, 120] },
    { name: "a flat drag keeps a side of 1", keys: [], to: [180, 100], box: [100, 100, 80, 1] },
  ];
  for (const m of modifiers) {
    test(`rectangle drags: ${m.name}`, async () => {
      await openWorkspace(h);
      await setStyle(h, { sloppiness: 0 });
      await setTool(h, "rect");
      const mouse = canvasMouse(h.page);
      await mouse.move(100, 100);
      await mouse.down();
      for (const k of m.keys) await h.page.keyboard.down(k);
      await mouse.move(m.to[0], m.to[1], { steps: 5 });
      await mouse.up();
      for (const k of m.keys) await h.page.keyboard.up(k);
      const r = await last(h);
      assert.deepEqual([r.left, r.top, r.width, r.height], m.box);
    });
  }

  test("a press and release on one spot with a drag tool makes nothing", async () => {
    await openWorkspace(h);
    await setTool(h, "rect");
    await canvasMouse(h.page).click(100, 100);
    assert.equal((await records(h.page)).length, 0);
  });

  test("each sloppiness level draws the rectangle clean, sketchy or rough, and a hatch fills with a tile", async () => {
    await openWorkspace(h);
    await setStyle(h, { fill: "#ff0000", fillHatch: "solid" });
    await setTool(h, "rect");
    const made: SceneRecord[] = [];
    for (const level of [0, 1, 2]) {
      await setStyle(h, { sloppiness: level });
      // Below the tool strip that the rectangle tool shows under the dock.
      await drag(h.page, [100 + 200 * level, 250], [260 + 200 * level, 370]);
      made.push(await last(h));
    }
    assert.deepEqual(
      made.map((r) => [r.type, (r.qsSloppy as { level?: number } | undefined)?.level ?? null, r.fill]),
      [["Rect", null, "#ff0000"], ["Path", 1, "#ff0000"], ["Path", 2, "#ff0000"]],
    );
    await nextFrame(h.page);
    assert.deepEqual(await canvasPixels(h.page, [[180, 310], [380, 310], [580, 310]]), [
      [255, 0, 0, 255],
      [255, 0, 0, 255],
      [255, 0, 0, 255],
    ]);

    await setStyle(h, { sloppiness: 0, fillHatch: "crosshatch" });
    await drag(h.page, [100, 400], [300, 560]);
    const hatched = await last(h);
    assert.equal(hatched.qsFillHatch, "crosshatch");
    assert.equal(typeof hatched.fill, "object", "a hatch fills with a pattern");
    await nextFrame(h.page);
    const row: [number, number][] = [];
    for (let x = 120; x < 280; x += 1) row.push([x, 480]);
    const pixels = await canvasPixels(h.page, row);
    const red = pixels.filter((p) => p[0] > 200 && p[1] < 80).length;
    assert.ok(red > 0 && red < row.length, `a hatch leaves gaps between its lines (${red} of ${row.length} red)`);
  });

  const dragShapes: { tool: string; type: string }[] = [
    { tool: "rect", type: "Rect" },
    { tool: "circle", type: "Ellipse" },
    { tool: "triangle", type: "Path" },
    { tool: "diamond", type: "Path" },
    { tool: "cloud", type: "Path" },
    { tool: "blockarrow", type: "Path" },
  ];
  for (const shape of dragShapes) {
    test(`a ${shape.tool} drag makes one ${shape.tool} over the dragged box in one history step`, async () => {
      await openWorkspace(h);
      await setStyle(h, { sloppiness: 0 });
      await setTool(h, shape.tool);
      const steps = await h.page.evaluate(() => window.__qs.engine!.historyLength());
      // Below the tool strip that the tool shows under the dock.
      await drag(h.page, [200, 300], [440, 480]);
      const all = await records(h.page);
      assert.equal(all.length, 1);
      const made = all[0]!;
      assert.equal(made.qsKind, shape.tool);
      assert.equal(made.type, shape.type);
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.historyLength()), steps + 1);
      const bounds = await h.page.evaluate(() => window.__qs.engine!.contentBounds());
      assert.ok(bounds, "the shape has a box");
      const [left, top, width, height] = bounds!;
      near(left, 200, 4, "left");
      near(top, 300, 4, "top");
      near(left + width, 440, 4, "right");
      near(top + height, 480, 4, "bottom");
    });
  }

  test("the pencil leaves a filled stroke with its centre line along the drag", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0, stroke: "#ff0000", strokeWidth: 6 });
    await setTool(h, "pencil");
    const mouse = canvasMouse(h.page);
    await mouse.move(200, 300);
    await mouse.down();
    for (let x = 210; x <= 600; x += 10) await mouse.move(x, 300 + Math.round(20 * Math.sin(x / 40)));
    await mouse.up();
    const stroke = await last(h);
    assert.equal(stroke.qsKind, "pencil");
    assert.equal(stroke.type, "Path");
    assert.equal(stroke.fill, "#ff0000");
    const centre = (stroke.qsPencil as { points: { x: number; y: number }[] }).points;
    assert.ok(centre.length >= 3, "the centre line keeps the bends");
    near(centre[0]!.x, 200, 0.01, "first centre point");
    near(centre[centre.length - 1]!.x, 600, 0.01, "last centre point");
    await nextFrame(h.page);
    const [pixel] = await canvasPixels(h.page, [[400, 300 + Math.round(20 * Math.sin(10))]]);
    assert.deepEqual(pixel, [255, 0, 0, 255], "the stroke is drawn under the pointer's path");
  });

  test("free polygon clicks close on the first vertex", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0 });
    await setTool(h, "polygon");
    const mouse = canvasMouse(h.page);
    for (const [x, y] of [[200, 200], [400, 220], [300, 400], [202, 203]] as const) await mouse.click(x, y);
    const polygon = await last(h);
    assert.equal(polygon.qsKind, "polygon");
    assert.equal((await records(h.page)).length, 1);
    const bounds = (await h.page.evaluate(() => window.__qs.engine!.contentBounds()))!;
    near(bounds[0], 200, 3, "left");
    near(bounds[0] + bounds[2], 400, 3, "right");
    near(bounds[1] + bounds[3], 400, 3, "bottom");
  });

  test("Escape drops a free polygon being placed; a double click closes one", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0 });
    await setTool(h, "polygon");
    const mouse = canvasMouse(h.page);
    const steps = await h.page.evaluate(() => window.__qs.engine!.historyLength());
    await mouse.click(200, 200);
    await mouse.click(400, 200);
    await mouse.move(300, 300);
    await h.page.keyboard.press("Escape");
    assert.equal((await records(h.page)).length, 0);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.historyLength()), steps);
    // The workspace's Escape also returns to the select tool.
    await setTool(h, "polygon");
    await mouse.click(200, 200);
    await mouse.click(400, 200);
    const [left, top] = await hostOrigin(h.page);
    await h.page.mouse.dblclick(left + 300, top + 350);
    const polygon = await last(h);
    assert.equal(polygon.qsKind, "polygon");
    const [, boxTop, , boxHeight] = (await h.page.evaluate(() => window.__qs.engine!.contentBounds()))!;
    near(boxTop + boxHeight, 350, 3, "the double click placed the last vertex");
  });

  test("the n-gon tool drags a regular polygon of the style's side count out of its centre", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0, polygonSides: 5, strokeWidth: 0 });
    await setTool(h, "ngon");
    await drag(h.page, [300, 300], [300, 200]);
    const polygon = await last(h);
    assert.equal(polygon.qsKind, "polygon");
    assert.equal((polygon.points as unknown[]).length, 5);
  });

  test("the bucket fills the square the strokes enclose, and the fill follows a moved stroke", async () => {
    await openWorkspace(h, "/fixtures/strokes.json");
    await setStyle(h, { fill: "#00ff00", fillHatch: "solid", opacity: 1 });
    await setTool(h, "bucket");
    await canvasMouse(h.page).click(300, 300);
    const all = await records(h.page);
    assert.equal(all.length, 5);
    const region = all[0]!;
    assert.equal(region.qsKind, "paint-region");
    assert.equal(region.fillRule, "evenodd");
    assert.deepEqual(
      [...(region.qsPaintRegion as { sources: string[] }).sources].sort(),
      ["bottom", "left", "right", "top"],
    );
    await nextFrame(h.page);
    const inside = await canvasPixels(h.page, [[300, 300], [250, 350]]);
    assert.deepEqual(inside, [[0, 255, 0, 255], [0, 255, 0, 255]]);
    const [outside] = await canvasPixels(h.page, [[500, 300]]);
    assert.notDeepEqual(outside, [0, 255, 0, 255]);

    // The right stroke dragged 8 to the right, still short of the ends of
    // the top and bottom strokes: the region widens with it. Ctrl keeps its
    // right edge from snapping onto theirs.
    await setTool(h, "select");
    await h.page.keyboard.down("Control");
    await drag(h.page, [420, 300], [428, 300]);
    await h.page.keyboard.up("Control");
    await nextFrame(h.page);
    const moved = (await records(h.page)).find((r) => r.qsId === "right")!;
    near(moved.left, 428, 0.5, "the right stroke moved");
    await canvasMouse(h.page).click(900, 650);  // drops the selection frame
    await nextFrame(h.page);
    const [widened] = await canvasPixels(h.page, [[424, 300]]);
    assert.deepEqual(widened, [0, 255, 0, 255]);
  });
});
