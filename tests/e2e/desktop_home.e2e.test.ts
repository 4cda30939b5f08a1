// The first start inside the desktop program without any stored scene: the
// home screen stands in place of the canvas until a scene exists.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { clearStoredScenes, openWorkspace, until } from "./workspace";

interface StoredScene {
  id: string;
  name: string;
}

function storedScenes(h: Harness): Promise<StoredScene[] | undefined> {
  return h.page.evaluate(
    () =>
      new Promise<StoredScene[] | undefined>((resolve, reject) => {
        const open = indexedDB.open("quilora-sketch", 1);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const get = open.result.transaction("workspace").objectStore("workspace").get("scenes");
          get.onsuccess = () => {
            open.result.close();
            resolve(get.result as StoredScene[] | undefined);
          };
        };
      }),
  );
}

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
    await clearStoredScenes(h);
    await openWorkspace(h, undefined, { keepScenes: true });
    await h.page.waitForSelector(".home-overlay .home-empty");
    const shown = await h.page.evaluate(() => ({
      title: document.querySelector(".home-empty-title")?.textContent,
      sub: document.querySelector(".home-empty-sub")?.textContent,
      back: document.querySelector(".home-overlay .home-back") !== null,
    }));
    assert.deepEqual(shown, { title: "Start sketching", sub: "No scenes yet — create one to get started.", back: false });
    assert.deepEqual(await storedScenes(h), [], "the stored list stays empty");

    await h.page.keyboard.press("Escape");
    assert.ok(await h.page.isVisible(".home-overlay"), "Escape does not close it");

    await h.page.click(".home-empty button");
    await h.page.waitForSelector(".home-overlay", { state: "detached" });
    await until(async () => (await storedScenes(h))?.length === 1, "the new scene is stored");
    assert.equal((await storedScenes(h))![0]!.name, "Untitled scene 1");
    assert.equal(await h.page.evaluate(() => window.__qs.app!.saveState()), "saved");
  });
});
