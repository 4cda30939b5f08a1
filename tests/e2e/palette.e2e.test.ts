// The command palette and the shortcut help in the served page: the three
// openers of the palette, search over labels and groups, the arrow keys,
// Enter and a click running a command, Escape and the backdrop closing it,
// the empty-result texts, and the help with its openers; screenshots of
// both in both themes.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { drawRect, nextFrame, openWorkspace, screenshot, setTheme, until } from "./workspace";

// Every wait of the page fails after this long instead of hanging, and a
// suite that stalls anyway is stopped.
const WAIT_MS = 120_000;
const SUITE_MS = 900_000;

const menu = (page: Page) => page.locator(".command-menu");
const input = (page: Page) => page.locator('input[aria-label="Search commands"]');
const rowLabels = (page: Page) => page.locator(".command-results > button > span").allTextContents();
const headings = (page: Page) => page.locator(".command-group").allTextContents();
const activeId = (page: Page) => page.locator(".command-results > button.active").getAttribute("id");
const help = (page: Page) => page.locator('[role="dialog"][aria-label="Keyboard shortcuts"]');

async function openPalette(page: Page): Promise<void> {
  await page.keyboard.press("Control+k");
  await menu(page).waitFor();
}

async function search(page: Page, query: string): Promise<void> {
  await input(page).fill(query);
  await nextFrame(page);
}

// A browser on the workspace for the tests of one block, closed after them.
function workspaceSuite(): { h: Harness } {
  const suite = {} as { h: Harness };
  before(async () => {
    suite.h = await startHarness({ width: 1200, height: 800 });
    suite.h.page.setDefaultTimeout(WAIT_MS);
    await openWorkspace(suite.h);
  });
  after(async () => {
    await suite.h?.close();
  });
  return suite;
}

describe("the command palette", { timeout: SUITE_MS }, () => {
  const suite = workspaceSuite();

  test("Ctrl+K and Cmd+K open it with every enabled command under its headings; Escape closes it and gives the focus back", async () => {
    const { page } = suite.h;
    await page.locator(".command-trigger").focus();
    await openPalette(page);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Search commands");
    assert.deepEqual(await headings(page), ["Drawing tools", "Starters & sticky notes", "Canvas", "Workspace"]);
    const labels = await rowLabels(page);
    // Nothing selected: the 20 tools, the elbow when its route exists, 8 starters, 4 canvas and 6 workspace rows.
    assert.ok(labels.length === 38 || labels.length === 39, `${labels.length} rows`);
    assert.equal(labels[0], "Select");
    assert.equal(await activeId(page), "command-select");
    assert.equal(await page.locator("#command-text kbd").textContent(), "T → X");
    assert.equal(await page.locator("#command-cloud kbd").textContent(), "—");
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => document.activeElement?.className), "command-trigger");
    await page.locator(".command-trigger").blur();

    await page.keyboard.press("Meta+k");
    await menu(page).waitFor();
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
  });

  test("search covers label and group text as typed; nothing found shows the empty texts", async () => {
    const { page } = suite.h;
    await openPalette(page);
    const cases: [string, string[]][] = [
      ["EXPORT", ["Export drawing"]],
      ["canvas", ["Zoom to fit everything", "Reset zoom to 100%", "Cycle canvas grid", "Switch color theme"]],
      ["zoom to 100", ["Reset zoom to 100%"]],
      ["workspace", ["Save sketch file", "Open sketch file", "Export drawing", "New blank scene", "Show your scenes", "Keyboard shortcuts"]],
    ];
    for (const [query, want] of cases) {
      await search(page, query);
      assert.deepEqual(await rowLabels(page), want, query);
    }
    await search(page, "sticky");
    assert.equal((await rowLabels(page)).length, 8);
    assert.deepEqual(await headings(page), ["Starters & sticky notes"]);

    for (const query of ["ctrl", "zoom 100"]) {
      await search(page, query);
      assert.deepEqual(await rowLabels(page), []);
      const empty = page.locator(".command-empty");
      assert.equal(await empty.evaluate((el) => [0, 1, 2].map((i) => el.childNodes[i]?.textContent ?? "").join("")), `No actions found for “${query}”.`);
      assert.equal(await empty.locator("span").textContent(), "Try “rectangle”, “sticky”, or “export”.");
      // The arrows change nothing and Enter runs nothing: the palette stays.
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("Enter");
      assert.equal(await menu(page).count(), 1);
    }
    assert.equal(await input(page).getAttribute("aria-activedescendant"), null);
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
  });

  test("Ctrl+K or Cmd+K while it is open starts it afresh: an empty query, the first row active", async () => {
    const { page } = suite.h;
    await openPalette(page);
    const all = await rowLabels(page);
    for (const key of ["Control+k", "Meta+K"]) {
      await page.keyboard.type("flip");
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press(key);
      await nextFrame(page);
      assert.equal(await input(page).inputValue(), "", key);
      assert.deepEqual(await rowLabels(page), all, key);
      assert.equal(await activeId(page), "command-select", key);
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), "Search commands", key);
      await page.keyboard.type("share");
      assert.equal(await input(page).inputValue(), "share", key);
      await search(page, "");
    }
    // With nothing found Enter runs nothing and the palette stays; Escape
    // closes it, and the next opening starts empty.
    await page.keyboard.type("nothing like this");
    await nextFrame(page);
    assert.deepEqual(await rowLabels(page), []);
    await page.keyboard.press("Enter");
    assert.equal(await menu(page).count(), 1);
    assert.equal(await input(page).inputValue(), "nothing like this");
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
    await openPalette(page);
    assert.equal(await input(page).inputValue(), "");
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
  });

  test("the arrow keys wrap, typing goes back to the first row, Enter runs the active command after closing", async () => {
    const { page } = suite.h;
    await openPalette(page);
    await search(page, "canvas");
    await page.keyboard.press("ArrowUp");
    assert.equal(await activeId(page), "command-theme");
    await page.keyboard.press("ArrowDown");
    assert.equal(await activeId(page), "command-fit");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    assert.equal(await activeId(page), "command-grid");
    assert.equal(await input(page).getAttribute("aria-activedescendant"), "command-grid");
    // Typing puts the highlight back on the first row.
    await page.keyboard.type(" ");
    await search(page, "rectangle");
    assert.equal(await activeId(page), "command-rect");

    // Keys typed in the palette never reach the key map: "r" stays text.
    await search(page, "");
    await page.keyboard.type("ellipse");
    assert.deepEqual(await rowLabels(page), ["Ellipse"]);
    assert.equal(await page.evaluate(() => window.__qs.engine!.tool), "select");
    await page.keyboard.press("Enter");
    await menu(page).waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => window.__qs.engine!.tool), "circle");
    await page.evaluate(() => window.__qs.engine!.setTool("select"));
  });

  test("the pointer: hovering makes a row active, a click runs it, a press on the backdrop closes", async () => {
    const { page } = suite.h;
    await openPalette(page);
    await search(page, "grid");
    const before = await page.evaluate(() => window.__qs.engine!.gridMode);
    await page.locator("#command-grid").hover();
    assert.equal(await activeId(page), "command-grid");
    await page.locator("#command-grid").click();
    await menu(page).waitFor({ state: "detached" });
    assert.notEqual(await page.evaluate(() => window.__qs.engine!.gridMode), before);

    await openPalette(page);
    const count = await page.evaluate(() => window.__qs.engine!.count());
    await page.mouse.click(600, 760);
    await menu(page).waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => window.__qs.engine!.count()), count);
  });

  test("the selection brings its commands: two shapes offer alignment but not distribution, and align runs", async () => {
    const { page } = suite.h;
    await drawRect(page, [200, 200], [260, 260]);
    await drawRect(page, [320, 240], [400, 300]);
    await page.evaluate(() => {
      const e = window.__qs.engine!;
      e.setTool("select");
      e.selectObjects([0, 1]);
    });
    await nextFrame(page);
    await openPalette(page);
    await search(page, "align");
    assert.deepEqual(await rowLabels(page), ["Align left", "Align right", "Align top", "Align bottom", "Align horizontal centers", "Align vertical centers"]);
    await search(page, "distribute");
    assert.deepEqual(await rowLabels(page), []);
    await search(page, "align top");
    await page.keyboard.press("Enter");
    await menu(page).waitFor({ state: "detached" });
    const tops = await page.evaluate(() => window.__qs.engine!.toSceneJSON().objects.map((o) => Math.round(Number(o.top))));
    assert.equal(new Set(tops).size, 1, `tops ${tops}`);
  });

  test("the header's Find button, the file menu's entry and the welcome hint open it", async () => {
    const { page } = suite.h;
    await openWorkspace(suite.h);
    await page.locator(".command-trigger").click();
    await menu(page).waitFor();
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });

    await page.locator('.welcome-shortcut button[aria-label="Find a tool or action"]').click();
    await menu(page).waitFor();
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });

    await page.locator('button[aria-label="File and workspace"]').click();
    await page.locator(".file-menu button", { hasText: "Find a tool or action" }).click();
    await menu(page).waitFor();
    assert.equal(await page.locator(".file-menu").count(), 0);
    await page.keyboard.press("Escape");
    await menu(page).waitFor({ state: "detached" });
  });
});

describe("the shortcut help", { timeout: SUITE_MS }, () => {
  const suite = workspaceSuite();

  test("? opens the four sections; ? inside does not close it, Escape does", async () => {
    const { page } = suite.h;
    await page.keyboard.press("?");
    await help(page).waitFor();
    const titles = await help(page).locator(".shortcut-section > .prop-label").allTextContents();
    assert.deepEqual(titles, ["Tools", "Canvas", "Edit", "File & View"]);
    const counts = await help(page).locator(".shortcut-rows").evaluateAll((els) => els.map((el) => el.children.length));
    assert.deepEqual(counts, [15, 6, 8, 5]);
    const row = help(page).locator(".shortcut-row", { hasText: "Loose point" });
    assert.deepEqual([await row.locator("span").textContent(), await row.locator("kbd").textContent()], ["Loose point + 45° direction snap", "M"]);
    await page.keyboard.press("?");
    assert.equal(await help(page).count(), 1);
    await page.keyboard.press("Escape");
    await help(page).waitFor({ state: "detached" });
  });

  test("the palette's command, the file menu's entry and the status bar's button open it", async () => {
    const { page } = suite.h;
    await openPalette(page);
    await search(page, "keyboard");
    await page.keyboard.press("Enter");
    await help(page).waitFor();
    assert.equal(await menu(page).count(), 0);
    await page.locator('button[aria-label="Close Keyboard shortcuts"]').click();
    await help(page).waitFor({ state: "detached" });

    await page.locator('button[aria-label="File and workspace"]').click();
    await page.locator(".file-menu button", { hasText: "Keyboard shortcuts" }).click();
    await help(page).waitFor();
    await page.keyboard.press("Escape");
    await help(page).waitFor({ state: "detached" });

    await page.locator("button.help-button").click();
    await help(page).waitFor();
    await page.keyboard.press("Escape");
    await help(page).waitFor({ state: "detached" });
  });

  test("screenshots of the palette and the help in both themes", async () => {
    const { page } = suite.h;
    for (const theme of ["dark", "light"] as const) {
      await setTheme(page, theme);
      await openPalette(page);
      await screenshot(page, `palette-${theme}.png`);
      await search(page, "nothing like this");
      await screenshot(page, `palette-empty-${theme}.png`);
      await page.keyboard.press("Escape");
      await menu(page).waitFor({ state: "detached" });
      await page.keyboard.press("?");
      await help(page).waitFor();
      await screenshot(page, `shortcut-help-${theme}.png`);
      await page.keyboard.press("Escape");
      await help(page).waitFor({ state: "detached" });
    }
    await until(async () => (await page.locator(".modal-backdrop").count()) === 0, "no dialog left");
  });
});
