// The scene store across browsers of one profile: what a killed browser
// leaves stored, and how two pages of the same profile share the scene
// list. Stored scenes are seeded from tests/e2e/fixtures/blank.html on the
// workspace's origin; their drawings are the fixtures shapes.json and
// strokes.json.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { launchBrowser, openPage, serveWorkspace, startHarness, type Harness } from "./harness";
import {
  drawRect,
  fixtureDrawing,
  nextFrame,
  openWorkspace,
  records,
  seedStoredScenes,
  storedActiveId,
  storedScene,
  storedScenes,
  until,
  untilSaved,
  type StoredScene,
} from "./workspace";

const STROKES = fixtureDrawing("strokes.json");

const rectBoxes = (scene: StoredScene["scene"]) =>
  (scene?.objects ?? []).filter((o) => o.type === "Rect").map((o) => [o.left, o.top, o.width, o.height]);

describe("a killed browser", () => {
  test("starts again on the last scene stored before the kill or a newer one, never an older or an empty one", async () => {
    const server = await serveWorkspace();
    const profile = mkdtempSync(path.join(tmpdir(), "qs-e2e-kept-profile-"));
    try {
      let browser = await launchBrowser({ width: 1200, height: 800, profileDir: profile });
      let h: Harness = { ...browser, origin: server.origin };
      await openWorkspace(h);
      await drawRect(h.page, [300, 250], [420, 330]);
      await drawRect(h.page, [500, 250], [600, 330]);
      await until(async () => rectBoxes((await storedScenes(h.page))[0]!.scene).length === 2, "both rectangles stored");
      await untilSaved(h.page);
      const saved = (await storedScenes(h.page))[0]!;
      // A change the autosave has not stored yet, then the kill.
      await drawRect(h.page, [700, 250], [800, 330]);
      await browser.kill();

      browser = await launchBrowser({ width: 1200, height: 800, profileDir: profile });
      h = { ...browser, origin: server.origin };
      try {
        await h.page.goto(`${h.origin}/fixtures/blank.html`);
        const list = await storedScenes(h.page);
        assert.equal(list.length, 1);
        const got = list[0]!;
        assert.equal(got.id, saved.id);
        assert.ok(got.modified >= saved.modified, `modified ${saved.modified} → ${got.modified}`);
        const boxes = rectBoxes(got.scene);
        assert.ok(boxes.length >= 2, `the stored drawing: ${JSON.stringify(boxes)}`);
        assert.deepEqual(boxes.slice(0, 2), rectBoxes(saved.scene));
        await openWorkspace(h, undefined, { keepScenes: true });
        assert.equal((await records(h.page)).length, boxes.length);
      } finally {
        await browser.close();
      }
    } finally {
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });
});

describe("two pages of one profile", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  // Pages tell each other of their writes; a page that has not heard of a
  // write yet (here: never hears of one) still keeps what the other stored.
  const hearing = [
    { what: "each page hears of the other's writes", quiet: false },
    { what: "a page writes before it has heard of the other's write", quiet: true },
  ];
  for (const c of hearing) {
    test(`a new scene of one page and a drawing of the other are both stored, and kept by the later writes of either: ${c.what}`, async () => {
      await openWorkspace(h);
      const b = await openPage(h);
      try {
        await openWorkspace(b, undefined, { keepScenes: true });
        if (c.quiet) {
          for (const page of [h.page, b.page]) {
            await page.evaluate(() => (BroadcastChannel.prototype.postMessage = () => {}));
            for (const worker of page.workers()) await worker.evaluate(() => (BroadcastChannel.prototype.postMessage = () => {}));
          }
        }
        await untilSaved(h.page);
        const [first] = await storedScenes(h.page);
        await h.page.evaluate(() => window.__qs.app!.newScene());
        await untilSaved(h.page);
        await until(async () => (await storedScenes(h.page)).length === 2, "the new scene stored");
        await drawRect(b.page, [300, 250], [420, 330]);
        await untilSaved(b.page);

        const check = async (when: string) => {
          const list = await storedScenes(h.page);
          assert.deepEqual(list.map((r) => r.name).sort(), ["Untitled scene", "Untitled scene 2"], when);
          assert.deepEqual(rectBoxes(list.find((r) => r.id === first!.id)!.scene), [[300, 250, 120, 80]], when);
        };
        await check("after the drawing");
        // The first page writes again, from its own scene; then the second.
        await drawRect(h.page, [500, 250], [560, 300]);
        await untilSaved(h.page);
        await check("after the first page's next write");
        const fresh = (await storedScenes(h.page)).find((r) => r.name === "Untitled scene 2")!;
        assert.deepEqual(rectBoxes(fresh.scene), [[500, 250, 60, 50]]);
        await drawRect(b.page, [300, 400], [340, 440]);
        await untilSaved(b.page);
        const list = await storedScenes(h.page);
        assert.deepEqual(rectBoxes(list.find((r) => r.id === fresh.id)!.scene), [[500, 250, 60, 50]]);
        assert.equal(rectBoxes(list.find((r) => r.id === first!.id)!.scene).length, 2);
      } finally {
        await b.close();
      }
    });
  }

  // Both pages go before their autosave runs, so each keeps its last edit
  // only through the write made as it closes; the second of those writes
  // must keep what the first stored.
  test("two pages closing in turn, each less than 800 ms after its last edit, both keep their drawings", async () => {
    const rounds = 4;
    const closeSoon = async (page: Page) => {
      await nextFrame(page);
      await page.close({ runBeforeUnload: false });
    };
    const byId = async (id: string) => (await storedScenes(h.page)).find((r) => r.id === id);
    for (let round = 1; round <= rounds; round++) {
      const when = `round ${round}`;
      const one = await openPage(h);
      const two = await openPage(h);
      try {
        await h.page.goto(`${h.origin}/fixtures/blank.html`);
        await openWorkspace(one);
        await untilSaved(one.page);
        const x = (await storedScenes(h.page))[0]!.id;
        await openWorkspace(two, undefined, { keepScenes: true });
        await two.page.evaluate(() => window.__qs.app!.newScene());
        await until(async () => (await storedScenes(h.page)).length === 2, `${when}: the second page's new scene stored`);
        await untilSaved(two.page);
        const y = (await storedScenes(h.page)).find((r) => r.id !== x)!.id;

        await drawRect(one.page, [300, 250], [420, 330]);
        await untilSaved(one.page);
        await drawRect(one.page, [500, 250], [600, 330]);
        await closeSoon(one.page);
        await until(async () => rectBoxes((await byId(x))?.scene ?? null).length === 2, `${when}: the first page's drawing stored as it closed`);

        await drawRect(two.page, [200, 400], [260, 460]);
        await closeSoon(two.page);
        await until(async () => rectBoxes((await byId(y))?.scene ?? null).length === 1, `${when}: the second page's drawing stored as it closed`);
        assert.deepEqual(
          rectBoxes((await byId(x))!.scene),
          [
            [300, 250, 120, 80],
            [500, 250, 100, 80],
          ],
          when,
        );
        assert.deepEqual(rectBoxes((await byId(y))!.scene), [[200, 400, 60, 60]], when);
      } finally {
        await one.close().catch(() => {});
        await two.close().catch(() => {});
      }
    }
  });

  // The first page's writes never reach the second, which closes with an
  // older copy of the first page's scene: the first page, still open,
  // stores its drawing again as soon as it hears of that write.
  test("a page that closes on an older copy of another page's scene does not leave it written over", async () => {
    const one = await openPage(h);
    const two = await openPage(h);
    try {
      await h.page.goto(`${h.origin}/fixtures/blank.html`);
      await openWorkspace(one);
      await untilSaved(one.page);
      const x = (await storedScenes(h.page))[0]!.id;
      await openWorkspace(two, undefined, { keepScenes: true });
      await two.page.evaluate(() => window.__qs.app!.newScene());
      await until(async () => (await storedScenes(h.page)).length === 2, "the second page's new scene stored");
      await untilSaved(two.page);
      for (const worker of one.page.workers()) await worker.evaluate(() => (BroadcastChannel.prototype.postMessage = () => {}));
      await one.page.evaluate(() => (BroadcastChannel.prototype.postMessage = () => {}));

      await drawRect(one.page, [300, 250], [420, 330]);
      await untilSaved(one.page);
      const y = (await storedScenes(h.page)).find((r) => r.id !== x)!.id;
      await drawRect(two.page, [200, 400], [260, 460]);
      await nextFrame(two.page);
      await two.page.close({ runBeforeUnload: false });
      await until(async () => rectBoxes((await storedScenes(h.page)).find((r) => r.id === y)?.scene ?? null).length === 1, "the closing page's drawing stored");
      await until(async () => rectBoxes((await storedScenes(h.page)).find((r) => r.id === x)?.scene ?? null).length === 1, "the open page's drawing stored again");
      assert.deepEqual(rectBoxes((await storedScenes(h.page)).find((r) => r.id === x)!.scene), [[300, 250, 120, 80]]);
    } finally {
      await one.close().catch(() => {});
      await two.close().catch(() => {});
    }
  });

  // A deletion stamped with a time still to come, as one made in another
  // page before the clock went back.
  test("a recorded deletion of the scene shown, timed after now, drops neither the scene nor its edits", async () => {
    const now = Date.now();
    const shown = storedScene("shown", "Shown", { modified: now - 2000, scene: STROKES });
    const other = storedScene("other", "Other", { modified: now - 3000 });
    await seedStoredScenes(h, {
      entry: [shown, other],
      strings: { "quilorasketch:activeScene": "shown", "quilorasketch:deletedScenes": JSON.stringify([["shown", now + 3_600_000]]) },
    });
    await openWorkspace(h, undefined, { keepScenes: true });
    const stored = async (id: string) => (await storedScenes(h.page)).find((r) => r.id === id);
    await drawRect(h.page, [300, 250], [420, 330]);
    await untilSaved(h.page);
    assert.deepEqual(rectBoxes((await stored("shown"))?.scene ?? null), [[300, 250, 120, 80]], "the scene shown and its edit are stored");
    assert.equal((await stored("shown"))!.scene!.objects!.length, 5);

    // Left for another scene, it is still stored with its edit.
    await h.page.getByRole("button", { name: "Scenes", exact: true }).click();
    await h.page.locator('.scene-row[data-scene-id="other"]').locator(".scene-thumb").click();
    await until(async () => (await storedActiveId(h.page)) === "other", "the other scene opened");
    await drawRect(h.page, [500, 250], [600, 330]);
    await untilSaved(h.page);
    const list = await storedScenes(h.page);
    assert.deepEqual(
      list.map((r) => r.id),
      ["other", "shown"],
    );
    assert.deepEqual(rectBoxes(list[1]!.scene), [[300, 250, 120, 80]]);
    assert.deepEqual(rectBoxes(list[0]!.scene), [[500, 250, 100, 80]]);
  });

  test(
    "a scene deleted in one page leaves the other page's list and does not come back through its next write",
    async () => {
      await openWorkspace(h);
      await h.page.evaluate(() => window.__qs.app!.newScene());
      await until(async () => (await storedScenes(h.page)).length === 2, "two scenes stored");
      const b = await openPage(h);
      try {
        await openWorkspace(b, undefined, { keepScenes: true });
        const gone = (await storedScenes(h.page)).find((r) => r.name === "Untitled scene")!;
        await h.page.getByRole("button", { name: "Scenes", exact: true }).click();
        await h.page.locator(`.scene-row[data-scene-id="${gone.id}"] .scene-menu-btn`).click();
        await h.page.getByRole("menuitem", { name: "Delete" }).click();
        await h.page.getByRole("button", { name: "Delete scene", exact: true }).click();
        await until(async () => (await storedScenes(h.page)).length === 1, "the scene deleted");
        await b.page.getByRole("button", { name: "Scenes", exact: true }).click();
        await until(
          () => b.page.evaluate((id) => document.querySelector(`.scene-row[data-scene-id="${id}"]`) === null && document.querySelectorAll(".scene-row").length === 1, gone.id),
          "the other page's list without the deleted scene",
        );
        await drawRect(b.page, [300, 250], [420, 330]);
        await untilSaved(b.page);
        assert.deepEqual(
          (await storedScenes(h.page)).map((r) => r.name),
          ["Untitled scene 2"],
        );
      } finally {
        await b.close();
      }
    },
  );
});
