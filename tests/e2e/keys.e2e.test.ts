// The workspace key map under real key presses: the tool letters (with
// Caps Lock and Shift), T then X, undo and redo in every spelling, the
// selection keys, stacking order with the bracket keys, nudge, the keys
// that belong to fields and dialogs, and the key map's keys after the focus
// sits in each kind of control.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, drawRect, nextFrame, openWorkspace, records, until } from "./workspace";

const tool = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.tool);
const count = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.count());
const selected = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.getSelection().length);
const position = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.wasm!.historyPosition());
const ids = async (h: Harness) => (await records(h.page)).map((r) => r.qsId as string);

// Three rectangles side by side, drawn with the rectangle tool; the select
// tool afterwards.
async function threeRects(h: Harness): Promise<string[]> {
  await drawRect(h.page, [100, 350], [180, 410]);
  await drawRect(h.page, [220, 350], [300, 410]);
  await drawRect(h.page, [340, 350], [420, 410]);
  await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
  return ids(h);
}

async function select(h: Harness, indices: number[]): Promise<void> {
  await h.page.evaluate((i) => window.__qs.engine!.selectObjects(i), indices);
}

describe("the workspace key map under real key presses", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  const letters: [string, string][] = [
    ["v", "select"],
    ["p", "pencil"],
    ["l", "line"],
    ["s", "spline"],
    ["a", "arrow"],
    ["q", "callout"],
    ["r", "rect"],
    ["c", "circle"],
    ["t", "triangle"],
    ["d", "diamond"],
    ["y", "polygon"],
    ["f", "frame"],
    ["e", "eraser"],
    ["b", "bucket"],
  ];

  test("every tool letter chooses its tool, in lower case, with Caps Lock and with Shift", async () => {
    await openWorkspace(h);
    for (const [letter, id] of letters) {
      // Caps Lock gives the capital without Shift.
      for (const key of [letter, letter.toUpperCase(), `Shift+${letter.toUpperCase()}`]) {
        await h.page.evaluate(() => window.__qs.engine!.setTool(window.__qs.engine!.tool === "select" ? "rect" : "select"));
        await h.page.keyboard.press(key);
        assert.equal(await tool(h), id, key);
      }
    }
    // N chooses the n-gon tool and asks for its sides.
    await h.page.keyboard.press("N");
    assert.equal(await tool(h), "ngon");
    await h.page.getByRole("dialog", { name: "Polygon — number of sides" }).waitFor();
    await h.page.keyboard.press("Escape");
    assert.equal(await h.page.getByRole("dialog").count(), 0);
    assert.deepEqual(h.problems, []);
  });

  test("undo and redo in every spelling, and Ctrl+Shift+H fits everything", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [100, 350], [200, 450]);
    const spellings: [string, number][] = [
      ["Control+z", 0],
      ["Control+Shift+Z", 1],
      ["Meta+z", 0],
      ["Control+y", 1],
      ["Control+Z", 0],
      ["Meta+Shift+z", 1],
      ["Meta+y", 1],
    ];
    for (const [key, want] of spellings) {
      await h.page.keyboard.press(key);
      await until(async () => (await count(h)) === want, `${key} leaves ${want}`);
    }
    await h.page.keyboard.press("Control+Shift+H");
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.getZoom())) !== 1, "zoomed to fit");
  });

  test("Delete and Backspace remove the selection in one step; Escape drops it, then returns to the select tool", async () => {
    await openWorkspace(h);
    await threeRects(h);
    await h.page.keyboard.press("Delete");
    assert.equal(await count(h), 3, "nothing selected, nothing deleted");
    for (const key of ["Delete", "Backspace"]) {
      await select(h, [0]);
      const before = await position(h);
      await h.page.keyboard.press(key);
      assert.equal(await count(h), key === "Delete" ? 2 : 1, key);
      assert.equal(await position(h), before + 1, key);
    }
    await h.page.keyboard.press("Control+z");
    await until(async () => (await count(h)) === 2, "one undo brings one back");

    await h.page.evaluate(() => window.__qs.engine!.setTool("rect"));
    await h.page.keyboard.press("Escape");
    assert.equal(await tool(h), "select");
    await select(h, [0, 1]);
    await h.page.keyboard.press("Escape");
    assert.equal(await selected(h), 0);
    assert.equal(await tool(h), "select");
  });

  test("Ctrl+A selects everything without a history step; Ctrl+G groups and Ctrl+Shift+G ungroups", async () => {
    await openWorkspace(h);
    await threeRects(h);
    const before = await position(h);
    await h.page.keyboard.press("Control+a");
    assert.equal(await selected(h), 3);
    assert.equal(await position(h), before);
    await h.page.keyboard.press("Control+g");
    assert.equal(await count(h), 1);
    assert.equal((await records(h.page))[0]!.qsKind, "group");
    assert.equal(await position(h), before + 1);
    await h.page.keyboard.press("Meta+Shift+G");
    assert.equal(await count(h), 3);
    assert.equal(await selected(h), 3);
    assert.equal(await position(h), before + 2);
  });

  test("the bracket keys change the stacking order, shifted too", async () => {
    await openWorkspace(h);
    const [a, b, c] = await threeRects(h);
    const cases: [string, number[], string[]][] = [
      ["Control+BracketRight", [0], [b!, c!, a!]],
      ["Control+BracketLeft", [2], [a!, b!, c!]],
      ["Control+Shift+BracketRight", [0], [b!, a!, c!]],
      ["Control+Shift+BracketLeft", [2], [b!, c!, a!]],
      ["Meta+Shift+BracketRight", [0, 1], [a!, b!, c!]],
    ];
    for (const [key, pick, want] of cases) {
      await select(h, pick);
      await h.page.keyboard.press(key);
      assert.deepEqual(await ids(h), want, key);
    }
  });

  test("the arrow keys nudge by 1, with Shift by 10, each press one undo step", async () => {
    await openWorkspace(h);
    await threeRects(h);
    await h.page.evaluate(() => window.__qs.engine!.setZoom(2));
    await select(h, [1]);
    const left = (await records(h.page))[1]!.left;
    const top = (await records(h.page))[1]!.top;
    const before = await position(h);
    for (const key of ["ArrowRight", "ArrowRight", "Shift+ArrowLeft", "ArrowDown", "Shift+ArrowUp"]) await h.page.keyboard.press(key);
    const r = (await records(h.page))[1]!;
    assert.deepEqual([r.left - left, r.top - top], [-8, -9]);
    assert.equal(await position(h), before + 5);
  });

  test("keys typed into a field or with a dialog open never reach the key map", async () => {
    await openWorkspace(h);
    await threeRects(h);
    await select(h, [0]);
    // The scene name field of the header.
    const field = h.page.getByLabel("Scene name");
    await field.focus();
    for (const key of ["r", "Delete", "Backspace", "Control+a", "Control+g", "ArrowLeft", "Escape"]) await h.page.keyboard.press(key);
    assert.equal(await tool(h), "select");
    assert.equal(await count(h), 3);
    await h.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

    // The clear dialog holds the keys while it is open.
    await h.page.locator(".brand-mark").click();
    await h.page.locator(".file-menu .danger-action").click();
    await h.page.getByRole("dialog").waitFor();
    await select(h, [0]);
    for (const key of ["r", "Delete", "Control+a"]) await h.page.keyboard.press(key);
    assert.equal(await tool(h), "select");
    assert.equal(await count(h), 3);
    await h.page.keyboard.press("Escape");
    await nextFrame(h.page);
    assert.equal(await h.page.getByRole("dialog").count(), 0);
  });

  // A rectangle and over it a 400 x 300 picture, inserted and selected at
  // zoom 1.5 with no grid and loose snapping on, so that the panel shows
  // the picture's colour well, its width list, its size fields, its buttons
  // and the sliders. Gives the picture's id.
  async function selectedPicture(): Promise<string> {
    const id = await h.page.evaluate(async () => {
      const engine = window.__qs.engine!;
      const rect = { type: "Rect", version: "7.4.0", originX: "left", originY: "top", left: 100, top: 100, width: 80, height: 60, stroke: "#f0f0f4", strokeWidth: 3, fill: "transparent", qsKind: "rect", qsId: "keys-rect" };
      await engine.loadSceneJSON(JSON.stringify({ version: "7.4.0", background: "transparent", objects: [rect] }));
      engine.setZoom(1.5);
      engine.setGrid("off", engine.gridSize);
      if (!engine.snapEnabled) engine.toggleSnap();
      const canvas = document.createElement("canvas");
      canvas.width = 400;
      canvas.height = 300;
      canvas.getContext("2d")!.fillRect(0, 0, 400, 150);
      await engine.addImages([{ src: canvas.toDataURL("image/png"), name: "key.png" }], { x: 300, y: 200 });
      engine.setTool("select");
      engine.selectObjects([1]);
      return engine.toSceneJSON().objects[1]!.qsId as string;
    });
    await h.page.locator(".properties-panel-float.visible").waitFor();
    return id;
  }

  // What the keys of the table change: the tool, the elements, the
  // selection, the undo history, the picture's place and stacking, the
  // grid, loose snapping, the zoom and the dialogs open.
  interface KeyState {
    tool: string;
    count: number;
    selected: number;
    position: number;
    at: [number, number] | null;
    index: number;
    grid: string;
    snap: boolean;
    zoom: number;
    dialogs: number;
  }
  function keyState(id: string): Promise<KeyState> {
    return h.page.evaluate((id) => {
      const engine = window.__qs.engine!;
      const objects = engine.toSceneJSON().objects as { qsId?: string; left: number; top: number }[];
      const index = objects.findIndex((r) => r.qsId === id);
      return {
        tool: engine.tool,
        count: engine.count(),
        selected: engine.getSelection().length,
        position: engine.wasm!.historyPosition(),
        at: index < 0 ? null : ([objects[index]!.left, objects[index]!.top] as [number, number]),
        index,
        grid: engine.gridMode,
        snap: engine.snapEnabled,
        zoom: engine.getZoom(),
        dialogs: document.querySelectorAll('[role="dialog"]').length,
      };
    }, id);
  }

  // The key map's table, each key with what it reads and what it makes of
  // it. V is left out: the select tool is the one in use.
  const keyTable: { key: string; arrow?: boolean; reads: (s: KeyState) => unknown; acts: (s: KeyState) => unknown }[] = [
    ...letters.filter(([letter]) => letter !== "v").map(([key, id]) => ({ key, reads: (s: KeyState) => s.tool, acts: () => id })),
    { key: "n", reads: (s) => s.tool, acts: () => "ngon" },
    { key: "g", reads: (s) => s.grid, acts: () => "dot" },
    { key: "m", reads: (s) => s.snap, acts: (s) => !s.snap },
    { key: "?", reads: (s) => s.dialogs, acts: (s) => s.dialogs + 1 },
    { key: "Delete", reads: (s) => s.count, acts: (s) => s.count - 1 },
    { key: "Backspace", reads: (s) => s.count, acts: (s) => s.count - 1 },
    { key: "Escape", reads: (s) => s.selected, acts: () => 0 },
    { key: "ArrowLeft", arrow: true, reads: (s) => s.at, acts: (s) => [s.at![0] - 1, s.at![1]] },
    { key: "Shift+ArrowDown", arrow: true, reads: (s) => s.at, acts: (s) => [s.at![0], s.at![1] + 10] },
    { key: "Control+z", reads: (s) => s.position, acts: (s) => s.position - 1 },
    { key: "Control+a", reads: (s) => s.selected, acts: () => 2 },
    { key: "Control+d", reads: (s) => s.count, acts: (s) => s.count + 1 },
    { key: "Control+x", reads: (s) => s.count, acts: (s) => s.count - 1 },
    { key: "Control+BracketLeft", reads: (s) => s.index, acts: () => 0 },
    { key: "Control+0", reads: (s) => s.zoom, acts: () => 1 },
  ];

  // The kinds of control of the panels and the header, each as the focus
  // comes to sit in it: whether the key map's keys work there, and whether
  // the arrow keys nudge (a slider and a list keep them for themselves).
  const controls: { name: string; focus: () => Promise<void>; keys: boolean; arrows: boolean }[] = [
    {
      name: "the opacity slider, dragged",
      keys: true,
      arrows: false,
      focus: async () => {
        const box = (await h.page.getByRole("slider", { name: "Opacity" }).boundingBox())!;
        await h.page.mouse.move(box.x + box.width * 0.8, box.y + box.height / 2);
        await h.page.mouse.down();
        await h.page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2, { steps: 3 });
        await h.page.mouse.up();
      },
    },
    {
      name: "a crop slider, dragged",
      keys: true,
      arrows: false,
      focus: async () => {
        await h.page.getByRole("button", { name: "Crop" }).click();
        const box = (await h.page.getByRole("slider", { name: "Crop top" }).boundingBox())!;
        await h.page.mouse.move(box.x + 2, box.y + box.height / 2);
        await h.page.mouse.down();
        await h.page.mouse.move(box.x + box.width * 0.2, box.y + box.height / 2, { steps: 3 });
        await h.page.mouse.up();
      },
    },
    { name: "a button, clicked", keys: true, arrows: true, focus: () => h.page.getByRole("button", { name: "Flip H" }).click() },
    { name: "the colour well", keys: true, arrows: true, focus: () => h.page.getByLabel("Picture border color").focus() },
    { name: "the width list", keys: true, arrows: false, focus: () => h.page.getByLabel("Picture border width").focus() },
    { name: "the width field", keys: false, arrows: false, focus: () => h.page.getByRole("spinbutton", { name: "Width" }).focus() },
    { name: "the opacity field", keys: false, arrows: false, focus: () => h.page.getByLabel("Opacity percent").focus() },
    { name: "the scene name", keys: false, arrows: false, focus: () => h.page.getByLabel("Scene name").focus() },
  ];
  test("after the focus sits in a control of the panel, the key map's keys work; in a field that takes text they do not", async () => {
    await openWorkspace(h);
    const wrong: string[] = [];
    for (const c of controls) {
      for (const k of keyTable) {
        const id = await selectedPicture();
        await c.focus();
        const focused = await h.page.evaluate(() => document.activeElement?.tagName ?? "");
        assert.notEqual(focused, "BODY", `${c.name}: the focus is in it`);
        const before = await keyState(id);
        await h.page.keyboard.press(k.key);
        // A dialog the key opens shows by the next frame.
        await nextFrame(h.page);
        const after = await keyState(id);
        const acts = k.arrow ? c.arrows : c.keys;
        const want = acts ? k.acts(before) : k.reads(before);
        const got = k.reads(after);
        if (JSON.stringify(got) !== JSON.stringify(want)) wrong.push(`${c.name}: ${k.key} gave ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
        await h.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
        // A dialog the key opened (the sides of the n-gon, the help) is closed.
        if (after.dialogs > 0) {
          await h.page.keyboard.press("Escape");
          await h.page.getByRole("dialog").waitFor({ state: "detached" });
        }
      }
    }
    assert.deepEqual(wrong, []);
    assert.deepEqual(h.problems, []);
  });

  test("Alt is never looked at: Alt with a letter chooses its tool, Alt with Ctrl+Z undoes", async () => {
    await openWorkspace(h);
    await h.page.keyboard.press("Alt+r");
    assert.equal(await tool(h), "rect");
    await h.page.keyboard.press("Alt+Shift+E");
    assert.equal(await tool(h), "eraser");
    await drawRect(h.page, [100, 350], [200, 450]);
    await h.page.keyboard.press("Control+Alt+z");
    await until(async () => (await count(h)) === 0, "Ctrl+Alt+Z undoes");
  });

  test("Ctrl+Shift+P opens printing as Ctrl+P does", async () => {
    for (const key of ["Control+Shift+P", "Meta+Shift+p"]) {
      await openWorkspace(h);
      await h.page.keyboard.press(key);
      const dialog = h.page.locator('[role="dialog"][aria-label="Export & print"]');
      await dialog.waitFor();
      assert.equal(await dialog.locator(".paper-actions .btn-primary").first().textContent(), "Open print dialog", key);
      await h.page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
    }
  });

  test("Escape while a polygon is being placed drops it and does nothing else; the next Escape returns to the select tool", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.setTool("polygon"));
    const mouse = canvasMouse(h.page);
    for (const [x, y] of [
      [300, 300],
      [420, 320],
      [380, 420],
    ] as const) {
      await mouse.click(x, y);
    }
    await mouse.move(330, 400);
    await h.page.keyboard.press("Escape");
    assert.equal(await tool(h), "polygon", "the tool stays");
    assert.equal(await count(h), 0, "nothing placed");
    await mouse.click(600, 300);
    await mouse.click(700, 300);
    await mouse.click(650, 380);
    await mouse.click(601, 301);
    assert.equal(await count(h), 1, "a new polygon starts afresh after the Escape");
    await h.page.keyboard.press("Escape");
    assert.equal(await tool(h), "select");
  });
});

// The page's clock stands still while these keys are pressed, so the time
// between two presses is exactly the time the test sets, however slowly
// the machine runs.
describe("T then X on a clock the test sets", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  test("X within 800 ms of T chooses the text tool; at 800 ms and after, X does nothing", async () => {
    await openWorkspace(h);
    const start = await h.page.evaluate(() => Date.now());
    const at = (ms: number) => h.page.clock.setFixedTime(start + ms);
    await at(0);
    await h.page.keyboard.press("t");
    assert.equal(await tool(h), "triangle");
    await h.page.keyboard.press("x");
    assert.equal(await tool(h), "text");
    await at(1000);
    await h.page.keyboard.press("T");
    await at(1799);
    await h.page.keyboard.press("x");
    assert.equal(await tool(h), "text", "799 ms after T");
    await at(2000);
    await h.page.keyboard.press("T");
    await at(2800);
    await h.page.keyboard.press("x");
    assert.equal(await tool(h), "triangle", "800 ms after T");
    // Escape between T and X keeps the chord.
    await at(3000);
    await h.page.keyboard.press("t");
    await h.page.keyboard.press("Escape");
    await h.page.keyboard.press("X");
    assert.equal(await tool(h), "text");
  });
});
