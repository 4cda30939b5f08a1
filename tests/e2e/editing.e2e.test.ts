// The editing commands in the served page: copy, cut and paste through the
// page's real clipboard events, duplicate, foreign clipboard content, and
// one undo step for every command.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { drawRect, nextFrame, openWorkspace, records, until, type SceneRecord } from "./workspace";

const count = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.count());
const position = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.wasm!.historyPosition());
const scene = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.serialize());

async function threeRects(h: Harness): Promise<void> {
  await drawRect(h.page, [100, 350], [180, 410]);
  await drawRect(h.page, [220, 380], [300, 440]);
  await drawRect(h.page, [400, 330], [460, 450]);
  await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
}

async function select(h: Harness, indices: number[]): Promise<void> {
  await h.page.evaluate((i) => window.__qs.engine!.selectObjects(i), indices);
}

// Counts the paste events the window sees.
async function countPastes(h: Harness): Promise<void> {
  await h.page.evaluate(() => {
    const w = window as unknown as { __pastes: number };
    w.__pastes = 0;
    window.addEventListener("paste", () => (w.__pastes += 1), { capture: true });
  });
}
const pastes = (h: Harness) => h.page.evaluate(() => (window as unknown as { __pastes: number }).__pastes);

describe("the editing commands in the page", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
  });
  after(async () => {
    await h?.close();
  });

  test("Ctrl+C then Ctrl+V pastes through the paste event 16 right and down, Shift in place, with fresh ids", async () => {
    await openWorkspace(h);
    await countPastes(h);
    await drawRect(h.page, [100, 350], [200, 410]);
    await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
    await select(h, [0]);
    const original = (await records(h.page))[0]!;
    const before = await position(h);
    await h.page.keyboard.press("Control+c");
    assert.equal(await position(h), before, "copy records nothing");
    for (const key of ["Control+v", "Control+v", "Control+Shift+V"]) await h.page.keyboard.press(key);
    await until(async () => (await count(h)) === 4, "three copies");
    assert.equal(await pastes(h), 3, "each paste came as a paste event");
    const all = await records(h.page);
    const places = all.slice(1).map((r: SceneRecord) => [r.left - original.left, r.top - original.top]);
    assert.deepEqual(places, [
      [16, 16],
      [16, 16],
      [0, 0],
    ]);
    const idSet = new Set(all.map((r) => r.qsId));
    assert.equal(idSet.size, 4);
    for (const r of all.slice(1)) assert.equal((r.qsId as string).length, 10);
    assert.equal(await position(h), before + 3, "one step per paste");
    assert.deepEqual(h.problems, []);
  });

  test("Ctrl+X cuts in one step and Ctrl+V brings it back; Ctrl+D duplicates and cascades", async () => {
    await openWorkspace(h);
    await threeRects(h);
    await select(h, [1]);
    const cutId = (await records(h.page))[1]!.qsId;
    const before = await position(h);
    await h.page.keyboard.press("Control+x");
    assert.equal(await count(h), 2);
    assert.ok(!(await records(h.page)).some((r) => r.qsId === cutId));
    assert.equal(await position(h), before + 1);
    await h.page.keyboard.press("Control+v");
    await until(async () => (await count(h)) === 3, "the cut element pasted");

    await select(h, [0]);
    const first = (await records(h.page))[0]!;
    await h.page.keyboard.press("Control+d");
    await until(async () => (await count(h)) === 4, "a duplicate");
    await h.page.keyboard.press("Meta+d");
    await until(async () => (await count(h)) === 5, "a duplicate of the duplicate");
    const last = (await records(h.page))[4]!;
    assert.deepEqual([last.left - first.left, last.top - first.top], [32, 32]);
    assert.equal(await position(h), before + 4);
  });

  test("foreign clipboard content and nothing copied change nothing and throw nothing", async () => {
    await openWorkspace(h);
    await countPastes(h);
    await threeRects(h);
    const before = await scene(h);
    // Another program's text on the system clipboard, nothing copied here.
    await h.page.evaluate(() => navigator.clipboard.writeText('{"type":"Rect","left":0}'));
    await h.page.keyboard.press("Control+v");
    // Text and another program's data handed to the paste event directly.
    await h.page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "hello from elsewhere");
      data.setData("text/html", "<b>not ours</b>");
      window.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    // The paste handler runs in the event's dispatch; a frame later the
    // scene would show anything it changed.
    await nextFrame(h.page);
    assert.ok((await pastes(h)) >= 2);
    assert.equal(await scene(h), before);
    assert.deepEqual(h.problems, []);
  });

  test("a paste typed into a field stays in the field", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [100, 350], [200, 410]);
    await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
    await select(h, [0]);
    await h.page.keyboard.press("Control+c");
    const field = h.page.getByLabel("Scene name");
    await field.focus();
    await h.page.keyboard.press("Control+v");
    await nextFrame(h.page);
    assert.equal(await count(h), 1);
  });

  test("every editing command is exactly one undo step", async () => {
    await openWorkspace(h);
    await threeRects(h);
    const steps: [string, (h: Harness) => Promise<void>, number[]?][] = [
      ["align left", (x) => x.page.evaluate(() => window.__qs.engine!.align("left"))],
      ["align centerV", (x) => x.page.evaluate(() => window.__qs.engine!.align("centerV"))],
      ["distribute", (x) => x.page.evaluate(() => window.__qs.engine!.distribute("vertical"))],
      ["flip h", (x) => x.page.evaluate(() => window.__qs.engine!.flipSelection("h"))],
      ["flip v", (x) => x.page.evaluate(() => window.__qs.engine!.flipSelection("v"))],
      ["style", (x) => x.page.evaluate(() => window.__qs.engine!.setStyle({ stroke: "#ff0000", strokeWidth: 6 }))],
      ["nudge key", (x) => x.page.keyboard.press("Shift+ArrowDown")],
      ["group key", (x) => x.page.keyboard.press("Control+g")],
      ["ungroup key", (x) => x.page.keyboard.press("Control+Shift+g")],
      ["to back key", (x) => x.page.keyboard.press("Control+BracketLeft"), [2]],
      ["delete key", (x) => x.page.keyboard.press("Delete")],
    ];
    for (const [name, run, pick] of steps) {
      await select(h, pick ?? [0, 1, 2].slice(0, await count(h)));
      const before = await scene(h);
      const at = await position(h);
      await run(h);
      assert.equal(await position(h), at + 1, name);
      assert.notEqual(await scene(h), before, name);
      await h.page.keyboard.press("Control+z");
      await until(async () => (await scene(h)) === before, `${name} undone in one step`);
      await h.page.keyboard.press("Control+y");
      await until(async () => (await position(h)) === at + 1, `${name} redone`);
    }
  });

  test("clearing the canvas is one undo step", async () => {
    await openWorkspace(h);
    await threeRects(h);
    await h.page.evaluate(() => window.__qs.engine!.clearScene());
    assert.equal(await count(h), 0);
    await h.page.keyboard.press("Control+z");
    await until(async () => (await count(h)) === 3, "the elements back");
  });
});
