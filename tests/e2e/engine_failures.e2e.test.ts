// Stored drawings the tools never make (coordinates far beyond any view,
// records the engine cannot build), and an engine that stops: the workspace
// starts, switches scenes and keeps what is stored.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import {
  drawRect,
  fixtureDrawing,
  openWorkspace,
  pauseClockSoon,
  records,
  saveRounds,
  sceneWrites,
  seedStoredScenes,
  storedActiveId,
  storedScene,
  storedScenes,
  untilSaveRoundAfter,
  untilSaved,
  untilToast,
  watchSceneWrites,
  type StoredScene,
} from "./workspace";

const ENGINE_STOPPED = "The drawing engine stopped. Reload the page to go on; your stored scenes are kept.";
const STROKES = fixtureDrawing("strokes.json");
// The page writes the active scene back this often.
const WRITE_BACK_MS = 30_000;

// A rectangle from -1e22 to 1e22 on both axes and a small one beside the
// origin.
const HUGE = {
  version: "7.4.0",
  objects: [
    { qsId: "hugeAAAA", qsKind: "rect", type: "Rect", originX: "left", originY: "top", left: -1e22, top: -1e22, width: 2e22, height: 2e22, fill: "transparent", stroke: "#f0f0f4", strokeWidth: 3 },
    { qsId: "smallAAA", qsKind: "rect", type: "Rect", originX: "left", originY: "top", left: 100, top: 100, width: 60, height: 40, fill: "#ff0000", stroke: "#f0f0f4", strokeWidth: 3 },
  ],
  background: "transparent",
} as unknown as StoredScene["scene"];

const count = (h: Harness) => h.page.evaluate(() => window.__qs.engine!.count());

async function switchTo(h: Harness, id: string): Promise<void> {
  const panel = h.page.locator(".scene-panel");
  if (!(await panel.isVisible())) await h.page.getByRole("button", { name: "Scenes", exact: true }).click();
  await h.page.locator(`.scene-row[data-scene-id="${id}"]`).locator(".scene-thumb").click();
}

describe("a stored scene with coordinates far beyond any view", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  // A start that never ends fails the test after its time; how fast the
  // start is belongs to the benchmarks.
  test("as the active scene, the workspace starts on it, switches away and back, and keeps it", { timeout: 600_000 }, async () => {
    const now = Date.now();
    await seedStoredScenes(h, {
      entry: [storedScene("huge", "Huge", { modified: now - 1000, scene: HUGE }), storedScene("strokes", "Strokes", { modified: now - 2000, scene: STROKES })],
      strings: { "quilorasketch:activeScene": "huge" },
    });
    assert.equal(await openWorkspace(h, undefined, { keepScenes: true }), "");
    assert.equal(await count(h), 2);
    assert.deepEqual(
      (await records(h.page)).map((r) => [r.left, r.top, r.width, r.height]),
      [
        [-1e22, -1e22, 2e22, 2e22],
        [100, 100, 60, 40],
      ],
    );

    await switchTo(h, "strokes");
    await h.page.waitForFunction(() => window.__qs.engine!.count() === 4);
    assert.equal(await storedActiveId(h.page), "strokes");
    await switchTo(h, "huge");
    await h.page.waitForFunction(() => window.__qs.engine!.count() === 2);

    // Drawing on it stores it with its numbers as they were.
    await drawRect(h.page, [400, 300], [500, 360]);
    await untilSaved(h.page);
    const stored = (await storedScenes(h.page)).find((r) => r.id === "huge")!;
    assert.deepEqual(
      stored.scene!.objects!.map((o) => [o.left, o.top, o.width, o.height]),
      [
        [-1e22, -1e22, 2e22, 2e22],
        [100, 100, 60, 40],
        [400, 300, 100, 60],
      ],
    );
    assert.ok(typeof stored.thumb === "string" && stored.thumb.startsWith("data:image/png"), "the thumbnail is drawn");
  });
});

describe("records the engine cannot build", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  // A record of a newer version's type and a text without its text, around
  // a rectangle.
  const newer = { type: "Hexagon", qsId: "hexAAAAA", qsKind: "hexagon", left: 40, top: 40, width: 200, height: 200, sides: 6, corner: { r: 4.5, style: "soft" }, label: "Über ✓" };
  const broken = { type: "IText", qsId: "textAAAA", left: 10, top: 300, text: null };
  const rect = { qsId: "rectAAAA", qsKind: "rect", type: "Rect", originX: "left", originY: "top", left: 100, top: 100, width: 60, height: 40, fill: "#ff0000", stroke: "#f0f0f4", strokeWidth: 3 };
  const KEPT = "2 elements could not be shown. They are kept in the scene.";

  test("are told after the load, and autosave writes them back unchanged at their places", async () => {
    const scene = { version: "7.4.0", objects: [newer, rect, broken], background: "transparent" } as unknown as StoredScene["scene"];
    await seedStoredScenes(h, { entry: [storedScene("kept", "Kept", { scene })], strings: { "quilorasketch:activeScene": "kept" } });
    assert.equal(await openWorkspace(h, undefined, { keepScenes: true }), "");
    await untilToast(h.page, KEPT);
    assert.equal(await count(h), 1);

    await drawRect(h.page, [400, 300], [500, 360]);
    await untilSaved(h.page);
    const objects = (await storedScenes(h.page)).find((r) => r.id === "kept")!.scene!.objects!;
    assert.equal(objects.length, 4);
    assert.equal(JSON.stringify(objects[0]), JSON.stringify(newer));
    assert.equal(objects[1]!.qsId, "rectAAAA");
    assert.equal(JSON.stringify(objects[2]), JSON.stringify(broken));
    assert.equal(objects[3]!.type, "Rect");

    // And once more after a reload.
    assert.equal(await openWorkspace(h, undefined, { keepScenes: true }), "");
    await untilToast(h.page, KEPT);
    const texts = await h.page.evaluate(() => (window.__qs.engine!.toSceneJSON().objects as unknown[]).map((o) => JSON.stringify(o)));
    assert.equal(texts[0], JSON.stringify(newer));
    assert.equal(texts[2], JSON.stringify(broken));
  });
});

describe("large texts", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  test("a text of a megabyte loads; one beyond the limit loads as an element that could not be shown", async () => {
    assert.equal(await openWorkspace(h), "");
    const result = await h.page.evaluate(async () => {
      const line = "The quick brown fox jumps over the lazy dog, über die Brücke 👍🏽.\n";
      const scene = (text: string) =>
        JSON.stringify({ version: "7.4.0", objects: [{ type: "IText", qsId: "bigText1", fontSize: 20, fill: "#f0f0f4", text }], background: "transparent" });
      const engine = window.__qs.engine!;
      const megabyte = line.repeat(Math.ceil(1e6 / line.length));
      await engine.loadSceneJSON(scene(megabyte));
      const one = { count: engine.count(), width: engine.toSceneJSON().objects[0]!.width as number };
      const tooLong = line.repeat(Math.ceil(5e6 / line.length));
      await engine.loadSceneJSON(scene(tooLong));
      const kept = engine.toSceneJSON().objects[0]!.text === tooLong;
      return { one, count: engine.count(), kept };
    });
    assert.equal(result.one.count, 1);
    assert.ok(result.one.width > 100, `the text is laid out: ${result.one.width}`);
    assert.equal(result.count, 0);
    assert.ok(result.kept, "the text too long to show is kept in the scene");
    await untilToast(h.page, "1 element could not be shown. It is kept in the scene.");
  });
});

describe("an engine that aborts", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await watchSceneWrites(h);
    // The page's timers run on Playwright's clock, which the test moves on
    // past every save timer.
    await h.page.clock.install();
  });
  after(async () => {
    await h?.close();
  });

  test("is reported on the page, is no longer used, and what is stored stays", async () => {
    await seedStoredScenes(h, { entry: [storedScene("strokes", "Strokes", { scene: STROKES })], strings: { "quilorasketch:activeScene": "strokes" } });
    assert.equal(await openWorkspace(h, undefined, { keepScenes: true }), "");
    // What the start stored, once stored.
    await untilSaved(h.page);
    const before = await storedScenes(h.page);
    const writes = await sceneWrites(h.page);
    // A buffer larger than the module's memory can ever grow to: the
    // allocation fails and the module aborts.
    const threw = await h.page.evaluate(() => {
      try {
        window.__qs.engine!.wasm!.inputBuffer(0x7fffffff);
        return false;
      } catch {
        return true;
      }
    });
    assert.ok(threw, "the call into the module fails");
    await untilToast(h.page, ENGINE_STOPPED);
    assert.match(await h.page.evaluate(() => window.__qs.lastError), /^The drawing engine stopped: /);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.wasm), null);
    // Input and the save timers reach nothing: no write replaces what is
    // stored. Every timer due within the write-back period runs (the
    // autosave's 800 ms, the 30 s write-back), and the page has run a
    // flush to its end since.
    await drawRect(h.page, [300, 250], [420, 330]);
    await h.page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
    const rounds = await saveRounds(h.page);
    await pauseClockSoon(h.page, 50);
    try {
      await h.page.clock.runFor(WRITE_BACK_MS);
      await untilSaveRoundAfter(h.page, rounds);
    } finally {
      await h.page.clock.resume();
    }
    assert.equal(await sceneWrites(h.page), writes);
    assert.deepEqual(await storedScenes(h.page), before);
  });
});
