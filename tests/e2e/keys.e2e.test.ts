// The workspace key map under real key presses: the tool letters (with
// Caps Lock and Shift), T then X, undo and redo in every spelling, the
// selection keys, stacking order with the bracket keys, nudge, and the keys
// that belong to fields and dialogs.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { drawRect, nextFrame, openWorkspace, records, until } from "./workspace";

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
