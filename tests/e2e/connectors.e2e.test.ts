// Arrows, lines and splines under real mouse and keyboard input: drawing,
// binding to shapes, following them as they move, scale and turn, dragging
// the end handles, undo and redo of each step, and a binding to a shape the
// stored scene lacks, kept until the shape comes back.
//
// Two rectangles drawn with the rectangle tool at zoom 1, 3 px strokes:
//   A (100, 350)-(200, 430), B (400, 350)-(500, 430), C (400, 550)-(500, 630).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import {
  canvasMouse,
  drag,
  drawRect,
  near,
  openWorkspace,
  records,
  seedStoredScenes,
  storedScene,
  storedScenes,
  until,
  untilToast,
  type Point,
  type SceneRecord,
  type StoredScene,
} from "./workspace";

interface ArrowRecord {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}
interface Bind {
  id: string;
  point: string;
}

function setTool(h: Harness, id: string): Promise<void> {
  return h.page.evaluate((t) => window.__qs.engine!.setTool(t), id);
}

function ofKind(all: SceneRecord[], kind: string): SceneRecord[] {
  return all.filter((r) => r.qsKind === kind);
}

async function only(h: Harness, kind: string): Promise<SceneRecord> {
  const found = ofKind(await records(h.page), kind);
  assert.equal(found.length, 1, `one ${kind}`);
  return found[0]!;
}

async function byId(h: Harness, id: string): Promise<SceneRecord> {
  const found = (await records(h.page)).find((r) => r.qsId === id);
  assert.ok(found, `the scene holds ${id}`);
  return found;
}

// An anchor of a rectangle record ("left", "right", "top", "bottom") in the
// scene, through its placement: the box without the stroke around the
// centre, scaled and turned about the top-left origin.
function anchor(r: SceneRecord, side: string): Point {
  const sx = Number(r.scaleX ?? 1), sy = Number(r.scaleY ?? 1), sw = Number(r.strokeWidth ?? 0);
  const w = Number(r.width), hgt = Number(r.height);
  const t = (Number(r.angle ?? 0) * Math.PI) / 180;
  const turn = (x: number, y: number): Point => [x * Math.cos(t) - y * Math.sin(t), x * Math.sin(t) + y * Math.cos(t)];
  const c = turn((sx * (w + sw)) / 2, (sy * (hgt + sw)) / 2);
  const centre: Point = [Number(r.left) + c[0], Number(r.top) + c[1]];
  const local: Record<string, Point> = { left: [-w / 2, 0], right: [w / 2, 0], top: [0, -hgt / 2], bottom: [0, hgt / 2] };
  const o = turn(sx * local[side]![0], sy * local[side]![1]);
  return [centre[0] + o[0], centre[1] + o[1]];
}

function ends(r: SceneRecord): ArrowRecord {
  return r.qsArrow as ArrowRecord;
}

function expectOn(got: Point, want: Point, what: string, tolerance = 1e-3): void {
  near(got[0], want[0], tolerance, `${what} x`);
  near(got[1], want[1], tolerance, `${what} y`);
}

describe("connectors under real input", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  // Opens an empty workspace with A and B drawn, and an arrow from A's right
  // side to B's left side: the head pressed first, a little left of B, then
  // the tail a little right of A.
  // `dy` moves the whole drawing down; by default it lies below the tool
  // strip of the rectangle tool.
  async function twoShapesAndAnArrow(dy = 250): Promise<{ a: string; b: string; arrow: string }> {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.setStyle({ sloppiness: 0, strokeWidth: 3, fill: "#ff0000", fillHatch: "solid" }));
    await drawRect(h.page, [100, 100 + dy], [200, 180 + dy]);
    await drawRect(h.page, [400, 100 + dy], [500, 180 + dy]);
    const [a, b] = ofKind(await records(h.page), "rect");
    await setTool(h, "arrow");
    const mouse = canvasMouse(h.page);
    await mouse.click(393, 141 + dy);
    await mouse.move(300, 200 + dy, { steps: 4 });
    await mouse.click(208, 138 + dy);
    await setTool(h, "select");
    const arrow = await only(h, "arrow");
    return { a: a!.qsId as string, b: b!.qsId as string, arrow: arrow.qsId as string };
  }

  async function expectFollows(ids: { a: string; b: string; arrow: string }, what: string): Promise<void> {
    const arrow = await byId(h, ids.arrow);
    // Scales and turns are stored to 4 decimals.
    expectOn([ends(arrow).x2, ends(arrow).y2], anchor(await byId(h, ids.b), "left"), `${what}: head on B`, 0.01);
    expectOn([ends(arrow).x1, ends(arrow).y1], anchor(await byId(h, ids.a), "right"), `${what}: tail on A`, 0.01);
  }

  test("an arrow drawn head first binds both ends and follows a moved, scaled and turned shape", async () => {
    const ids = await twoShapesAndAnArrow();
    const arrow = await byId(h, ids.arrow);
    assert.deepEqual(arrow.qsEndBind as Bind, { id: ids.b, point: "left" });
    assert.deepEqual(arrow.qsStartBind as Bind, { id: ids.a, point: "right" });
    await expectFollows(ids, "drawn");
    const steps: { name: string; run: () => Promise<void> }[] = [
      { name: "moved", run: () => drag(h.page, [450, 400], [470, 480]) },
      {
        name: "scaled",
        run: async () => {
          const b = await byId(h, ids.b);
          const right = Number(b.left) + Number(b.width) + 3, bottom = Number(b.top) + Number(b.height) + 3;
          await drag(h.page, [right + 3, bottom + 3], [right + 40, bottom + 20]);
        },
      },
      {
        name: "turned",
        run: async () => {
          // The rotation handle, 28 px above the middle of the frame's top
          // edge, taken round to the right of the centre: a quarter turn.
          const b = await byId(h, ids.b);
          const width = (Number(b.width) + 3) * Number(b.scaleX ?? 1), height = (Number(b.height) + 3) * Number(b.scaleY ?? 1);
          const cx = Number(b.left) + width / 2, cy = Number(b.top) + height / 2;
          await drag(h.page, [cx, Number(b.top) - 28], [cx + 80, cy], { steps: 10 });
        },
      },
    ];
    const history: ArrowRecord[] = [ends(arrow)];
    for (const step of steps) {
      await canvasMouse(h.page).click(450 + (step.name === "moved" ? 0 : 20), 400 + (step.name === "moved" ? 0 : 80));
      await step.run();
      await expectFollows(ids, step.name);
      history.push(ends(await byId(h, ids.arrow)));
    }
    assert.notEqual(Number((await byId(h, ids.b)).angle ?? 0), 0, "B was turned");
    // Undo walks the arrow back step by step with its shape; redo forward.
    for (let i = history.length - 2; i >= 0; i--) {
      await h.page.evaluate(() => window.__qs.engine!.undo());
      assert.deepEqual(ends(await byId(h, ids.arrow)), history[i], `undo to step ${i}`);
    }
    for (let i = 1; i < history.length; i++) {
      await h.page.evaluate(() => window.__qs.engine!.redo());
      assert.deepEqual(ends(await byId(h, ids.arrow)), history[i], `redo to step ${i}`);
    }
  });

  test("both shapes moved in a multi-selection carry the arrow's ends", async () => {
    const ids = await twoShapesAndAnArrow();
    const mouse = canvasMouse(h.page);
    await mouse.click(150, 390);
    await h.page.keyboard.down("Shift");
    await mouse.click(450, 390);
    await h.page.keyboard.up("Shift");
    await drag(h.page, [450, 390], [480, 510], { steps: 8 });
    assert.equal(Number((await byId(h, ids.a)).top), 350 + 120, "A moved");
    await expectFollows(ids, "multi-selection");
  });

  test("an end handle dragged to empty space frees the end; dragged onto another shape binds it there", async () => {
    const ids = await twoShapesAndAnArrow();
    await drawRect(h.page, [400, 550], [500, 630]);
    const c = ofKind(await records(h.page), "rect")[2]!;
    await setTool(h, "select");
    // Select the arrow on its shaft, then drag its head handle away.
    await canvasMouse(h.page).click(300, 390);
    const head = ends(await byId(h, ids.arrow));
    await drag(h.page, [head.x2, head.y2], [330, 500]);
    let arrow = await byId(h, ids.arrow);
    assert.equal(arrow.qsEndBind, undefined, "the head is free");
    assert.deepEqual([ends(arrow).x2, ends(arrow).y2], [330, 500]);
    assert.deepEqual(arrow.qsStartBind as Bind, { id: ids.a, point: "right" }, "the tail stays bound");
    // Onto C's top, a few pixels off: bound and put on the anchor.
    const top = anchor(c, "top");
    await drag(h.page, [330, 500], [top[0] + 4, top[1] - 6]);
    arrow = await byId(h, ids.arrow);
    assert.deepEqual(arrow.qsEndBind as Bind, { id: c.qsId, point: "top" });
    expectOn([ends(arrow).x2, ends(arrow).y2], top, "head on C");
    // Each drag was one step.
    await h.page.evaluate(() => window.__qs.engine!.undo());
    assert.deepEqual([ends(await byId(h, ids.arrow)).x2, ends(await byId(h, ids.arrow)).y2], [330, 500]);
    await h.page.evaluate(() => window.__qs.engine!.undo());
    assert.deepEqual((await byId(h, ids.arrow)).qsEndBind as Bind, { id: ids.b, point: "left" });
  });

  test("the properties panel changes a selected arrow's route and caps, one undo step each", async () => {
    const ids = await twoShapesAndAnArrow(250);
    const drawn = await byId(h, ids.arrow);
    const index = (await records(h.page)).findIndex((r) => r.qsId === ids.arrow);
    await h.page.evaluate((i) => window.__qs.engine!.selectObjects([i]), index);
    const P = ".properties-panel-float";
    await h.page.locator(`${P} select[aria-label="Connector route"]`).waitFor();
    const position = () => h.page.evaluate(() => (window.__qs.engine!.wasm as unknown as { historyPosition(): number }).historyPosition());
    const steps: { what: string; act: () => Promise<unknown>; want: Record<string, string> }[] = [
      { what: "route", act: () => h.page.locator(`${P} select[aria-label="Connector route"]`).selectOption("elbow-v"), want: { route: "elbow-v", startCap: "none", endCap: "closed" } },
      { what: "start cap", act: () => h.page.locator(`${P} [data-row=cap-start] button[aria-label=Dot]`).click(), want: { route: "elbow-v", startCap: "dot", endCap: "closed" } },
      { what: "end cap", act: () => h.page.locator(`${P} [data-row=cap-end] button[aria-label=Open]`).click(), want: { route: "elbow-v", startCap: "dot", endCap: "open" } },
    ];
    for (const step of steps) {
      const before = await position();
      await step.act();
      await until(async () => {
        const q = (await byId(h, ids.arrow)).qsArrow as Record<string, unknown>;
        return Object.entries(step.want).every(([k, v]) => q[k] === v);
      }, `the ${step.what} reaches the stored arrow`);
      assert.equal(await position(), before + 1, `${step.what}: one undo step`);
      const arrow = await byId(h, ids.arrow);
      assert.deepEqual(arrow.qsEndBind as Bind, { id: ids.b, point: "left" }, `${step.what}: head still bound`);
      assert.deepEqual(arrow.qsStartBind as Bind, { id: ids.a, point: "right" }, `${step.what}: tail still bound`);
      for (const key of ["x1", "y1", "x2", "y2", "seed"]) {
        assert.equal((arrow.qsArrow as Record<string, unknown>)[key], (drawn.qsArrow as Record<string, unknown>)[key], `${step.what}: ${key} kept`);
      }
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.getSelection().length), 1, `${step.what}: the arrow stays selected`);
    }
    // One undo takes the end cap back, and only it.
    await h.page.evaluate(() => window.__qs.engine!.undo());
    const undone = (await byId(h, ids.arrow)).qsArrow as Record<string, unknown>;
    assert.deepEqual([undone.route, undone.startCap, undone.endCap], ["elbow-v", "dot", "closed"]);
  });

  test("a binding to a shape the stored scene lacks stays through the load, an edit, undo, redo and both saves; the shape brought back takes the arrow's head", async () => {
    // The scene stored without B: the arrow's head is bound to nothing in it.
    const ids = await twoShapesAndAnArrow();
    const drawn = await h.page.evaluate(() => window.__qs.engine!.toSceneJSON());
    const b = (drawn.objects as SceneRecord[]).find((r) => r.qsId === ids.b)!;
    const lacking = { ...drawn, objects: (drawn.objects as SceneRecord[]).filter((r) => r.qsId !== ids.b) };
    await seedStoredScenes(h, { entry: [storedScene("sceneLACKS", "Lacks B", { scene: lacking })], strings: { "quilorasketch:activeScene": "sceneLACKS" } });
    await openWorkspace(h, undefined, { keepScenes: true });
    const head = async (): Promise<Point> => {
      const arrow = await byId(h, ids.arrow);
      return [ends(arrow).x2, ends(arrow).y2];
    };
    const stored = await head();
    const bound = { id: ids.b, point: "left" };
    // Each step keeps the head's binding as stored and the head where it is
    // drawn, while the tail follows A.
    const expectKept = async (what: string, aTop: number) => {
      const arrow = await byId(h, ids.arrow);
      assert.deepEqual(arrow.qsEndBind as Bind, bound, `${what}: the head stays bound to B`);
      assert.deepEqual(await head(), stored, `${what}: the head stays where it is drawn`);
      const a = await byId(h, ids.a);
      assert.equal(Number(a.top), aTop, `${what}: A's place`);
      expectOn([ends(arrow).x1, ends(arrow).y1], anchor(a, "right"), `${what}: tail on A`, 0.01);
    };
    await expectKept("loaded", 350);
    // A dragged down by its fill, then the drag undone and redone by key.
    await setTool(h, "select");
    await drag(h.page, [150, 390], [150, 450], { steps: 8 });
    await expectKept("A moved", 410);
    await h.page.keyboard.press("Control+z");
    await until(async () => Number((await byId(h, ids.a)).top) === 350, "the move undone");
    await expectKept("undone", 350);
    await h.page.keyboard.press("Control+Shift+z");
    await until(async () => Number((await byId(h, ids.a)).top) === 410, "the move redone");
    await expectKept("redone", 410);
    // The stored scene and the saved sketch file keep the binding.
    const shown = await records(h.page);
    await until(async () => {
      const scene = (await storedScenes(h.page)).find((r) => r.id === "sceneLACKS");
      return JSON.stringify(scene?.scene?.objects) === JSON.stringify(shown);
    }, "the scene stored as shown");
    const downloading = h.page.waitForEvent("download");
    await h.page.keyboard.press("Control+s");
    const saved = JSON.parse(readFileSync(await (await downloading).path(), "utf8")) as StoredScene;
    assert.deepEqual(saved.scene!.objects, shown, "the sketch file holds the scene as shown");

    // The file with B put back, 100 lower, opened: B dragged right takes the
    // head onto its left side, and the tail stays on A.
    const withB = { ...saved, scene: { ...saved.scene!, objects: [...saved.scene!.objects!, { ...b, top: Number(b.top) + 100 }] } };
    const choosing = h.page.waitForEvent("filechooser");
    await h.page.evaluate(() => window.__qs.app!.openSketchFile());
    await (await choosing).setFiles({ name: "With B.quilorasketch", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(withB)) });
    await untilToast(h.page, "Imported sketch");
    assert.deepEqual((await byId(h, ids.arrow)).qsEndBind as Bind, bound, "opened: the head bound to B");
    await drag(h.page, [450, 490], [490, 490], { steps: 8 });
    const moved = await byId(h, ids.b);
    assert.deepEqual([Number(moved.left), Number(moved.top)], [Number(b.left) + 40, Number(b.top) + 100], "B moved");
    const arrow = await byId(h, ids.arrow);
    assert.deepEqual(arrow.qsEndBind as Bind, bound);
    expectOn(await head(), anchor(moved, "left"), "head on B", 0.01);
    expectOn([ends(arrow).x1, ends(arrow).y1], anchor(await byId(h, ids.a), "right"), "tail on A", 0.01);
    assert.deepEqual(h.problems, []);
  });

  test("lines and splines: click by click, Shift for a hard corner, Enter finishes, Escape cancels", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.setStyle({ sloppiness: 0 }));
    const mouse = canvasMouse(h.page);
    // The spline is drawn 500 px to the right of the line, clear of it (a
    // first press on an element would take the element instead).
    for (const [kind, dx] of [["line", 0], ["spline", 500]] as const) {
      await setTool(h, kind);
      // Escape with one point drops it.
      await mouse.click(dx + 100, 500);
      await h.page.keyboard.press("Escape");
      await setTool(h, kind);
      await mouse.click(dx + 100, 400);
      await mouse.click(dx + 200, 420);
      await h.page.keyboard.down("Shift");
      await mouse.click(dx + 300, 330);
      await h.page.keyboard.up("Shift");
      await mouse.click(dx + 400, 400);
      await h.page.keyboard.press("Enter");
      const line = ofKind(await records(h.page), kind).at(-1)!;
      assert.ok(line, `a ${kind} was made`);
      const base = (line.qsLine as { base: [string, ...number[]][] }).base;
      assert.equal(base.map((c) => c[0]).join(""), kind === "line" ? "MLLLL" : "MCCLL", `${kind} commands`);
      assert.deepEqual(base[0]!.slice(1), [dx + 100, 400]);
      // The Shift point is a hard corner on the 45-degree direction from
      // the point before it.
      const corner = base[2]!.slice(-2) as number[];
      near(corner[0]! - (dx + 200), 420 - corner[1]!, 1e-9, `${kind} corner on the diagonal`);
      // (A curve's numbers have two decimals, the joining segment's do not.)
      const join = base[3]!.slice(1) as number[];
      near(join[0]!, corner[0]!, kind === "line" ? 0 : 0.005, `${kind} joins its runs at the corner x`);
      near(join[1]!, corner[1]!, kind === "line" ? 0 : 0.005, `${kind} joins its runs at the corner y`);
      assert.equal(ofKind(await records(h.page), kind).length, 1, `one ${kind}`);
      // Escape with two points finishes a second one; undo takes it away.
      await mouse.click(dx + 100, 600);
      await mouse.click(dx + 300, 650);
      await h.page.keyboard.press("Escape");
      assert.equal(ofKind(await records(h.page), kind).length, 2);
      await h.page.evaluate(() => window.__qs.engine!.undo());
      assert.equal(ofKind(await records(h.page), kind).length, 1);
      await h.page.evaluate(() => window.__qs.engine!.redo());
      assert.equal(ofKind(await records(h.page), kind).length, 2);
    }
  });
});
