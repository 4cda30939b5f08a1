// The starter library in the served page: the Library button and the
// panel's place at each window width, search and tabs, every starter and
// quick sticky inserted from it, saved blocks saved, inserted, renamed and
// removed with the undo bar, refused storage writes, an unreadable stored
// list, and two pages saving blocks at once; screenshots in both themes.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { openPage, startHarness, type Harness } from "./harness";
import { nextFrame, openWorkspace, records, screenshot, setTheme, toastTexts, until, untilToast } from "./workspace";

const WAIT_MS = 120_000;
const SUITE_MS = 900_000;
const KEY = "quilorasketch:blocks";

// Elements each starter adds.
const counts: Record<string, number> = { flow: 13, brainstorm: 10, kanban: 11, weekly: 17, wireframe: 19, note: 1, gantt: 30, decision: 17 };
const starterNames: Record<string, string> = {
  flow: "A simple flow",
  brainstorm: "Room for ideas",
  kanban: "Make it happen",
  weekly: "The week ahead",
  wireframe: "The next big thing",
  note: "A little sticky",
  gantt: "A rough timeline",
  decision: "Which way next?",
};
const stickies: [string, string][] = [
  ["yellow", "#eed48c"],
  ["purple", "#c8b8ed"],
  ["green", "#b5d6c3"],
  ["pink", "#eabacd"],
  ["blue", "#b7ccef"],
];

const panel = (page: Page) => page.locator('aside.library-panel[aria-label="Starter library"]');
const libraryButton = (page: Page) => page.locator(".library-trigger");
const saveDialog = (page: Page) => page.locator('[role="dialog"][aria-label="Save a reusable block"]');
const undoBar = (page: Page) => page.locator('.block-undo[role="status"]');
const blockNames = (page: Page) => page.locator(".saved-block > strong").allTextContents();
const cardNames = (page: Page) => page.locator(".template-card > strong").allTextContents();
const count = (page: Page) => page.evaluate(() => window.__qs.engine!.count());
const storedText = (page: Page) => page.evaluate((key) => localStorage.getItem(key), KEY);
const storedNames = async (page: Page) => (JSON.parse((await storedText(page)) ?? "[]") as { name: string }[]).map((b) => b.name);

async function openLibrary(page: Page): Promise<void> {
  if ((await panel(page).count()) === 0) await libraryButton(page).click();
  await panel(page).waitFor();
}

async function closeLibrary(page: Page): Promise<void> {
  if ((await panel(page).count()) > 0) await page.locator('button[aria-label="Close library"]').click();
  await panel(page).waitFor({ state: "detached" });
}

// The workspace on an empty scene with the stored block list given as its
// text (none when null).
async function openWith(h: Harness, blocksText: string | null = null): Promise<void> {
  await h.page.goto(`${h.origin}/fixtures/blank.html`);
  await h.page.evaluate(({ key, text }) => (text === null ? localStorage.removeItem(key) : localStorage.setItem(key, text)), { key: KEY, text: blocksText });
  await openWorkspace(h);
}

// A flow starter on the canvas, everything selected.
async function selectAFlow(page: Page): Promise<void> {
  await page.evaluate(() => {
    const e = window.__qs.engine!;
    e.insertStarter("flow");
    e.selectAll();
  });
  await nextFrame(page);
}

// Saves the selection through the library's button under `name`.
async function saveBlock(page: Page, name: string): Promise<void> {
  await openLibrary(page);
  await page.locator(".blocks-heading > button").click();
  await saveDialog(page).waitFor();
  await page.locator("#new-block-name").fill(name);
  await page.keyboard.press("Enter");
  await saveDialog(page).waitFor({ state: "detached" });
}

// Makes the page's string store refuse writes of the block list, as a full
// store does, or take them again.
async function refuseBlockWrites(page: Page, refuse: boolean): Promise<void> {
  await page.evaluate(
    ([key, on]) => {
      const w = window as unknown as { __refuseBlocks?: boolean };
      if (w.__refuseBlocks === undefined) {
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (this: Storage, k: string, v: string) {
          if (k === key && w.__refuseBlocks) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
          return set.call(this, k, v);
        };
      }
      w.__refuseBlocks = on as boolean;
    },
    [KEY, refuse] as const,
  );
}

describe("the starter library", { timeout: SUITE_MS }, () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    h.page.setDefaultTimeout(WAIT_MS);
    await openWith(h);
  });
  after(async () => {
    await h?.close();
  });

  test("the Library button toggles the panel, which stands in its place at each window width", async () => {
    const { page } = h;
    await libraryButton(page).click();
    await panel(page).waitFor();
    // Measured once it has slid in.
    await panel(page).evaluate((el) => Promise.all(el.getAnimations().map((a) => a.finished)));
    assert.match((await libraryButton(page).getAttribute("class")) ?? "", /\bselected\b/);
    assert.equal(await panel(page).locator("h2").textContent(), "Your next idea starts here.");
    assert.deepEqual(await page.locator(".library-tabs > button").allTextContents(), ["All", "My blocks", "Diagram", "Brainstorm", "Planning", "Design"]);
    assert.deepEqual(await cardNames(page), Object.values(starterNames));
    assert.equal(await page.locator(".saved-blocks .property-help").count(), 1);
    assert.equal(await page.locator(".blocks-heading > button").isDisabled(), true);
    assert.deepEqual(
      await page.locator(".sticky-quick .sticky-colors > button").evaluateAll((bs) => bs.map((b) => b.getAttribute("title"))),
      stickies.map(([word]) => `Add ${word} sticky note`),
    );
    // Each thumbnail is its own drawing; the note's alone is turned.
    const thumbs = await page.locator(".template-preview > svg").evaluateAll((svgs) => svgs.map((s) => s.innerHTML));
    assert.equal(new Set(thumbs).size, 8);
    assert.deepEqual(
      thumbs.map((t) => t.includes("rotate(")),
      Object.keys(starterNames).map((id) => id === "note"),
    );

    // Where the canvas controls sit at the bottom right (up to 1150 px) the
    // panel ends 12 px above them; where the dock reaches lower than the
    // panel's top (its three rows at 600 px and less) it starts 12 px below
    // the dock.
    const widths: [number, number, number, number | "below the dock", number | "above the controls"][] = [
      // window width, panel width, right gap, top below the canvas area's top, bottom gap
      [1200, 368, 16, 90, 16],
      [800, 345, 12, 90, "above the controls"],
      [500, 476, 12, "below the dock", "above the controls"],
    ];
    for (const [width, w, right, top, bottom] of widths) {
      await page.setViewportSize({ width, height: 800 });
      await nextFrame(page);
      const got = await page.evaluate(() => {
        const area = document.querySelector(".workspace-canvas")!.getBoundingClientRect();
        const box = document.querySelector(".library-panel")!.getBoundingClientRect();
        const dock = document.querySelector(".drawing-dock")!.getBoundingClientRect();
        const controls = document.querySelector(".canvas-controls")!.getBoundingClientRect();
        return {
          w: box.width,
          right: area.right - box.right,
          top: box.top - area.top,
          bottom: area.bottom - box.bottom,
          belowDock: Math.ceil(dock.bottom) + 12 - area.top,
          aboveControls: area.bottom - (controls.top - 12),
        };
      });
      assert.deepEqual(
        { w: got.w, right: got.right, top: got.top, bottom: got.bottom },
        { w, right, top: top === "below the dock" ? got.belowDock : top, bottom: bottom === "above the controls" ? got.aboveControls : bottom },
        `at ${width} px`,
      );
      if (top === "below the dock") assert.ok(got.belowDock > 114, `the dock reaches lower than the panel's own top at ${width} px`);
      if (width === 500) await screenshot(page, "library-narrow-dark.png");
    }
    await page.setViewportSize({ width: 1200, height: 800 });
    await libraryButton(page).click();
    await panel(page).waitFor({ state: "detached" });
  });

  test("search and tabs pick the cards; Escape in the panel closes it and a reopened panel starts afresh", async () => {
    const { page } = h;
    await openLibrary(page);
    const field = page.locator('input[aria-label="Search library"]');
    assert.equal(await field.getAttribute("placeholder"), "Find a starting point\u2026");
    await field.fill("flow diagram");
    assert.deepEqual(await cardNames(page), ["A simple flow"]);
    await field.fill("PLANNING");
    assert.deepEqual(await cardNames(page), ["Make it happen", "The week ahead", "A rough timeline"]);

    await page.locator(".library-tabs > button", { hasText: "Design" }).click();
    assert.equal(await page.locator(".saved-blocks").count(), 0);
    assert.deepEqual(await cardNames(page), []);
    assert.equal(await page.locator(".library-empty").innerText(), "No starting points found.\nShow everything");
    await page.locator(".library-empty > button").click();
    assert.equal(await field.inputValue(), "");
    assert.equal(await page.locator(".library-tabs > button.active").textContent(), "All");
    assert.equal((await cardNames(page)).length, 8);

    await page.locator(".library-tabs > button", { hasText: "My blocks" }).click();
    await field.fill("zzz");
    assert.equal(await page.locator(".library-empty").count(), 0);
    assert.equal(await page.locator(".saved-blocks .property-help").count(), 1);

    // Escape outside the panel goes to the key map and leaves it open.
    await page.mouse.click(300, 600);
    await page.keyboard.press("Escape");
    assert.equal(await panel(page).count(), 1);
    await field.focus();
    await page.keyboard.press("Escape");
    await panel(page).waitFor({ state: "detached" });
    await openLibrary(page);
    assert.equal(await field.inputValue(), "");
    assert.equal(await page.locator(".library-tabs > button.active").textContent(), "All");
    await closeLibrary(page);
  });

  test("every starter card and every quick sticky inserts its content, closes the panel and tells of it", async () => {
    const { page } = h;
    let total = await count(page);
    for (const [id, name] of Object.entries(starterNames)) {
      await openLibrary(page);
      await page.locator(`button.template-card[aria-label="Insert ${name}"]`).click();
      await panel(page).waitFor({ state: "detached" });
      total += counts[id]!;
      assert.equal(await count(page), total, id);
      await untilToast(page, id === "note" ? "Sticky added \u2014 double-click to edit" : "Starter added \u2014 make it yours");
    }
    // The sticky card is yellow; each quick sticky is its own colour.
    const noteFill = async () => ((await records(page)).filter((r) => r.qsKind === "note").at(-1)!.objects as { fill: string }[])[0]!.fill;
    assert.equal(await noteFill(), "#eed48c");
    for (const [word, colour] of stickies) {
      await openLibrary(page);
      await page.locator(`.sticky-colors > button[title="Add ${word} sticky note"]`).click();
      await panel(page).waitFor({ state: "detached" });
      assert.equal(await count(page), ++total, word);
      assert.equal(await noteFill(), colour, word);
    }
    assert.equal(await page.evaluate(() => window.__qs.engine!.tool), "select");
  });

  test("a block is saved, inserted, renamed and removed, with the undo bar", async () => {
    const { page } = h;
    await openWith(h);
    await selectAFlow(page);
    // The property panel's row opens the dialog too; Escape saves nothing.
    await page.locator('[data-row="save-block"] > button').click();
    await saveDialog(page).waitFor();
    assert.equal(await page.locator("#new-block-name").inputValue(), "My block");
    assert.equal(await page.evaluate(() => document.activeElement?.id), "new-block-name");
    assert.equal(await page.locator("#new-block-name").getAttribute("maxlength"), "80");
    await page.locator("#new-block-name").fill("   ");
    assert.equal(await saveDialog(page).locator("button.btn-primary").isDisabled(), true);
    await page.keyboard.press("Escape");
    await saveDialog(page).waitFor({ state: "detached" });
    assert.equal(await storedText(page), null);

    await saveBlock(page, "  Three steps  ");
    await untilToast(page, "Saved Three steps");
    assert.equal(await panel(page).count(), 1);
    assert.deepEqual(await blockNames(page), ["Three steps"]);
    assert.deepEqual(await storedNames(page), ["Three steps"]);
    const preview = await page.locator(".block-preview > img").getAttribute("src");
    assert.match(preview ?? "", /^data:image\/png;base64,/);
    await screenshot(page, "library-blocks-dark.png");

    // Inserting leaves the panel open and adds the whole flow again.
    const before = await count(page);
    await page.locator('button[aria-label="Insert block Three steps"]').click();
    await untilToast(page, "Inserted Three steps");
    assert.equal(await count(page), before + 13);
    assert.equal(await panel(page).count(), 1);

    // Renaming: Enter commits, Escape and a blank name keep the old one.
    const rename = async (typed: string, end: "Enter" | "Escape" | "Tab") => {
      await page.locator(".block-actions > button", { hasText: "Rename" }).first().click();
      const field = page.locator('input[aria-label="Block name"]');
      await until(() => page.evaluate(() => document.activeElement?.getAttribute("aria-label") === "Block name"), "the name field focused");
      await field.fill(typed);
      await page.keyboard.press(end);
      await field.waitFor({ state: "detached" });
    };
    await rename("Steps", "Enter");
    assert.deepEqual(await blockNames(page), ["Steps"]);
    await rename("Not kept", "Escape");
    assert.equal(await panel(page).count(), 1);
    await rename("   ", "Tab");
    assert.deepEqual(await blockNames(page), ["Steps"]);
    assert.deepEqual(await storedNames(page), ["Steps"]);

    // Removing: the bar stays after the panel closes; Undo brings it back.
    const storedBefore = JSON.parse((await storedText(page))!) as unknown[];
    await page.locator('button[aria-label="Remove block Steps"]').click();
    assert.deepEqual(await blockNames(page), []);
    assert.equal(await undoBar(page).locator("span").textContent(), "Removed \u201cSteps\u201d");
    await screenshot(page, "library-undo-dark.png");
    await closeLibrary(page);
    await page.locator(".block-undo > button", { hasText: "Undo" }).click();
    await undoBar(page).waitFor({ state: "detached" });
    assert.deepEqual(JSON.parse((await storedText(page))!), storedBefore);
    await openLibrary(page);
    assert.deepEqual(await blockNames(page), ["Steps"]);
    await page.locator('button[aria-label="Remove block Steps"]').click();
    await page.locator('button[aria-label="Dismiss block removal"]').click();
    await undoBar(page).waitFor({ state: "detached" });
    assert.deepEqual(await storedNames(page), []);
    await closeLibrary(page);
  });

  test("refused writes show their texts and change nothing the library shows", async () => {
    const { page } = h;
    await openWith(h);
    await selectAFlow(page);
    await saveBlock(page, "Kept");
    await saveBlock(page, "Also kept");
    await page.locator('button[aria-label="Remove block Also kept"]').click();
    const stored = await storedText(page);
    await refuseBlockWrites(page, true);

    await page.locator(".blocks-heading > button").click();
    await saveDialog(page).waitFor();
    await page.locator("#new-block-name").fill("Lost");
    await page.keyboard.press("Enter");
    await untilToast(page, "Could not save block: local storage is full.");
    assert.equal(await page.locator("#new-block-name").inputValue(), "Lost");
    await page.keyboard.press("Escape");
    await saveDialog(page).waitFor({ state: "detached" });

    await page.locator(".block-actions > button", { hasText: "Rename" }).click();
    await page.locator('input[aria-label="Block name"]').fill("Renamed");
    await page.keyboard.press("Enter");
    await untilToast(page, "Could not save blocks: local storage is full.");
    await page.locator('button[aria-label="Remove block Kept"]').click();
    await untilToast(page, "Could not update local blocks.");
    await page.locator(".block-undo > button", { hasText: "Undo" }).click();
    assert.equal(await undoBar(page).locator("span").textContent(), "Removed \u201cAlso kept\u201d");
    assert.deepEqual(await blockNames(page), ["Kept"]);
    assert.equal(await storedText(page), stored);
    await refuseBlockWrites(page, false);
    await page.locator('button[aria-label="Dismiss block removal"]').click();
    await closeLibrary(page);
  });

  test("an unreadable stored list shows no blocks and keeps its text until a block is saved", async () => {
    const { page } = h;
    const text = '{"not": "a list"';
    await openWith(h, text);
    await openLibrary(page);
    assert.deepEqual(await blockNames(page), []);
    await selectAFlow(page);
    await closeLibrary(page);
    await openLibrary(page);
    assert.equal(await storedText(page), text);
    await saveBlock(page, "Fresh start");
    assert.deepEqual(await storedNames(page), ["Fresh start"]);
    await closeLibrary(page);
  });

  test("two pages saving blocks at once lose none, and each shows the other's", async () => {
    await openWith(h);
    const second = await openPage(h);
    try {
      await second.page.goto(`${h.origin}/`);
      await second.page.evaluate(() => window.__qs.ready);
      const pages = [h.page, second.page];
      for (const page of pages) await selectAFlow(page);
      // Both dialogs open, then both saved together, three times over.
      for (let round = 1; round <= 3; round++) {
        for (const [i, page] of pages.entries()) {
          await openLibrary(page);
          await page.locator(".blocks-heading > button").click();
          await saveDialog(page).waitFor();
          await page.locator("#new-block-name").fill(`Page ${i + 1} block ${round}`);
        }
        await Promise.all(pages.map((page) => page.locator("#new-block-name").press("Enter")));
        for (const page of pages) await saveDialog(page).waitFor({ state: "detached" });
      }
      const want = [1, 2, 3].flatMap((r) => [`Page 1 block ${r}`, `Page 2 block ${r}`]).sort();
      // A write that crossed the other page's is mended when that one's
      // storage event arrives.
      for (const page of pages) {
        await until(async () => (await storedNames(page)).sort().join() === want.join(), "every block stored");
        await until(async () => (await blockNames(page)).sort().join() === want.join(), "both pages show every block");
      }

      // A removal in one page reaches the other's library.
      await h.page.locator('button[aria-label="Remove block Page 2 block 1"]').click();
      await until(async () => !(await blockNames(second.page)).includes("Page 2 block 1"), "the removal shown in the other page");
      assert.deepEqual(second.problems, []);
    } finally {
      await second.close();
    }
  });

  test("screenshots of the panel in both themes", async () => {
    const { page } = h;
    if ((await undoBar(page).count()) > 0) await page.locator('button[aria-label="Dismiss block removal"]').click();
    await closeLibrary(page);
    await openLibrary(page);
    await screenshot(page, "library-dark.png");
    await setTheme(page, "light");
    await screenshot(page, "library-light.png");
    await page.locator(".blocks-heading > button").click();
    await saveDialog(page).waitFor();
    await screenshot(page, "library-save-light.png");
    await page.keyboard.press("Escape");
    await page.locator(".block-actions > button", { hasText: "Remove" }).first().click();
    await screenshot(page, "library-undo-light.png");
    await setTheme(page, "dark");
    assert.deepEqual(h.problems, []);
  });
});
