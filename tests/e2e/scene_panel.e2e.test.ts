// The scene panel, the home screen and the delete dialog under real
// input, over the scenes stored in a real Chromium profile.
//
// Seeded scenes draw the fixtures shapes.json (11 elements) and
// strokes.json (4 elements), or nothing; which one the engine shows is
// told by its element count.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import {
  fixtureDrawing,
  openWorkspace,
  pauseClockSoon,
  sceneWrites,
  seedStoredScenes,
  storedScene,
  storedScenes,
  until,
  withClockedHarness,
  drawRect,
  storedActiveId,
  untilSaved,
  type StoredScene,
} from "./workspace";

const SHAPES = fixtureDrawing("shapes.json");
const STROKES = fixtureDrawing("strokes.json");

interface Row {
  id: string;
  name: string;
  active: boolean;
  time: string;
}

// The scene panel's rows, top to bottom.
function panelRows(page: Page): Promise<Row[]> {
  return page.$$eval(".scene-panel .scene-row", (rows) =>
    rows.map((row) => ({
      id: row.getAttribute("data-scene-id") ?? "",
      name: (row.querySelector(".scene-name, .scene-name-edit") as HTMLElement | null)?.textContent ?? "",
      active: row.classList.contains("active"),
      time: row.querySelector(".scene-time")?.textContent ?? "",
    })),
  );
}

// The home screen's tiles, in order.
function homeTiles(page: Page): Promise<Row[]> {
  return page.$$eval(".home-overlay .scene-tile", (tiles) =>
    tiles.map((tile) => ({
      id: tile.getAttribute("data-scene-id") ?? "",
      name: tile.querySelector(".scene-tile-name")?.textContent ?? "",
      active: tile.classList.contains("active"),
      time: tile.querySelector(".scene-tile-time")?.textContent ?? "",
    })),
  );
}

const names = (rows: readonly { name: string }[]) => rows.map((r) => r.name);
const activeOf = (rows: readonly Row[]) => rows.filter((r) => r.active).map((r) => r.name);

function count(page: Page): Promise<number> {
  return page.evaluate(() => window.__qs.engine!.count());
}

const row = (page: Page, id: string) => page.locator(`.scene-panel .scene-row[data-scene-id="${id}"]`);
const tile = (page: Page, id: string) => page.locator(`.home-overlay .scene-tile[data-scene-id="${id}"]`);

async function openPanel(page: Page): Promise<void> {
  const toggle = page.getByRole("button", { name: "Scenes", exact: true });
  assert.equal(await toggle.getAttribute("title"), "Scenes");
  assert.equal(await toggle.getAttribute("aria-expanded"), "false");
  await toggle.click();
  await page.locator(".scene-panel").waitFor();
}

// Three stored scenes, newest first: A (the shapes), B (the strokes) and
// C (blank), with `active` the stored active id.
async function openThree(h: Harness, active: "a" | "b" | "c"): Promise<StoredScene[]> {
  const now = Date.now();
  const seeded = [
    storedScene("a", "Alpha", { modified: now - 60_000, scene: SHAPES }),
    storedScene("b", "Bravo", { modified: now - 120_000, scene: STROKES }),
    storedScene("c", "Charlie", { modified: now - 180_000 }),
  ];
  await seedStoredScenes(h, { entry: seeded, strings: { "quilorasketch:activeScene": active } });
  await openWorkspace(h, undefined, { keepScenes: true });
  return seeded;
}

const SHOWN = { a: 11, b: 4, c: 0 } as const;

// The page's clock stands while `run` runs: no autosave, flush or other
// timer fires, so every write counted comes from the input given.
async function withClockStopped(page: Page, run: () => Promise<void>): Promise<void> {
  await pauseClockSoon(page, 50);
  try {
    await run();
  } finally {
    await page.clock.resume();
  }
}

// The writes of the scene list once the page has stored what it was asked
// to store.
async function settledWrites(page: Page): Promise<number> {
  await untilSaved(page);
  return sceneWrites(page);
}

// Waits until the page has asked for `expected` writes of the scene list.
async function untilWrites(page: Page, expected: number, what: string): Promise<void> {
  await until(async () => (await sceneWrites(page)) >= expected, what);
  assert.equal(await sceneWrites(page), expected, what);
}

describe("the scene panel", () => {
  let h: Harness;
  withClockedHarness((made) => (h = made));

  test("the Scenes button opens the panel; New scene makes Untitled scene 2, 3 and 4, each in front and active", async () => {
    await openWorkspace(h);
    await openPanel(h.page);
    assert.deepEqual(names(await panelRows(h.page)), ["Untitled scene"]);
    const made = ["Untitled scene"];
    for (let n = 2; n <= 4; n++) {
      await h.page.getByRole("button", { name: "New scene", exact: true }).click();
      made.unshift(`Untitled scene ${n}`);
      await until(async () => (await panelRows(h.page)).length === n, `scene ${n} listed`);
      const rows = await panelRows(h.page);
      assert.deepEqual(names(rows), made);
      assert.deepEqual(activeOf(rows), [`Untitled scene ${n}`]);
      assert.equal(await storedActiveId(h.page), rows[0]!.id);
    }
    await untilSaved(h.page);
    assert.deepEqual(names(await storedScenes(h.page)), made);
  });

  test("a click on a row opens its scene; the scene written back last moves first", async () => {
    const seeded = await openThree(h, "a");
    await openPanel(h.page);
    assert.deepEqual(names(await panelRows(h.page)), ["Alpha", "Bravo", "Charlie"]);
    // A click beside the name opens at once, one on the name after the
    // double-click wait.
    await row(h.page, "c").locator(".scene-thumb").click();
    await until(async () => (await count(h.page)) === SHOWN.c, "Charlie shown");
    assert.deepEqual(activeOf(await panelRows(h.page)), ["Charlie"]);
    await row(h.page, "b").locator(".scene-name").click();
    await until(async () => (await count(h.page)) === SHOWN.b, "Bravo shown");
    let rows = await panelRows(h.page);
    assert.deepEqual(activeOf(rows), ["Bravo"]);
    assert.equal(await storedActiveId(h.page), "b");
    // Alpha and Charlie were written back when left, Charlie last.
    assert.deepEqual(names(rows), ["Charlie", "Alpha", "Bravo"]);
    // An edit of Bravo written back puts it first, with its drawing.
    await drawRect(h.page, [600, 450], [700, 520]);
    await untilSaved(h.page);
    rows = await panelRows(h.page);
    assert.deepEqual(names(rows), ["Bravo", "Charlie", "Alpha"]);
    const stored = await storedScenes(h.page);
    assert.deepEqual(names(stored), ["Bravo", "Charlie", "Alpha"]);
    assert.equal(stored[0]!.scene!.objects!.length, SHOWN.b + 1);
    assert.equal(stored[2]!.scene!.objects!.length, seeded[0]!.scene!.objects!.length);
  });

  const renames = [
    { what: "blanks around the name are dropped", target: "b", typed: "  Garden plan  ", key: "Enter", name: "Garden plan" },
    { what: "a text of blanks names it Untitled scene", target: "b", typed: "   ", key: "Enter", name: "Untitled scene" },
    { what: "Escape keeps the old name", target: "b", typed: "Other", key: "Escape", name: "Bravo" },
    { what: "the active scene keeps its new name when written back", target: "a", typed: "Lobby", key: "Enter", name: "Lobby" },
  ] as const;
  for (const r of renames) {
    test(`renaming in the panel by a double click on the name: ${r.what}`, async () => {
      const seeded = await openThree(h, "a");
      await openPanel(h.page);
      const before = seeded.find((s) => s.id === r.target)!;
      const writes = await settledWrites(h.page);
      await withClockStopped(h.page, async () => {
        await row(h.page, r.target).locator(".scene-name").dblclick();
        const field = row(h.page, r.target).locator("input");
        assert.equal(await field.getAttribute("class"), "field scene-name-edit");
        assert.equal(await field.inputValue(), before.name);
        await field.fill(r.typed);
        await field.press(r.key);
        await row(h.page, r.target).locator(".scene-name").waitFor();
        await untilWrites(h.page, writes + (r.key === "Enter" ? 1 : 0), "one write for a rename, none for Escape");
      });
      assert.equal(await settledWrites(h.page), writes + (r.key === "Enter" ? 1 : 0), "no write more once stored");
      assert.equal(await row(h.page, r.target).locator(".scene-name").textContent(), r.name);
      // The double click opened nothing.
      assert.deepEqual(activeOf(await panelRows(h.page)), [r.target === "a" ? r.name : "Alpha"]);
      assert.equal(await count(h.page), SHOWN.a);
      const stored = (await storedScenes(h.page)).find((s) => s.id === r.target)!;
      assert.deepEqual([stored.name, stored.modified], [r.name, before.modified]);
      if (r.target === "a") {
        await drawRect(h.page, [600, 450], [700, 520]);
        await untilSaved(h.page);
        const again = (await storedScenes(h.page)).find((s) => s.id === "a")!;
        assert.equal(again.name, r.name);
        assert.ok(again.modified > before.modified);
      }
    });
  }

  test("the row menu: Delete is disabled with one scene; Duplicate opens Copy of the scene right after it", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [600, 450], [700, 520]);
    await openPanel(h.page);
    const [only] = await panelRows(h.page);
    await row(h.page, only!.id).getByTitle("More").click();
    assert.equal(await h.page.getByRole("menuitem", { name: "Delete" }).isDisabled(), true);
    await h.page.keyboard.press("Escape");
    await h.page.locator(".scene-menu").waitFor({ state: "detached" });

    const seeded = await openThree(h, "a");
    await openPanel(h.page);
    await row(h.page, "b").getByTitle("More").click();
    assert.equal(await h.page.getByRole("menuitem", { name: "Delete" }).isDisabled(), false);
    await h.page.getByRole("menuitem", { name: "Duplicate" }).click();
    await until(async () => (await panelRows(h.page)).length === 4, "the copy listed");
    const rows = await panelRows(h.page);
    assert.deepEqual(names(rows), ["Alpha", "Bravo", "Copy of Bravo", "Charlie"]);
    assert.deepEqual(activeOf(rows), ["Copy of Bravo"]);
    await until(async () => (await count(h.page)) === SHOWN.b, "the copy shown");
    assert.equal(await storedActiveId(h.page), rows[2]!.id);
    await untilSaved(h.page);
    const stored = await storedScenes(h.page);
    const copy = stored.find((s) => s.id === rows[2]!.id)!;
    assert.deepEqual(copy.scene, seeded[1]!.scene);
    assert.deepEqual(stored.find((s) => s.id === "b"), seeded[1]);
  });

  test("opening the copy of another scene writes the scene left back first, with an edit the autosave has not stored", async () => {
    const seeded = await openThree(h, "a");
    await openPanel(h.page);
    await withClockStopped(h.page, async () => {
      await drawRect(h.page, [600, 450], [700, 520]);
      await row(h.page, "b").getByTitle("More").click();
      await h.page.getByRole("menuitem", { name: "Duplicate" }).click();
      await until(async () => (await count(h.page)) === SHOWN.b, "the copy shown");
      await untilSaved(h.page);
    });
    const stored = await storedScenes(h.page);
    assert.equal(stored.find((s) => s.id === "a")!.scene!.objects!.length, seeded[0]!.scene!.objects!.length + 1);
    assert.deepEqual(names(stored), ["Alpha", "Bravo", "Copy of Bravo", "Charlie"]);
  });

  test("Delete asks first: Cancel keeps the scene, Delete scene removes it from the panel and the stored list", async () => {
    await openThree(h, "a");
    await openPanel(h.page);
    const ask = async () => {
      await row(h.page, "b").getByTitle("More").click();
      await h.page.getByRole("menuitem", { name: "Delete" }).click();
      const dialog = h.page.getByRole("dialog", { name: "Delete scene?" });
      await dialog.waitFor();
      assert.equal(await dialog.locator(".delete-scene-text").textContent(), "Delete Bravo? This cannot be undone.");
      return dialog;
    };
    await (await ask()).getByRole("button", { name: "Cancel", exact: true }).click();
    await h.page.locator(".modal-backdrop").waitFor({ state: "detached" });
    assert.deepEqual(names(await panelRows(h.page)), ["Alpha", "Bravo", "Charlie"]);

    await (await ask()).getByRole("button", { name: "Delete scene", exact: true }).click();
    await until(async () => (await panelRows(h.page)).length === 2, "Bravo deleted");
    assert.deepEqual(names(await panelRows(h.page)), ["Alpha", "Charlie"]);
    assert.equal(await count(h.page), SHOWN.a);
    await untilSaved(h.page);
    assert.deepEqual(names(await storedScenes(h.page)), ["Alpha", "Charlie"]);
    // New names count the scenes listed.
    await h.page.getByRole("button", { name: "New scene", exact: true }).click();
    await until(async () => (await panelRows(h.page)).length === 3, "a new scene");
    assert.equal((await panelRows(h.page))[0]!.name, "Untitled scene 3");
  });

  const deletions = [
    { what: "the last one loads the one above it", active: "c", shown: "b" },
    { what: "one in the middle loads the one above it", active: "b", shown: "a" },
    { what: "the first one loads the new first one", active: "a", shown: "b" },
  ] as const;
  for (const d of deletions) {
    test(`deleting the active scene: ${d.what}`, async () => {
      await openThree(h, d.active);
      await openPanel(h.page);
      await row(h.page, d.active).getByTitle("More").click();
      await h.page.getByRole("menuitem", { name: "Delete" }).click();
      await h.page.getByRole("button", { name: "Delete scene", exact: true }).click();
      await until(async () => (await panelRows(h.page)).length === 2, "the scene deleted");
      await until(async () => (await storedActiveId(h.page)) === d.shown, `${d.shown} active`);
      assert.equal(await count(h.page), SHOWN[d.shown]);
      assert.deepEqual(activeOf(await panelRows(h.page)).length, 1);
      assert.equal((await panelRows(h.page)).find((r) => r.active)!.id, d.shown);
      await untilSaved(h.page);
      assert.deepEqual(
        (await storedScenes(h.page)).map((s) => s.id).sort(),
        ["a", "b", "c"].filter((id) => id !== d.active),
      );
    });
  }

  test("thumbnails are PNG data URLs at most 240 px long, a small drawing kept at its size; a scene without one shows an empty thumb", async () => {
    // "old" is never loaded, so never written back with a thumbnail.
    const now = Date.now();
    await seedStoredScenes(h, {
      entry: [storedScene("current", "Current", { modified: now - 60_000 }), storedScene("old", "Old", { modified: now - 120_000, scene: STROKES })],
      strings: { "quilorasketch:activeScene": "current" },
    });
    await openWorkspace(h, undefined, { keepScenes: true });
    const thumbOf = async (region: [number, number, number, number]) => {
      await drawRect(h.page, [region[0], region[1]], [region[2], region[3]]);
      await untilSaved(h.page);
      return h.page.evaluate(async () => {
        const active = localStorage.getItem("quilorasketch:activeScene");
        const img = document.querySelector<HTMLImageElement>(`.scene-row[data-scene-id="${active}"] .scene-thumb img`);
        if (!img) return null;
        const probe = new Image();
        probe.src = img.src;
        await probe.decode();
        const bounds = window.__qs.engine!.contentBounds()!;
        return { prefix: img.src.slice(0, 22), width: probe.naturalWidth, height: probe.naturalHeight, bounds };
      });
    };
    await openPanel(h.page);
    assert.equal(await row(h.page, "old").locator(".scene-thumb-empty").count(), 1);
    assert.equal(await row(h.page, "old").locator("img").count(), 0);

    const big = await thumbOf([350, 200, 1150, 600]);
    assert.ok(big, "the big drawing has a thumbnail");
    assert.equal(big.prefix, "data:image/png;base64,");
    const [bw, bh] = [big.bounds[2] + 48, big.bounds[3] + 48];
    assert.ok(Math.abs(big.width - 240) <= 1, `width ${big.width} for ${bw} × ${bh}`);
    assert.ok(Math.abs(big.height - (240 * bh) / bw) <= 1, `height ${big.height} for ${bw} × ${bh}`);

    await h.page.evaluate(() => window.__qs.app!.newScene());
    await until(async () => (await panelRows(h.page)).length === 3 && (await count(h.page)) === 0, "a new scene");
    const small = await thumbOf([400, 400, 450, 430]);
    assert.ok(small, "the small drawing has a thumbnail");
    assert.equal(small.prefix, "data:image/png;base64,");
    const [sw, sh] = [small.bounds[2] + 48, small.bounds[3] + 48];
    assert.ok(sw < 240 && sh < 240, `a small drawing: ${sw} × ${sh}`);
    assert.ok(Math.abs(small.width - sw) <= 1 && Math.abs(small.height - sh) <= 1, `${small.width} × ${small.height} for ${sw} × ${sh}`);
    assert.equal(await row(h.page, "old").locator(".scene-thumb-empty").count(), 1);
  });
});

describe("the home screen", () => {
  let h: Harness;
  withClockedHarness((made) => (h = made));

  async function showHome(page: Page): Promise<void> {
    await page.evaluate(() => window.__qs.app!.showHome());
    await page.locator(".home-overlay").waitFor();
  }

  test("keys typed on the home screen or in the delete confirmation do not reach the drawing, wherever the focus is", async () => {
    await openThree(h, "a");
    // Counts the keys the drawing area hands the engine.
    await h.page.evaluate(() => {
      const wasm = window.__qs.engine!.wasm! as unknown as Record<string, (...args: unknown[]) => unknown>;
      const keyDown = wasm.keyDown!.bind(wasm);
      const w = window as unknown as { __keys: number };
      w.__keys = 0;
      wasm.keyDown = (...args: unknown[]) => {
        w.__keys++;
        return keyDown(...args);
      };
    });
    const keys = () => h.page.evaluate(() => (window as unknown as { __keys: number }).__keys);
    const typeOnPage = async () => {
      await h.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
      for (const key of ["Delete", "Enter", " ", "a"]) await h.page.keyboard.press(key);
    };
    await showHome(h.page);
    await typeOnPage();
    await h.page.keyboard.press("Escape");
    await h.page.locator(".home-overlay").waitFor({ state: "detached" });
    await openPanel(h.page);
    await row(h.page, "b").getByTitle("More").click();
    await h.page.getByRole("menuitem", { name: "Delete" }).click();
    await typeOnPage();
    await h.page.getByRole("button", { name: "Cancel", exact: true }).click();
    assert.equal(await keys(), 0);
    // With both closed, keys reach the drawing again.
    await typeOnPage();
    assert.equal(await keys(), 4);
  });

  test("a tile per scene, the active one marked; its menu opens by a right click and Escape closes the menu, then the home screen", async () => {
    await openThree(h, "a");
    await showHome(h.page);
    const tiles = await homeTiles(h.page);
    assert.deepEqual(names(tiles), ["Alpha", "Bravo", "Charlie"]);
    assert.deepEqual(activeOf(tiles), ["Alpha"]);
    assert.match(tiles[0]!.time, /^Active · /);
    assert.ok(!tiles[1]!.time.includes("Active"), tiles[1]!.time);

    const menuFor = async (id: string) => {
      await tile(h.page, id).click({ button: "right" });
      const menu = h.page.locator(".home-tile-menu");
      await menu.waitFor();
      return menu;
    };
    assert.equal(await (await menuFor("a")).getByRole("menuitem", { name: "Delete" }).isDisabled(), true);
    await h.page.keyboard.press("Escape");
    await h.page.locator(".home-tile-menu").waitFor({ state: "detached" });
    assert.equal(await (await menuFor("b")).getByRole("menuitem", { name: "Delete" }).isDisabled(), false);
    await h.page.keyboard.press("Escape");
    await h.page.locator(".home-tile-menu").waitFor({ state: "detached" });
    assert.equal(await h.page.locator(".home-overlay").count(), 1, "the first Escape closes only the menu");
    await h.page.keyboard.press("Escape");
    await h.page.locator(".home-overlay").waitFor({ state: "detached" });
    assert.equal(await count(h.page), SHOWN.a);
  });

  test("Duplicate adds Copy of the scene after it and the canvas keeps its scene; Open and a click on a tile load the scene and close the home screen", async () => {
    await openThree(h, "a");
    await showHome(h.page);
    await tile(h.page, "b").click({ button: "right" });
    await h.page.getByRole("menuitem", { name: "Duplicate" }).click();
    await until(async () => (await homeTiles(h.page)).length === 4, "the copy shown");
    let tiles = await homeTiles(h.page);
    assert.deepEqual(names(tiles), ["Alpha", "Bravo", "Copy of Bravo", "Charlie"]);
    assert.deepEqual(activeOf(tiles), ["Alpha"]);
    assert.equal(await count(h.page), SHOWN.a);
    assert.equal(await storedActiveId(h.page), "a");
    await untilSaved(h.page);
    const copy = (await storedScenes(h.page)).find((s) => s.name === "Copy of Bravo")!;
    assert.equal(copy.scene!.objects!.length, SHOWN.b);

    await tile(h.page, "c").click({ button: "right" });
    await h.page.getByRole("menuitem", { name: "Open" }).click();
    await h.page.locator(".home-overlay").waitFor({ state: "detached" });
    assert.equal(await count(h.page), SHOWN.c);
    assert.equal(await storedActiveId(h.page), "c");

    await showHome(h.page);
    await tile(h.page, copy.id).locator(".scene-tile-thumb").click();
    await h.page.locator(".home-overlay").waitFor({ state: "detached" });
    assert.equal(await count(h.page), SHOWN.b);
    assert.equal(await storedActiveId(h.page), copy.id);
    await openPanel(h.page);
    assert.deepEqual(activeOf(await panelRows(h.page)), ["Copy of Bravo"]);
  });

  const renames = [
    { what: "Enter commits the new name once", key: "Enter", name: "Garden" },
    { what: "Escape leaves the name as it was", key: "Escape", name: "Bravo" },
  ] as const;
  for (const r of renames) {
    test(`renaming a tile by a double click on its name: ${r.what}`, async () => {
      const seeded = await openThree(h, "a");
      await showHome(h.page);
      const writes = await settledWrites(h.page);
      await withClockStopped(h.page, async () => {
        await tile(h.page, "b").locator(".scene-tile-name").dblclick();
        const field = tile(h.page, "b").locator("input.field");
        assert.equal(await field.inputValue(), "Bravo");
        await field.fill("Garden");
        await field.press(r.key);
        await tile(h.page, "b").locator(".scene-tile-name").waitFor();
        await untilWrites(h.page, writes + (r.key === "Enter" ? 1 : 0), "one write for a rename, none for Escape");
      });
      assert.equal(await settledWrites(h.page), writes + (r.key === "Enter" ? 1 : 0), "no write more once stored");
      assert.equal(await tile(h.page, "b").locator(".scene-tile-name").textContent(), r.name);
      assert.equal(await h.page.locator(".home-overlay").count(), 1, "the home screen stays");
      assert.equal(await storedActiveId(h.page), "a");
      const stored = (await storedScenes(h.page)).find((s) => s.id === "b")!;
      assert.deepEqual([stored.name, stored.modified], [r.name, seeded[1]!.modified]);
    });
  }
});

describe("the ages of the scenes", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  test("the panel and the home screen say how long ago each scene was modified", async () => {
    // The page's time stands at `now` from here on.
    const now = Date.UTC(2030, 4, 14, 12, 0, 0);
    await h.page.clock.setFixedTime(now);
    const ages = [
      { id: "s594", modified: now - 59_400, panel: "just now", home: "Just now" },
      { id: "s596", modified: now - 59_600, panel: "1 min ago", home: "1 min ago" },
      { id: "h30", modified: now - 30 * 3_600_000, panel: "1 day ago", home: "Yesterday" },
      { id: "d10", modified: now - 10 * 86_400_000, panel: "10 days ago", home: "" },
    ];
    await seedStoredScenes(h, {
      entry: [storedScene("active", "Active", { modified: now - 7_200_000 }), ...ages.map((a) => storedScene(a.id, a.id, { modified: a.modified }))],
      strings: { "quilorasketch:activeScene": "active" },
    });
    await openWorkspace(h, undefined, { keepScenes: true });
    const date = await h.page.evaluate((t) => new Date(t).toLocaleDateString(undefined, { dateStyle: "short" }), ages[3]!.modified);

    await openPanel(h.page);
    const rows = await panelRows(h.page);
    assert.deepEqual(
      ages.map((a) => [a.id, rows.find((r) => r.id === a.id)?.time]),
      ages.map((a) => [a.id, a.panel]),
    );

    await h.page.evaluate(() => window.__qs.app!.showHome());
    await h.page.locator(".home-overlay").waitFor();
    const tiles = await homeTiles(h.page);
    assert.deepEqual(
      ages.map((a) => [a.id, tiles.find((t) => t.id === a.id)?.time]),
      ages.map((a) => [a.id, a.home || date]),
    );
    // The home screen writes the active scene back as it opens.
    assert.equal(tiles.find((t) => t.id === "active")?.time, "Active · Just now");
  });
});
