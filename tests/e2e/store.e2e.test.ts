// The scene store in a real Chromium profile: what the workspace starts
// on, how it keeps the scene list in the workspace database, the autosave
// and the 30 s flush, and what survives a refused write or a closed page
// (a killed browser and two pages of one profile: store_pages.e2e.test.ts).
//
// Stored scenes are seeded from tests/e2e/fixtures/blank.html on the
// workspace's origin; their drawings are the fixtures shapes.json (11
// elements) and strokes.json (the four strokes top, right, bottom, left).
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { openPage, startHarness, type Harness } from "./harness";
import {
  drawRect,
  failSceneWrites,
  fixtureDrawing,
  openWorkspace,
  pauseClockSoon,
  records,
  refuseSceneWrites,
  saveRounds,
  saveState,
  sceneStrings,
  sceneWorker,
  sceneWrites,
  seedStoredScenes,
  shownToasts,
  storedActiveId,
  storedScene,
  storedSceneEntry,
  storedScenes,
  toastTexts,
  until,
  untilSaved,
  untilSaveRoundAfter,
  untilToast,
  watchSceneWrites,
  withClockedHarness,
  type StoredScene,
} from "./workspace";

const STARTUP_FAILED = "Could not open stored scenes. Your stored workspace has been kept.";
const SAVE_FAILED = "Changes could not be saved locally. Save a sketch file to keep your work.";
const SCENE_LOAD_FAILED = "Could not open this scene. It is kept as it was.";

const SHAPES = fixtureDrawing("shapes.json");
const STROKES = fixtureDrawing("strokes.json");

const rectBoxes = (scene: StoredScene["scene"]) =>
  (scene?.objects ?? []).filter((o) => o.type === "Rect").map((o) => [o.left, o.top, o.width, o.height]);

describe("the start-up load", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  test("with nothing stored, one blank scene named Untitled scene is shown, stored and made the active scene", async () => {
    await openWorkspace(h);
    // The write is made by the page's writer, after the start-up load.
    await until(async () => (await storedScenes(h.page)).length > 0, "the new scene stored");
    const list = await storedScenes(h.page);
    assert.equal(list.length, 1);
    assert.equal(list[0]!.name, "Untitled scene");
    assert.equal(await storedActiveId(h.page), list[0]!.id);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
    await until(async () => (await saveState(h.page)) === "saved", "the saved state");
  });

  const choices = [
    { what: "the scene the stored active id names is loaded", active: "strokes", shown: "strokes" },
    { what: "an active id no longer stored loads the first scene and becomes the stored active id", active: "gone", shown: "shapes" },
  ];
  for (const c of choices) {
    test(`stored scenes: ${c.what}`, async () => {
      const list = [storedScene("shapes", "Shapes", { scene: SHAPES }), storedScene("strokes", "Strokes", { scene: STROKES })];
      await seedStoredScenes(h, { entry: list, strings: { "quilorasketch:activeScene": c.active } });
      await openWorkspace(h, undefined, { keepScenes: true });
      const want = (c.shown === "shapes" ? SHAPES : STROKES).objects!.map((o) => o.type);
      assert.deepEqual(
        (await records(h.page)).map((o) => o.type),
        want,
      );
      assert.equal(await storedActiveId(h.page), c.shown);
      assert.deepEqual(
        (await storedScenes(h.page)).map((r) => r.id).sort(),
        ["shapes", "strokes"],
      );
    });
  }

  const unreadable = [
    { what: "an object", entry: { scenes: [storedScene("a", "A")], note: "not a list" } },
    { what: "a text", entry: "[not a list]" },
  ];
  for (const c of unreadable) {
    test(`a stored entry that is ${c.what}, no list, is reported and never written over`, async () => {
      await seedStoredScenes(h, { entry: c.entry });
      const error = await openWorkspace(h, undefined, { keepScenes: true, mayFail: true });
      assert.notEqual(error, "");
      await untilToast(h.page, STARTUP_FAILED);
      // Edits, the autosave after them, a new scene and leaving the page all
      // store nothing.
      const rounds = await saveRounds(h.page);
      await drawRect(h.page, [300, 250], [420, 330]);
      assert.equal(await saveState(h.page), "error");
      // The autosave of the edit has run.
      await untilSaveRoundAfter(h.page, rounds);
      await h.page.evaluate(() => window.__qs.app!.newScene());
      await untilToast(h.page, SAVE_FAILED);
      await drawRect(h.page, [500, 250], [620, 330]);
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      assert.deepEqual(await storedSceneEntry(h.page), c.entry);
    });
  }

  test("the legacy sketch of the string store becomes the one scene; the legacy text is kept aside", async () => {
    const legacy = JSON.stringify(storedScene("legacy", "Sketch", { background: "dark", scene: STROKES, note: "kept" }));
    await seedStoredScenes(h, { strings: { "quilorasketch:sketches": legacy } });
    await openWorkspace(h, undefined, { keepScenes: true });
    const list = await storedScenes(h.page);
    assert.deepEqual(
      list.map((r) => [r.id, r.name, r.background, r.note]),
      [["legacy", "Untitled scene", "quilora", "kept"]],
    );
    const strings = await sceneStrings(h.page);
    assert.equal(strings["quilorasketch:sketches.bak"], legacy);
    assert.equal(strings["quilorasketch:activeScene"], "legacy");
    assert.equal(strings["quilorasketch:sketches"], null);
    assert.equal((await records(h.page)).length, 4);
  });

  test("a scene list of the string store is copied into the database; the string key keeps its text", async () => {
    const text = JSON.stringify([storedScene("one", "One", { background: "dark", scene: SHAPES }), storedScene("two", "Two", { scene: STROKES })]);
    await seedStoredScenes(h, { strings: { "quilorasketch:scenes": text, "quilorasketch:activeScene": "two" } });
    await openWorkspace(h, undefined, { keepScenes: true });
    const list = await storedScenes(h.page);
    assert.deepEqual(
      list.map((r) => [r.id, r.name, r.background]).sort(),
      [
        ["one", "One", "quilora"],
        ["two", "Two", "quilora"],
      ],
    );
    assert.equal(list.find((r) => r.id === "one")!.scene!.objects!.length, 11);
    assert.equal((await records(h.page)).length, 4);
    assert.equal((await sceneStrings(h.page))["quilorasketch:scenes"], text);
  });

  // (A record of an unknown type does not fail the load: it is kept as it
  // was, engine_failures.e2e.test.ts.)
  const unloadable: { what: string; scene: unknown }[] = [
    { what: "elements that are no list", scene: { version: "7.4.0", objects: { type: "Rect" } } },
    { what: "elements that are a number", scene: { objects: 5 } },
    { what: "a drawing that is a text", scene: "garbage" },
    { what: "a drawing that is a number", scene: 5 },
    { what: "a drawing that is a list", scene: [{ type: "Rect", left: 0, top: 0, width: 10, height: 10 }] },
  ];
  for (const c of unloadable) {
    test(`a stored scene with ${c.what} is reported at start-up and kept as it was through the next writes`, async () => {
      const now = Date.now();
      const broken = storedScene("broken", "Broken", { modified: now - 2000, scene: c.scene as unknown as StoredScene["scene"], thumb: "data:image/png;base64,AAAA" });
      const other = storedScene("strokes", "Strokes", { modified: now - 3000, scene: STROKES });
      await seedStoredScenes(h, { entry: [broken, other], strings: { "quilorasketch:activeScene": "broken" } });
      const error = await openWorkspace(h, undefined, { keepScenes: true, mayFail: true });
      assert.notEqual(error, "");
      await untilToast(h.page, STARTUP_FAILED);
      // Work goes on in a new blank scene in front of the stored ones.
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
      const fresh = await storedActiveId(h.page);
      assert.ok(fresh !== null && fresh !== "broken" && fresh !== "strokes", `a new active scene: ${fresh}`);
      await drawRect(h.page, [300, 250], [420, 330]);
      await untilSaved(h.page);
      let list = await storedScenes(h.page);
      assert.deepEqual(
        list.map((r) => [r.id, r.name]),
        [
          [fresh, "Untitled scene 3"],
          ["broken", "Broken"],
          ["strokes", "Strokes"],
        ],
      );
      assert.deepEqual(list[1], broken);
      assert.deepEqual(rectBoxes(list[0]!.scene), [[300, 250, 120, 80]]);

      // Opening it from the scene panel fails the same way and keeps the
      // drawing in front; the record is still not written over.
      await h.page.getByRole("button", { name: "Scenes", exact: true }).click();
      await h.page.locator('.scene-row[data-scene-id="broken"]').locator(".scene-thumb").click();
      await untilToast(h.page, SCENE_LOAD_FAILED);
      assert.equal(await storedActiveId(h.page), fresh);
      assert.equal((await records(h.page)).length, 1);
      await drawRect(h.page, [500, 250], [600, 330]);
      await untilSaved(h.page);
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      list = await storedScenes(h.page);
      assert.deepEqual(list.find((r) => r.id === "broken"), broken);
      assert.equal(rectBoxes(list.find((r) => r.id === fresh)!.scene).length, 2);

      // A reload on it as the active scene again: the same message, and the
      // record still as it was after the next edit.
      await h.page.evaluate(() => localStorage.setItem("quilorasketch:activeScene", "broken"));
      assert.notEqual(await openWorkspace(h, undefined, { keepScenes: true, mayFail: true }), "");
      await untilToast(h.page, STARTUP_FAILED);
      await drawRect(h.page, [300, 400], [420, 480]);
      await untilSaved(h.page);
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      assert.deepEqual((await storedScenes(h.page)).find((r) => r.id === "broken"), broken);
    });
  }

  test("a stored scene whose drawing is null opens blank without a message; an edit is stored in it and kept after a reload", async () => {
    const blank = storedScene("blankScene", "Blank", { scene: null });
    await seedStoredScenes(h, { entry: [blank], strings: { "quilorasketch:activeScene": "blankScene" } });
    await openWorkspace(h, undefined, { keepScenes: true });
    assert.deepEqual(await toastTexts(h.page), []);
    await drawRect(h.page, [300, 250], [420, 330]);
    await untilSaved(h.page);
    await openWorkspace(h, undefined, { keepScenes: true });
    const list = await storedScenes(h.page);
    assert.deepEqual(list.map((r) => r.id), ["blankScene"]);
    assert.deepEqual(rectBoxes(list[0]!.scene), [[300, 250, 120, 80]]);
    assert.equal((await records(h.page)).length, 1);
  });

  test("a reload shows the drawing stored before it", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [300, 250], [460, 350]);
    await untilSaved(h.page);
    await openWorkspace(h, undefined, { keepScenes: true });
    assert.deepEqual(
      (await records(h.page)).map((r) => [r.type, r.left, r.top, r.width, r.height]),
      [["Rect", 300, 250, 160, 100]],
    );
  });
});

// Time in these pages runs on Playwright's clock, paused where a test
// needs it; the scene-list writes are counted and can be refused.
describe("the autosave and the flush", () => {
  let h: Harness;
  withClockedHarness((made) => (h = made));

  // Stops the page's clock a little after its present time.
  async function pauseClock(page: Page): Promise<void> {
    await pauseClockSoon(page, 100);
  }

  // Opens the workspace on a fresh scene store with the clock paused once
  // the start has settled and stored its first list.
  async function openPaused(target: Harness = h): Promise<void> {
    await openWorkspace(target);
    await untilSaved(target.page);
    await pauseClock(target.page);
    await target.page.clock.runFor(1000);
    await untilSaved(target.page);
  }

  // The writes asked for so far. While the clock stands, a write is asked
  // for only in the page's reaction to the test's own step, which has run
  // by the time the page answers.
  function writesSettle(page: Page): Promise<number> {
    return sceneWrites(page);
  }

  test("ten changes each within 800 ms of the last are stored once, 800 ms after the last", async () => {
    await openPaused();
    const before = await sceneWrites(h.page);
    const first = (await storedScenes(h.page))[0]!;
    for (let i = 0; i < 10; i++) {
      await drawRect(h.page, [100 + 60 * i, 300], [140 + 60 * i, 340]);
      assert.equal(await saveState(h.page), "saving", `after change ${i + 1}`);
      await h.page.clock.runFor(500);
    }
    await h.page.clock.runFor(299);
    assert.equal(await writesSettle(h.page), before, "nothing is stored before 800 ms");
    assert.deepEqual(await storedScenes(h.page), [first]);
    await h.page.clock.runFor(2);
    await untilSaved(h.page);
    assert.equal(await writesSettle(h.page), before + 1, "one write");
    const list = await storedScenes(h.page);
    assert.equal(list.length, 1);
    assert.equal(rectBoxes(list[0]!.scene).length, 10);
  });

  test("with no edit the active scene is written back every 30 s", async () => {
    await openPaused();
    const written: number[] = [(await storedScenes(h.page))[0]!.modified];
    const writes = [await sceneWrites(h.page)];
    for (let period = 1; period <= 2; period++) {
      await h.page.clock.runFor(30_000);
      await until(async () => (await storedScenes(h.page))[0]!.modified > written[period - 1]!, `the write-back of period ${period}`);
      written.push((await storedScenes(h.page))[0]!.modified);
      writes.push(await writesSettle(h.page));
    }
    assert.deepEqual(writes, [writes[0], writes[0]! + 1, writes[0]! + 2], "one write a period");
    assert.equal(written[2]! - written[1]!, 30_000);
    assert.equal((await storedScenes(h.page)).length, 1);
  });

  // The page goes before the autosave: the clock stands, so only the write
  // made when the page is hidden or closed can store the edit.
  const leavings: { what: string; leave: (page: Page, origin: string) => Promise<void> }[] = [
    { what: "the page closes", leave: (page) => page.close({ runBeforeUnload: false }) },
    { what: "the page navigates away", leave: async (page, origin) => void (await page.goto(`${origin}/fixtures/blank.html`)) },
    {
      what: "a pagehide alone",
      leave: (page) => page.evaluate(() => void window.dispatchEvent(new PageTransitionEvent("pagehide", { persisted: false }))),
    },
    {
      what: "the page is hidden",
      leave: (page) =>
        page.evaluate(() => {
          Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
          document.dispatchEvent(new Event("visibilitychange"));
        }),
    },
  ];
  for (const l of leavings) {
    test(`an edit made less than 800 ms before ${l.what} is stored`, async () => {
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      const other = await openPage(h);
      try {
        await openPaused(other);
        await drawRect(other.page, [300, 250], [420, 330]);
        await l.leave(other.page, h.origin);
        await until(async () => rectBoxes((await storedScenes(h.page))[0]!.scene).length === 1, "the edit stored");
        assert.deepEqual(rectBoxes((await storedScenes(h.page))[0]!.scene), [[300, 250, 120, 80]]);
      } finally {
        await other.close();
      }
    });
  }

  test("a refused write sets the error state and keeps the stored list; the next write after it stores", async () => {
    await openPaused();
    await drawRect(h.page, [300, 250], [420, 330]);
    await h.page.clock.runFor(900);
    await untilSaved(h.page);
    const stored = await storedScenes(h.page);

    // The list is written by the page's writer worker (the thumbnail
    // drawer may be running beside it).
    assert.equal(h.page.workers().filter((w) => /\/scene-worker-[^/]*\.js$/.test(w.url())).length, 1);
    await refuseSceneWrites(h.page, true);
    await drawRect(h.page, [500, 250], [600, 330]);
    assert.equal(await saveState(h.page), "saving");
    await h.page.clock.runFor(900);
    await until(async () => (await saveState(h.page)) === "error", "the error state");
    assert.ok((await toastTexts(h.page)).includes(SAVE_FAILED), (await toastTexts(h.page)).join("; "));
    await refuseSceneWrites(h.page, false);
    assert.deepEqual(await storedScenes(h.page), stored);

    await drawRect(h.page, [700, 250], [800, 330]);
    await h.page.clock.runFor(900);
    await untilSaved(h.page);
    const list = await storedScenes(h.page);
    assert.equal(list.length, 1);
    assert.equal(rectBoxes(list[0]!.scene).length, 3);
  });
});

// Each way a write of the scene list can fail: the failure reaches the
// header and a toast, the drawing stays in the page, the stored list stays
// as it was, and the next write that succeeds stores everything.
describe("failed writes", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await watchSceneWrites(h);
  });
  after(async () => {
    await h?.close();
  });

  const kinds: { what: string; fail: (page: Page) => Promise<void> }[] = [
    { what: "the database refuses it (a full disk)", fail: (page) => failSceneWrites(page, "quota") },
    { what: "the database aborts its transaction", fail: (page) => failSceneWrites(page, "abort") },
    { what: "the list cannot be copied, to the writer or the database", fail: (page) => failSceneWrites(page, "clone") },
    {
      what: "the writer worker is gone, and the page's own write is refused",
      fail: async (page) => {
        await failSceneWrites(page, "quota");
        await sceneWorker(page)
          .evaluate(() => self.close())
          .catch(() => {});
      },
    },
  ];
  for (const kind of kinds) {
    test(`a write that fails because ${kind.what}`, async () => {
      await openWorkspace(h);
      await drawRect(h.page, [100, 250], [200, 330]);
      await untilSaved(h.page);
      const stored = await storedScenes(h.page);
      assert.equal(rectBoxes(stored[0]!.scene).length, 1);

      await kind.fail(h.page);
      await drawRect(h.page, [300, 250], [400, 330]);
      await until(async () => (await saveState(h.page)) === "error", "the error state");
      await untilToast(h.page, SAVE_FAILED);
      assert.equal(await h.page.locator(".save-state").textContent(), "Not saved — save a sketch file");
      assert.equal((await records(h.page)).length, 2, "the drawing stays in the page");
      assert.deepEqual(await storedScenes(h.page), stored);

      await failSceneWrites(h.page, null);
      await drawRect(h.page, [500, 250], [600, 330]);
      await untilSaved(h.page);
      assert.equal(rectBoxes((await storedScenes(h.page))[0]!.scene).length, 3);
      await openWorkspace(h, undefined, { keepScenes: true });
      assert.equal((await records(h.page)).length, 3);
    });
  }
});

describe("a page opened on a scene file (?scene=)", () => {
  let h: Harness;
  let files: string;
  before(async () => {
    files = mkdtempSync(path.join(tmpdir(), "qs-e2e-scene-files-"));
    // Nested deeper than the engine's reader takes: JSON, and a scene file
    // by its form, that the engine refuses.
    let deep = "0";
    for (let i = 0; i < 1500; i++) deep = `[${deep}]`;
    writeFileSync(path.join(files, "too-deep.json"), `{"version":"7.4.0","objects":[{"type":"Rect","left":0,"top":0,"width":10,"height":10,"qsId":"deep0001","qsDeep":${deep}}],"background":"transparent"}`);
    writeFileSync(path.join(files, "sketch.json"), JSON.stringify({ name: "A sketch file", scene: SHAPES }));
    h = await startHarness({ width: 1200, height: 800, mounts: { "/scene-files/": files } });
  });
  after(async () => {
    await h?.close();
    rmSync(files, { recursive: true, force: true });
  });

  const cases = [
    { what: "a file that is not there", file: "/fixtures/no-such-scene.json", toast: "Could not fetch the scene file (HTTP 404)." },
    { what: "an address that cannot be reached", file: "http://127.0.0.1:9/scene.json", toast: "Could not fetch the scene file." },
    { what: "an HTML page", file: "/fixtures/blank.html", toast: "This file is not a scene file." },
    { what: "JSON cut short", file: "/fixtures/broken.json", toast: "This file is not a scene file." },
    { what: "JSON of another form (a sketch file)", file: "/scene-files/sketch.json", toast: "This file is not a scene file." },
    { what: "a scene file the engine refuses", file: "/scene-files/too-deep.json", toast: "Could not load the scene file." },
  ];
  for (const c of cases) {
    test(`${c.what}: the toast "${c.toast}", and the stored workspace is left as it was`, async () => {
      const kept = [storedScene("kept", "Kept", { scene: STROKES }), storedScene("other", "Other")];
      await seedStoredScenes(h, { entry: kept, strings: { "quilorasketch:activeScene": "kept" } });
      const error = await openWorkspace(h, c.file, { mayFail: true });
      assert.notEqual(error, "");
      await untilToast(h.page, c.toast);
      assert.deepEqual(await shownToasts(h.page), [c.toast]);
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
      // Work in the page goes nowhere near the stored scenes.
      await drawRect(h.page, [300, 250], [420, 330]);
      await untilSaved(h.page);
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      assert.deepEqual(await storedSceneEntry(h.page), kept);
      assert.equal(await storedActiveId(h.page), "kept");
    });
  }
});
