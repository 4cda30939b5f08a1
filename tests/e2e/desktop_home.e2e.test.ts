// The first start inside the desktop program without any stored scene: the
// home screen stands in place of the canvas until a scene exists.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { openWorkspace, saveState, storedScenes, until } from "./workspace";

describe("the desktop program's first start", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    // The desktop program injects its bridge object into every page.
    await h.page.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__quiloraShell = {};
    });
  });
  after(async () => {
    await h?.close();
  });

  test("shows the empty home screen that cannot be closed; its New Scene makes Untitled scene 1", async () => {
    await openWorkspace(h);
    await h.page.waitForSelector(".home-overlay .home-empty");
    const shown = await h.page.evaluate(() => ({
      title: document.querySelector(".home-empty-title")?.textContent,
      sub: document.querySelector(".home-empty-sub")?.textContent,
      back: document.querySelector(".home-overlay .home-back") !== null,
    }));
    assert.deepEqual(shown, { title: "Start sketching", sub: "No scenes yet — create one to get started.", back: false });
    assert.deepEqual(await storedScenes(h.page), [], "the stored list stays empty");

    await h.page.keyboard.press("Escape");
    assert.ok(await h.page.isVisible(".home-overlay"), "Escape does not close it");

    await h.page.click(".home-empty button");
    await h.page.waitForSelector(".home-overlay", { state: "detached" });
    await until(async () => (await storedScenes(h.page)).length === 1, "the new scene is stored");
    assert.equal((await storedScenes(h.page))[0]!.name, "Untitled scene 1");
    await until(async () => (await saveState(h.page)) === "saved", "the saved state");
  });
});
