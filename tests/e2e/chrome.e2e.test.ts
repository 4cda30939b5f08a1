// The chrome around the canvas through real pointer and key events: the
// header with the file menu, the canvas controls and the canvas settings,
// the status bar, the small dialogs, the context menu and the hover-size
// label.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import {
  canvasMouse,
  drag,
  drawRect,
  openWorkspace,
  refuseSceneWrites,
  shownToasts,
  storedPreferences,
  storePreferences,
  until,
  untilSaved,
  untilToast,
  watchSceneWrites,
} from "./workspace";

function menuItems(h: Harness): Promise<[string, string, boolean][]> {
  return h.page.locator(".file-menu > *").evaluateAll((els) =>
    els.map((el) => [el.tagName.toLowerCase() + (el.className ? `.${el.className}` : ""), el.textContent ?? "", (el as HTMLButtonElement).disabled === true]),
  );
}

// Notes each look of the header's save state (its text and its dot's
// class) as it is rendered, from now on; the function returned reads them.
async function noteSaveLooks(h: Harness): Promise<() => Promise<string[]>> {
  await h.page.evaluate(() => {
    const meta = document.querySelector(".document-meta")!;
    const looks: string[] = [];
    const note = () => {
      const line = meta.querySelector(":scope > span");
      const look = `${line?.textContent ?? ""}|${line?.querySelector("i")?.getAttribute("class") ?? ""}`;
      if (looks.at(-1) !== look) looks.push(look);
    };
    note();
    new MutationObserver(note).observe(meta, { subtree: true, childList: true, characterData: true, attributes: true });
    (window as unknown as { __qsSaveLooks: string[] }).__qsSaveLooks = looks;
  });
  return () => h.page.evaluate(() => [...(window as unknown as { __qsSaveLooks: string[] }).__qsSaveLooks]);
}

const focusedName = (h: Harness) => h.page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent ?? "");

describe("the header and its menus", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
    await watchSceneWrites(h);
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  test("the header holds the brand, the scene, the save state and the actions; those not built yet disabled", async () => {
    await openWorkspace(h);
    await untilSaved(h.page);
    const got = await h.page.evaluate(() => {
      const header = document.querySelectorAll(".workspace-header");
      const q = (s: string) => document.querySelector<HTMLButtonElement>(s)!;
      return {
        headers: header.length,
        tag: header[0]!.tagName,
        brand: [q(".brand-mark").title, q(".brand-mark").getAttribute("aria-expanded"), q(".brand-mark img").getAttribute("src")],
        wordmark: [q(".brand-wordmark").getAttribute("role"), q(".brand-wordmark").getAttribute("aria-label")],
        tagline: document.querySelector(".brand-name small")!.textContent!.endsWith(" · v1.0"),
        name: document.querySelector<HTMLInputElement>('input[aria-label="Scene name"]')!.value,
        save: document.querySelector(".document-meta > span")!.textContent,
        dot: document.querySelector(".document-meta > span > i")!.className,
        actions: Array.from(document.querySelectorAll<HTMLButtonElement>(".header-actions > button"), (b) => [b.className, b.textContent, b.disabled]),
        theme: q(".theme-trigger").title,
      };
    });
    assert.deepEqual(got, {
      headers: 1,
      tag: "HEADER",
      brand: ["File and workspace", "false", "./icon.svg"],
      wordmark: ["img", "Quilora Sketch"],
      tagline: true,
      name: "Untitled scene",
      save: "All changes saved locally",
      dot: "saved-dot",
      actions: [
        ["command-trigger", "Find a tool or actionCtrl K", false],
        ["btn library-trigger", "Library", false],
        ["tool-btn theme-trigger", "", false],
        ["btn share-trigger", "Share", false],
        ["btn btn-primary export-trigger", "Export", false],
      ],
      theme: "Switch to light theme",
    });
  });

  test("the file menu opens and closes from its button, lists its items, and its theme item leaves it open", async () => {
    await openWorkspace(h);
    const mark = h.page.locator(".brand-mark");
    await mark.click();
    assert.equal(await mark.getAttribute("aria-expanded"), "true");
    assert.deepEqual(await menuItems(h), [
      ["div.popover-heading", "Your workspace", false],
      ["button", "Find a tool or actionCtrl K", false],
      ["button", "Switch to light theme", false],
      ["button", "Save sketch fileCtrl S", false],
      ["button", "Open sketch fileCtrl O", false],
      ["button", "Export drawingCtrl Shift E", false],
      ["button", "PrintCtrl P", false],
      ["button", "Copy as PNGCtrl Shift C", false],
      ["button", "Keyboard shortcuts?", false],
      ["div.menu-rule", "", false],
      ["a", "Open Quilora 2D", false],
      ["a", "Get the desktop app", false],
      ["div.menu-rule", "", false],
      ["button.danger-action", "Clear canvas", false],
      ["div.menu-footnote", "A little space for your next big idea.", false],
    ]);
    const links = await h.page.locator(".file-menu > a").evaluateAll((as) => as.map((a) => [a.getAttribute("target"), a.getAttribute("rel")]));
    assert.deepEqual(links, [
      ["_blank", "noopener noreferrer"],
      ["_blank", "noopener noreferrer"],
    ]);
    // The theme item switches the theme and stays open, naming the other theme now.
    await h.page.locator(".file-menu > button", { hasText: "Switch to light theme" }).click();
    assert.equal(await h.page.evaluate(() => document.documentElement.classList.contains("light")), true);
    assert.equal(await h.page.locator(".file-menu").count(), 1);
    assert.equal(await h.page.locator(".file-menu > button").nth(1).textContent(), "Switch to dark theme");
    assert.equal(await h.page.locator(".theme-trigger").getAttribute("title"), "Switch to dark theme");
    assert.equal((await storedPreferences(h.page))?.theme, "light");
    // The header's button switches back.
    await h.page.locator(".theme-trigger").click();
    assert.equal(await h.page.evaluate(() => document.documentElement.classList.contains("light")), false);
    // A click inside the chrome leaves it open; its button closes it, and so does Escape.
    assert.equal(await h.page.locator(".file-menu").count(), 1);
    await mark.click();
    assert.equal(await h.page.locator(".file-menu").count(), 0);
    await mark.click();
    await h.page.keyboard.press("Escape");
    assert.equal(await h.page.locator(".file-menu").count(), 0);
    // Opening the canvas settings closes the file menu: one popover at a time.
    await mark.click();
    await h.page.getByRole("button", { name: "Canvas settings" }).click();
    assert.deepEqual([await h.page.locator(".file-menu").count(), await h.page.locator(".canvas-settings").count()], [0, 1]);
  });

  test("the scene name commits on Enter and on leaving, restores on Escape, and keeps the name when emptied", async () => {
    await openWorkspace(h);
    const field = h.page.getByRole("textbox", { name: "Scene name" });
    await field.click();
    await field.fill("  Garden plan  ");
    await h.page.keyboard.press("Enter");
    await until(async () => (await h.page.evaluate(() => document.activeElement?.tagName)) !== "INPUT", "the field left");
    await until(async () => (await field.inputValue()) === "Garden plan", "the trimmed name");
    await field.click();
    await field.fill("Something else");
    await h.page.keyboard.press("Escape");
    assert.equal(await field.inputValue(), "Garden plan");
    await field.click();
    await field.fill("   ");
    await h.page.locator(".workspace-footer").click({ position: { x: 600, y: 20 } });
    assert.equal(await field.inputValue(), "Garden plan");
    await untilSaved(h.page);
    const stored = await h.page.evaluate(() => window.__qs.app!.saveState());
    assert.equal(stored, "saved");
  });

  test("the save state follows an autosave and a refused write", async () => {
    await openWorkspace(h);
    // Each look of the save state is noted as the page renders it, its text
    // and its dot together: the saving look lasts only until the write ends.
    const looks = await noteSaveLooks(h);
    await drawRect(h.page, [200, 300], [300, 380]);
    // Saving, then saved once the write has ended.
    await until(async () => {
      const seen = await looks();
      const saving = seen.indexOf("Saving changes…|saving-dot");
      return saving >= 0 && seen.indexOf("All changes saved locally|saved-dot", saving) > saving;
    }, "saving, then saved");
    await refuseSceneWrites(h.page, true);
    await drawRect(h.page, [400, 300], [500, 380]);
    await until(async () => (await looks()).includes("Not saved — save a sketch file|saving-dot"), "the error");
    await refuseSceneWrites(h.page, false);
  });

  test("the canvas settings step the grid, set its size, snapping, reach and paper, and stay open", async () => {
    await openWorkspace(h);
    await h.page.getByRole("button", { name: "Canvas settings" }).click();
    const pop = h.page.locator(".canvas-settings");
    const grid = pop.locator("> button").first();
    const modes: string[] = [];
    for (let i = 0; i < 3; i++) {
      await grid.click();
      modes.push((await grid.locator("span").textContent())!);
    }
    // Stored dot grid first; then line, off and back to dot.
    assert.deepEqual(modes, ["line", "off", "dot"]);
    await pop.getByRole("button", { name: "50px" }).click();
    assert.equal(await pop.locator(".grid-size-options").first().locator(".selected").textContent(), "50px");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.gridSize), 50);
    const snap = pop.locator("> button", { hasText: "Loose snap" });
    assert.equal(await snap.locator("span").textContent(), "On");
    await snap.click();
    assert.equal(await snap.locator("span").textContent(), "Off");
    await untilToast(h.page, "Loose snap off");
    assert.equal(await pop.getByRole("button", { name: "Loose", exact: true }).getAttribute("aria-pressed"), "true");
    await pop.getByRole("button", { name: "Wide" }).click();
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.snapRadius), 22);
    assert.equal(await pop.getByRole("button", { name: "Wide" }).getAttribute("aria-pressed"), "true");
    await pop.getByRole("button", { name: "Background: parchment" }).click();
    assert.equal(await pop.getByRole("button", { name: "Background: parchment" }).getAttribute("aria-pressed"), "true");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.background), "parchment");
    const swatch = await pop.getByRole("button", { name: "Background: blueprint" }).evaluate((b) => getComputedStyle(b).backgroundColor);
    assert.equal(swatch, "rgb(13, 43, 94)");
    assert.equal(await pop.count(), 1);
    const prefs = await storedPreferences(h.page);
    assert.deepEqual([prefs?.gridMode, prefs?.gridSize, prefs?.smartSnap, prefs?.snapRadius, prefs?.background], ["dot", 50, false, 22, "parchment"]);
    // A press on the canvas closes it.
    await canvasMouse(h.page).click(700, 600);
    assert.equal(await pop.count(), 0);
    await storePreferences(h, null);
  });

  test("undo and redo follow the engine", async () => {
    await openWorkspace(h);
    const undo = h.page.getByRole("button", { name: "Undo" });
    const redo = h.page.getByRole("button", { name: "Redo" });
    assert.deepEqual([await undo.isDisabled(), await redo.isDisabled()], [true, true]);
    await drawRect(h.page, [200, 300], [300, 380]);
    await until(async () => !(await undo.isDisabled()), "undo enabled");
    await undo.click();
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.count())) === 0, "undone");
    await until(async () => !(await redo.isDisabled()), "redo enabled");
    await redo.click();
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.count())) === 1, "redone");
    // The keys do the same.
    await h.page.keyboard.press("Control+z");
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.count())) === 0, "undone by key");
    await h.page.keyboard.press("Control+Shift+Z");
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.count())) === 1, "redone by key");
  });
});

describe("the status bar", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  const readout = (h: Harness) => h.page.locator(".zoom-value").textContent();

  test("the zoom read-out follows the steps, a set zoom and the engine's limits", async () => {
    await openWorkspace(h);
    assert.equal(await readout(h), "100%");
    const zoomIn = h.page.getByRole("button", { name: "Zoom in" });
    const zoomOut = h.page.getByRole("button", { name: "Zoom out" });
    await zoomIn.click();
    assert.equal(await readout(h), "120%");
    await zoomIn.click();
    assert.equal(await readout(h), "144%");
    await h.page.locator(".zoom-value").click();
    assert.equal(await readout(h), "100%");
    assert.deepEqual((await h.page.evaluate(() => window.__qs.engine!.viewport())).slice(4), [0, 0]);
    await zoomOut.click();
    assert.equal(await readout(h), "83%");
    await h.page.evaluate(() => window.__qs.engine!.setZoom(20));
    assert.equal(await readout(h), "2000%");
    await zoomIn.click();
    assert.equal(await readout(h), "2000%");
    await h.page.evaluate(() => window.__qs.engine!.setZoom(0.05));
    assert.equal(await readout(h), "5%");
    // Zoom to fit on an empty canvas resets.
    await h.page.getByRole("button", { name: "Zoom to fit" }).click();
    assert.equal(await readout(h), "100%");
    // The zoom keys step by the same factor.
    await h.page.keyboard.press("Control+=");
    assert.equal(await readout(h), "120%");
    await h.page.keyboard.press("Control+0");
    assert.equal(await readout(h), "100%");
  });

  test("the hint names what each tool expects; a selection shows its own hint except with the bucket", async () => {
    await openWorkspace(h);
    const hint = h.page.locator(".footer-hint");
    const shapes = "Drag to draw · Shift to constrain";
    const cases: [string, string][] = [
      ["Select (V)", "Hold Space + drag to move around"],
      ["Rectangle (R)", shapes],
      ["Ellipse (C)", shapes],
      ["Diamond (D)", shapes],
      ["Cloud bubble", shapes],
      ["Process arrow", shapes],
      ["Ribbon arrow", shapes],
      ["Arrow (A)", "Click the arrowhead first, then the tail · connect to shapes"],
      ["Callout (Q)", "Click the arrow tip, then the text location · type directly on the canvas"],
      ["Line (L)", "Click to place points · Enter to finish"],
      ["Spline (S)", "Click to place points · Enter to finish"],
      ["Draw (P)", "Let your thoughts wander. Drag to draw."],
      ["Text (T → X)", "Click anywhere to start writing"],
      ["Paint bucket (B)", "Click inside a closed shape or loop · Ctrl + Z to undo"],
      ["Eraser (E)", shapes],
    ];
    for (const [name, text] of cases) {
      await h.page.getByRole("button", { name, exact: true }).click();
      assert.equal(await hint.textContent(), text, name);
    }
    for (const [label, text] of [
      ["Triangle", shapes],
      ["Polygon", "Click to place points · Enter to finish"],
      ["Frame", shapes],
    ]) {
      await h.page.getByRole("button", { name: "More drawing tools" }).click();
      await h.page.locator(".more-tools > button", { hasText: label }).click();
      assert.equal(await hint.textContent(), text, label);
    }
    // N-gon by its key; its dialog closes by Escape.
    await h.page.keyboard.press("n");
    await h.page.keyboard.press("Escape");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "ngon");
    assert.equal(await hint.textContent(), shapes);
    // A selection.
    await drawRect(h.page, [200, 300], [320, 380]);
    await h.page.getByRole("button", { name: "Select (V)" }).click();
    await canvasMouse(h.page).click(200, 340);
    await until(async () => (await hint.textContent()) === "Drag to move · handles to resize · double-click notes to edit", "the selection hint");
    await h.page.getByRole("button", { name: "Paint bucket (B)" }).click();
    assert.equal(await hint.textContent(), "Click inside a closed shape or loop · Ctrl + Z to undo");
  });

  test("the element count reads one element, other numbers in the plural, and a callout once", async () => {
    await openWorkspace(h);
    const count = h.page.locator(".footer-meta > span:not(.scale-indicator):not(.local-badge)");
    assert.equal(await count.textContent(), "0 elements");
    await drawRect(h.page, [200, 300], [300, 380]);
    await until(async () => (await count.textContent()) === "1 element", "one element");
    await drawRect(h.page, [400, 300], [500, 380]);
    await until(async () => (await count.textContent()) === "2 elements", "two elements");
    // A callout with the text editor it has while it is being written:
    // the editor is not an element of its own.
    await h.page.evaluate(() =>
      window.__qs.engine!.loadSceneJSON(
        JSON.stringify({
          version: "7.4.0",
          objects: [
            {
              type: "Group",
              version: "7.4.0",
              left: 100,
              top: 100,
              width: 120,
              height: 80,
              qsKind: "callout",
              qsId: "callout01",
              objects: [
                { type: "Rect", version: "7.4.0", left: -60, top: -40, width: 120, height: 60, stroke: "#ffffff", strokeWidth: 2, fill: "" },
                { type: "Line", version: "7.4.0", left: 0, top: 30, x1: 0, y1: 0, x2: 20, y2: 10, stroke: "#ffffff", strokeWidth: 2 },
              ],
            },
            { type: "Rect", version: "7.4.0", left: 110, top: 110, width: 50, height: 20, qsCalloutOwner: "callout01", strokeWidth: 0 },
          ],
          background: "transparent",
        }),
      ),
    );
    await until(async () => (await count.textContent()) === "1 element", "the callout counted once");
    const meta = await h.page.locator(".footer-meta > *").evaluateAll((els) => els.map((el) => [el.className, el.textContent]));
    assert.deepEqual(meta.slice(-2), [
      ["local-badge", "Local & yours"],
      ["help-button", "?"],
    ]);
  });
});

describe("the dialogs", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
    await storePreferences(h, null);
  });
  after(async () => {
    await h.close();
  });

  test("clear canvas: the focus starts on the close button, Tab cycles, Escape closes and gives the focus back", async () => {
    await openWorkspace(h);
    await h.page.locator(".brand-mark").click();
    await h.page.locator(".file-menu .danger-action").focus();
    await h.page.keyboard.press("Enter");
    const dialog = h.page.getByRole("dialog", { name: "Clear canvas?" });
    await dialog.waitFor();
    await until(async () => (await focusedName(h)) === "Close Clear canvas?", "the close button focused");
    await h.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedName(h), "Clear everything");
    await h.page.keyboard.press("Tab");
    assert.equal(await focusedName(h), "Close Clear canvas?");
    await h.page.keyboard.press("Tab");
    assert.equal(await focusedName(h), "Cancel");
    await h.page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 0);
    // The opener left with the menu; the focus is not in a dialog any more.
    assert.equal(await h.page.evaluate(() => document.activeElement?.closest('[role="dialog"]') ?? null), null);
  });

  test("clear everything empties the canvas and tells so; the backdrop closes without clearing", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [200, 300], [300, 380]);
    await drawRect(h.page, [400, 300], [500, 380]);
    const open = async () => {
      await h.page.locator(".brand-mark").click();
      await h.page.locator(".file-menu .danger-action").click();
    };
    await open();
    await h.page.mouse.click(30, 450);
    assert.equal(await h.page.getByRole("dialog").count(), 0);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 2);
    await open();
    await h.page.getByRole("button", { name: "Clear everything" }).click();
    await untilToast(h.page, "Canvas cleared");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
  });

  test("Ctrl+Z after clearing brings every element back", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [200, 300], [300, 380]);
    await h.page.locator(".brand-mark").click();
    await h.page.locator(".file-menu .danger-action").click();
    await h.page.getByRole("button", { name: "Clear everything" }).click();
    await h.page.keyboard.press("Control+z");
    await until(async () => (await h.page.evaluate(() => window.__qs.engine!.count())) === 1, "the element back");
  });

  test("the sides dialog takes 18 digit by digit, clamps 30 and 2, and sets the n-gon's sides", async () => {
    await openWorkspace(h);
    const dock = h.page.getByRole("button", { name: "Rectangle (R)" });
    await dock.focus();
    await h.page.keyboard.press("n");
    const dialog = h.page.getByRole("dialog", { name: "Polygon — number of sides" });
    await dialog.waitFor();
    const field = dialog.locator("input");
    await until(async () => (await focusedName(h)) === "" && (await h.page.evaluate(() => document.activeElement?.tagName)) === "INPUT", "the SIDES field focused");
    const use = dialog.locator(".btn-primary");
    await field.press("Control+a");
    await h.page.keyboard.type("30");
    assert.deepEqual([await field.inputValue(), await use.textContent()], ["24", "Use 24 sides"]);
    await field.press("Control+a");
    await h.page.keyboard.type("1");
    assert.deepEqual([await field.inputValue(), await use.textContent()], ["1", "Use 3 sides"]);
    await h.page.keyboard.type("8");
    assert.deepEqual([await field.inputValue(), await use.textContent()], ["18", "Use 18 sides"]);
    await field.press("Control+a");
    await h.page.keyboard.type("2");
    await h.page.keyboard.press("Tab");
    assert.deepEqual([await field.inputValue(), await use.textContent()], ["3", "Use 3 sides"]);
    await field.press("Control+a");
    await h.page.keyboard.press("Backspace");
    assert.equal(await field.inputValue(), "3");
    await dialog.getByRole("button", { name: "8", exact: true }).click();
    assert.equal(await use.textContent(), "Use 8 sides");
    await field.press("Control+a");
    await h.page.keyboard.type("17");
    await h.page.keyboard.press("Enter");
    assert.equal(await dialog.count(), 0);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.style.polygonSides), 17);
    assert.equal(await focusedName(h), "Rectangle (R)", "the focus is back where it was");
    // Cancel keeps the sides; the dialog opens again with them.
    await h.page.keyboard.press("n");
    await dialog.waitFor();
    assert.equal(await field.inputValue(), "17");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "ngon");
  });

  test("the context menu sets a scale reference, the hover label shows real sizes, and Clear Scale removes it", async () => {
    await openWorkspace(h);
    // 200 × 100 and 50 × 30 boxes, outlines included.
    await drawRect(h.page, [200, 300], [400, 400]);
    await drawRect(h.page, [600, 300], [650, 330]);
    await h.page.getByRole("button", { name: "Select (V)" }).click();
    const boxes = await h.page.evaluate(() => {
      const engine = window.__qs.engine!;
      const json = engine.toSceneJSON();
      return json.objects.map((o) => [o.width, o.height, o.strokeWidth]);
    });
    assert.equal(boxes.length, 2);
    // Right press on empty canvas opens nothing.
    await canvasMouse(h.page).click(900, 600, { button: "right" });
    assert.equal(await h.page.locator(".context-menu").count(), 0);
    await canvasMouse(h.page).click(200, 350, { button: "right" });
    const menu = h.page.locator(".context-menu");
    await menu.waitFor();
    const items = await menu.locator("button").evaluateAll((bs) => bs.map((b) => [b.textContent, (b as HTMLButtonElement).disabled, getComputedStyle(b).color]));
    const tertiary = await h.page.evaluate(() => {
      const probe = document.createElement("span");
      probe.style.color = "var(--text-tertiary)";
      document.body.append(probe);
      const c = getComputedStyle(probe).color;
      probe.remove();
      return c;
    });
    assert.deepEqual(
      items.map(([t, d]) => [t, d]),
      [
        ["Set as Scale Reference…", false],
        ["Clear Scale", true],
      ],
    );
    assert.equal(items[1]![2], tertiary);
    // Escape leaves it open; a left press outside closes it and selects nothing.
    await h.page.keyboard.press("Escape");
    assert.equal(await menu.count(), 1);
    await h.page.mouse.click(1000, 700);
    assert.equal(await menu.count(), 0);
    assert.deepEqual(await h.page.evaluate(() => window.__qs.engine!.getSelection()), []);

    await canvasMouse(h.page).click(200, 350, { button: "right" });
    await menu.getByRole("menuitem", { name: "Set as Scale Reference…" }).click();
    const dialog = h.page.getByRole("dialog", { name: "Set as Scale Reference" });
    await dialog.waitFor();
    const setScale = dialog.getByRole("button", { name: "Set Scale" });
    assert.equal(await setScale.isDisabled(), true);
    await until(async () => (await h.page.evaluate(() => document.activeElement?.tagName)) === "INPUT", "the WIDTH field focused");
    // While Set Scale is disabled the cycle ends at Cancel.
    await dialog.locator("input").nth(1).focus();
    await h.page.keyboard.press("Tab");
    assert.equal(await focusedName(h), "Cancel");
    await h.page.keyboard.press("Tab");
    assert.equal(await focusedName(h), "Close Set as Scale Reference");
    const [w, hgt] = boxes[0] as [number, number, number];
    await dialog.locator("input").nth(0).fill(String(w / 20));
    await dialog.locator("input").nth(1).fill(String(hgt / 20));
    await setScale.focus();
    await h.page.keyboard.press("Tab");
    assert.equal(await focusedName(h), "Close Set as Scale Reference");
    await h.page.keyboard.press("Shift+Tab");
    assert.equal(await focusedName(h), "Set Scale");
    await h.page.keyboard.press("Enter");
    await untilToast(h.page, "~ Scale set");
    assert.equal(await h.page.locator(".scale-indicator").textContent(), "~ Scale active");

    // The hover label appears where the pointer enters the small box.
    await canvasMouse(h.page).move(900, 600);
    await canvasMouse(h.page).move(600, 315, { steps: 8 });
    const label = h.page.locator(".hover-size-label");
    await label.waitFor();
    // The boxes are the outlines' own, a little larger than the drag.
    const m = /^~ (\d+(?:\.\d{1,2})?) × (\d+(?:\.\d{1,2})?)$/.exec((await label.textContent()) ?? "");
    assert.ok(m, "a label of two numbers");
    const [sw, sh] = boxes[1] as [number, number, number];
    assert.ok(Math.abs(Number(m[1]) - sw / 20) < 0.3 && Math.abs(Number(m[2]) - sh / 20) < 0.3, m[0]);
    assert.equal(await label.evaluate((el) => getComputedStyle(el).pointerEvents), "none");
    await canvasMouse(h.page).move(900, 600, { steps: 4 });
    await until(async () => (await label.count()) === 0, "the label gone");

    await canvasMouse(h.page).click(200, 350, { button: "right" });
    await menu.getByRole("menuitem", { name: "Clear Scale" }).click();
    await untilToast(h.page, "Scale reference cleared");
    assert.equal(await h.page.locator(".scale-indicator").count(), 0);
  });

  test("a reference that has lost its height by the time it is confirmed sets nothing and reports no success", async () => {
    await openWorkspace(h);
    await drawRect(h.page, [200, 300], [400, 400]);
    await h.page.getByRole("button", { name: "Select (V)" }).click();
    await canvasMouse(h.page).click(200, 350, { button: "right" });
    await h.page.getByRole("menuitem", { name: "Set as Scale Reference…" }).click();
    const dialog = h.page.getByRole("dialog", { name: "Set as Scale Reference" });
    await dialog.locator("input").nth(0).fill("10");
    await dialog.locator("input").nth(1).fill("5");
    // Meanwhile the first element of the scene became a line without
    // stroke width: its box has no height.
    await h.page.evaluate(() =>
      window.__qs.engine!.loadSceneJSON(
        JSON.stringify({
          version: "7.4.0",
          objects: [{ type: "Line", version: "7.4.0", originX: "center", originY: "center", left: 300, top: 300, x1: -100, x2: 100, y1: 0, y2: 0, stroke: "#ffffff", strokeWidth: 0 }],
          background: "transparent",
        }),
      ),
    );
    const earlier = (await shownToasts(h.page)).length;
    await dialog.getByRole("button", { name: "Set Scale" }).click();
    await until(async () => (await shownToasts(h.page)).length > earlier, "a toast");
    assert.deepEqual((await shownToasts(h.page)).slice(earlier), ["This element has no width or height to measure by."]);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.scale), null);
    assert.equal(await h.page.locator(".scale-indicator").count(), 0);
  });
});
