// What the page's drawing-area object gives the rest of the page: change
// listeners, the engine's callbacks, the platform's cursor and snap hint,
// and SceneJSON in and out.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, drag, hostOrigin, openWorkspace, records } from "./workspace";

const SCENE = "/fixtures/interactive.json";

interface Seen {
  calls: unknown[][];
}

describe("the drawing area's interface", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  const seen = () => h.page.evaluate(() => (window as unknown as { __seen: Seen }).__seen.calls);

  test("a listener added twice is called once a change; its function stops it", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(() => {
      const e = window.__qs.engine!;
      let calls = 0;
      const listener = () => calls++;
      const off = e.on(listener);
      const again = e.on(listener);
      e.setTool("eraser");
      const once = calls;
      off();
      e.setTool("select");
      const afterOff = calls;
      // Stopped, it can be added anew; the old function no longer stops it.
      const off2 = e.on(listener);
      again();
      e.setTool("eraser");
      const readded = calls;
      off2();
      return { sameOff: off === again, once, afterOff, readded };
    });
    assert.deepEqual(got, { sameOff: true, once: 1, afterOff: 1, readded: 2 });
  });

  test("callbacks set at any time receive what the engine reports; unset ones are skipped", async () => {
    await openWorkspace(h, SCENE);
    await h.page.evaluate(() => {
      const e = window.__qs.engine!;
      const seen: Seen = { calls: [] };
      (window as unknown as { __seen: Seen }).__seen = seen;
      e.onCursor = (x, y) => seen.calls.push(["cursor", x, y]);
      e.onContextMenu = (x, y, ref) => seen.calls.push(["contextMenu", x, y, ref]);
      e.onColorUsed = (c) => seen.calls.push(["colorUsed", c]);
      e.onGeom = () => seen.calls.push(["geom"]);
    });
    await canvasMouse(h.page).move(300, 320);
    await canvasMouse(h.page).click(250, 230, { button: "right" });
    await h.page.evaluate(() => window.__qs.engine!.setStyle({ stroke: "#123456" }));
    await drag(h.page, [700, 600], [710, 600], { button: "middle", steps: 1 });
    const calls = await seen();
    assert.deepEqual(calls.find((c) => c[0] === "cursor"), ["cursor", 300, 320]);
    // The context menu is told the press's window position.
    const [left, top] = await hostOrigin(h.page);
    assert.deepEqual(calls.find((c) => c[0] === "contextMenu"), ["contextMenu", 250 + left, 230 + top, { index: 0, id: "rect-a", kind: "rect" }]);
    assert.deepEqual(calls.find((c) => c[0] === "colorUsed"), ["colorUsed", "#123456"]);
    assert.ok(calls.some((c) => c[0] === "geom"), "a pan reports the geometry");

    await h.page.evaluate(() => {
      const e = window.__qs.engine!;
      (window as unknown as { __seen: Seen }).__seen.calls = [];
      e.onCursor = null;
      e.onGeom = null;
    });
    await canvasMouse(h.page).move(320, 340);
    await drag(h.page, [700, 600], [720, 600], { button: "middle", steps: 1 });
    assert.deepEqual(await seen(), []);
    assert.deepEqual(h.problems, []);
  });

  test("a callback that throws is reported and the engine carries on", async () => {
    await openWorkspace(h, SCENE);
    h.problems.length = 0;
    const before = await h.page.evaluate(() => {
      window.__qs.engine!.onGeom = () => {
        throw new Error("a broken geometry callback");
      };
      return window.__qs.engine!.viewport();
    });
    await drag(h.page, [700, 600], [730, 620], { button: "middle" });
    const after = await h.page.evaluate(() => window.__qs.engine!.viewport());
    assert.deepEqual([after[4]! - before[4]!, after[5]! - before[5]!], [30, 20], "the pan went on");
    assert.ok(h.problems.some((p) => p.includes("a broken geometry callback")), h.problems.join("; "));
    h.problems.length = 0;
  });

  test("the cursor follows the tool and what lies under the pointer", async () => {
    await openWorkspace(h, SCENE);
    const cursor = () => h.page.evaluate(() => document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!.style.cursor);
    await canvasMouse(h.page).move(250, 230);
    assert.equal(await cursor(), "move", "over a shape the select tool can move");
    await canvasMouse(h.page).move(1000, 650);
    assert.equal(await cursor(), "default");
    await h.page.getByRole("button", { name: "Eraser (E)" }).click();
    assert.equal(await cursor(), "crosshair");
  });

  test("the snap hint shows where and what the platform is told, and hides", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(() => {
      const hint = document.querySelector<HTMLElement>(".workspace-host > .snap-hint")!;
      const state = () => ({ hidden: hint.hidden, transform: hint.style.transform, label: hint.querySelector("span")!.textContent });
      const initially = state();
      window.__qs.engine!.platform.showSnapHint(true, 30.5, 40, "Centre");
      const shown = state();
      const box = hint.getBoundingClientRect();
      window.__qs.engine!.platform.showSnapHint(false, 0, 0, "");
      return {
        initially,
        shown,
        at: [box.left, box.top],
        hidden: state().hidden,
        display: getComputedStyle(hint).display,
        markup: hint.outerHTML.replace(/ style="[^"]*"/, ""),
        afterCanvas: hint.previousElementSibling?.tagName,
      };
    });
    assert.deepEqual(got.initially, { hidden: true, transform: "", label: "" });
    assert.deepEqual(got.shown, { hidden: false, transform: "translate(30.5px, 40px)", label: "Centre" });
    const [left, top] = await hostOrigin(h.page);
    assert.deepEqual(got.at, [30.5 + left, 40 + top]);
    assert.equal(got.hidden, true);
    assert.equal(got.display, "none");
    assert.equal(got.markup, '<div class="snap-hint" aria-hidden="true" hidden=""><i></i><span>Centre</span></div>');
    assert.equal(got.afterCanvas, "CANVAS");
  });

  test("a region of the scene is drawn into a PNG picture through the platform", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(async () => {
      // rect-a's box at twice its size.
      const url = window.__qs.engine!.wasm!.renderRegionPng(200, 200, 104, 64, 2);
      const img = new Image();
      img.src = url;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const ctx = c.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      const at = (x: number, y: number) => Array.from(ctx.getImageData(x, y, 1, 1).data);
      return { png: url.startsWith("data:image/png;base64,"), size: [c.width, c.height], fill: at(104, 64), stroke: at(2, 64), empty: window.__qs.engine!.platform.rasterizePng(new Float64Array(), [], 0, 5) };
    });
    assert.deepEqual(got, { png: true, size: [208, 128], fill: [255, 0, 0, 255], stroke: [0, 0, 255, 255], empty: "data:image/png;base64," });
  });

  test("a drag is one undo step; undo and redo move the element back and forth", async () => {
    await openWorkspace(h, SCENE);
    const leftOf = async () => (await records(h.page)).find((r) => r.qsId === "rect-a")!.left;
    const start = await leftOf();
    const canUndoBefore = await h.page.evaluate(() => window.__qs.engine!.canUndo());
    // Drag rect-a by 30 pixels to the right (zoom 1 in this fixture's view).
    const [x, y] = await h.page.evaluate(() => {
      const [a = 1, , , d = 1, e = 0, f = 0] = window.__qs.engine!.viewport();
      return [250 * a + e, 230 * d + f];
    });
    await drag(h.page, [x, y], [x + 30, y]);
    const moved = await leftOf();
    await h.page.evaluate(() => window.__qs.engine!.undo());
    const undone = await leftOf();
    const redoable = await h.page.evaluate(() => window.__qs.engine!.canRedo());
    await h.page.evaluate(() => window.__qs.engine!.redo());
    const redone = await leftOf();
    assert.equal(canUndoBefore, false);
    assert.equal(moved, start + 30 / (await h.page.evaluate(() => window.__qs.engine!.getZoom())));
    assert.equal(undone, start);
    assert.equal(redoable, true);
    assert.equal(redone, moved);
  });

  test("a region rendered over a background colour is opaque where nothing is drawn", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(async () => {
      const e = window.__qs.engine!;
      const url = e.renderRegionPng({ left: 0, top: 0, width: 100, height: 50 }, 1, "#ffffff");
      const plain = e.renderRegionPng({ left: 0, top: 0, width: 100, height: 50 }, 1);
      const pixel = async (src: string) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const ctx = c.getContext("2d")!;
        ctx.drawImage(img, 0, 0);
        return Array.from(ctx.getImageData(10, 10, 1, 1).data);
      };
      return { white: await pixel(url), clear: await pixel(plain), background: e.wasm!.canvasBackground() };
    });
    assert.deepEqual(got, { white: [255, 255, 255, 255], clear: [0, 0, 0, 0], background: "transparent" });
  });

  test("SceneJSON goes out and back unchanged; a broken text is refused and leaves the scene", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(async () => {
      const e = window.__qs.engine!;
      const text = e.serialize();
      const parsed = e.toSceneJSON();
      await e.loadSceneJSON(text);
      const back = e.serialize();
      let error = "";
      try {
        await e.loadSceneJSON('{"objects":[{"type":"Rect"}');
      } catch (x) {
        error = x instanceof Error ? x.message : `not an Error: ${String(x)}`;
      }
      return { same: text === back, matchesJSON: JSON.stringify(parsed) === text, error, count: e.count() };
    });
    assert.equal(got.same, true);
    assert.equal(got.matchesJSON, true);
    assert.match(got.error, /not valid JSON/);
    assert.equal(got.count, 5);
    assert.equal((await records(h.page)).length, 5);
  });
});
