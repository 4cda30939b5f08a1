// The property editor in the served page: the floating panel beside the
// selection, the tool strip, the rows and their undo steps, the varies
// marks, the per-tool style memory and the recent colours across reloads,
// the picture rows and the sticky-note card.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { rememberedStyleKeys } from "../../properties/tables";

import { startHarness, type Harness } from "./harness";
import { drag, nextFrame, openWorkspace, records, setTheme, storePreferences, storedPreferences, until } from "./workspace";


function rect(id: string, left: number, top: number, more: Record<string, unknown> = {}) {
  return { type: "Rect", version: "7.4.0", originX: "left", originY: "top", left, top, width: 100, height: 60, stroke: "#f0f0f4", strokeWidth: 3, fill: "transparent", qsKind: "rect", qsId: id, ...more };
}

async function loadScene(page: Page, objects: unknown[]): Promise<void> {
  await page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), JSON.stringify({ version: "7.4.0", objects, background: "transparent" }));
  await nextFrame(page);
}

async function selectIndices(page: Page, indices: number[]): Promise<void> {
  await page.evaluate((i) => window.__qs.engine!.selectObjects(i), indices);
  await until(() => page.evaluate(() => document.querySelector(".properties-panel-float.visible") !== null), "the panel shows");
}

// The rows of a surface: a dropdown by its label, any other row by its
// data-row name.
function rowNames(page: Page, surface: string): Promise<string[]> {
  return page.evaluate((sel) => {
    const body = document.querySelector(`${sel} .property-controls`);
    if (!body) return [];
    return Array.from(body.children, (el) => {
      const row = (el as HTMLElement).dataset.row;
      if (row) return row;
      if (el.classList.contains("prop-dropdown")) return el.querySelector("button > span")?.textContent ?? "?";
      if (el.classList.contains("bucket-hint")) return "bucket-hint";
      return el.tagName.toLowerCase();
    });
  }, surface);
}

const historyPosition = (page: Page) => page.evaluate(() => (window.__qs.engine!.wasm as unknown as { historyPosition(): number }).historyPosition());

async function openDropdown(page: Page, surface: string, label: string): Promise<void> {
  await page.locator(`${surface} .prop-dropdown > button`, { hasText: label }).first().click();
}

describe("the property editor", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
    await storePreferences(h, null);
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  test("the panel places itself beside the selection and follows it when it moves", async () => {
    await h.page.evaluate(() => window.__qs.app!.chooseTool("select"));
    await loadScene(h.page, [rect("r1", 200, 300, { fill: "#334455" })]);
    await selectIndices(h.page, [0]);
    // The fade-in's slide has ended.
    await h.page.evaluate(() => Promise.all(document.querySelector(".properties-panel-float")!.getAnimations().map((a) => a.finished)));
    const placed = await h.page.evaluate(() => {
      const panel = document.querySelector<HTMLElement>(".properties-panel-float")!;
      const box = window.__qs.engine!.selectionScreenBounds()!;
      const r = panel.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, height: r.height, mid: (box.top + box.bottom) / 2, width: window.innerWidth, cls: panel.className };
    });
    assert.equal(placed.cls, "properties-panel-float visible");
    assert.equal(Math.round(placed.right), placed.width - 16, "16 px from the right edge");
    const before = placed.top;
    // Moved down on the canvas with the select tool: the panel follows.
    const [x, y] = [250, 330];
    await drag(h.page, [x, y], [x, y + 260], { steps: 8 });
    // Where the panel must stand now: centred on the moved selection as far
    // as the footer lets it.
    const want = await h.page.evaluate(() => {
      const box = window.__qs.engine!.selectionScreenBounds()!;
      const height = document.querySelector(".properties-panel-float")!.getBoundingClientRect().height;
      const footer = document.querySelector(".workspace-footer")!.getBoundingClientRect().height + 12;
      return Math.min((box.top + box.bottom - height) / 2, window.innerHeight - footer - height);
    });
    assert.ok(want > before + 5, "the move asks for a lower panel");
    await until(async () => Math.abs((await h.page.evaluate(() => parseFloat(document.querySelector<HTMLElement>(".properties-panel-float")!.style.top))) - want) < 0.5, "the panel follows the selection");
    // Closing clears the selection and the panel leaves.
    await h.page.locator(".panel-close").click();
    await until(() => h.page.evaluate(() => document.querySelector(".properties-panel-float") === null), "the panel is gone");
    assert.deepEqual(await h.page.evaluate(() => window.__qs.engine!.getSelection()), []);
  });

  test("a selection that changes the panel's height places it by the new height", async () => {
    // A filled rectangle shows the fill's colour row as well: a taller panel.
    await loadScene(h.page, [rect("plain", 200, 300), rect("filled", 500, 420, { fill: "#334455" })]);
    const placedBy = () =>
      h.page.evaluate(() => {
        const panel = document.querySelector<HTMLElement>(".properties-panel-float")!;
        const box = window.__qs.engine!.selectionScreenBounds()!;
        const height = panel.getBoundingClientRect().height;
        const footer = document.querySelector(".workspace-footer")!.getBoundingClientRect().height + 12;
        const below = (cls: string) => document.querySelector(`.${cls}`)?.getBoundingClientRect().bottom ?? 0;
        const topLimit = Math.max(below("drawing-dock"), below("workspace-header")) + 12;
        const want = Math.max(topLimit, Math.min((box.top + box.bottom - height) / 2, window.innerHeight - footer - height));
        return { height, top: parseFloat(panel.style.top), want, mid: (box.top + box.bottom) / 2, topLimit };
      });
    await selectIndices(h.page, [0]);
    await until(async () => {
      const p = await placedBy();
      return Math.abs(p.top - p.want) < 0.5;
    }, "the panel stands beside the first selection");
    const first = await placedBy();
    await h.page.evaluate(() => window.__qs.engine!.selectObjects([1]));
    await until(async () => {
      const p = await placedBy();
      return p.height > first.height + 10 && Math.abs(p.top - p.want) < 0.5;
    }, "the taller panel stands beside the second selection");
  });

  test("a mixed selection marks the rows that disagree", async () => {
    await loadScene(h.page, [rect("a", 100, 200, { stroke: "#ff0000", strokeWidth: 3 }), rect("b", 300, 200, { stroke: "#00ff00", strokeWidth: 3 })]);
    await selectIndices(h.page, [0, 1]);
    const marks = await h.page.evaluate(() =>
      Array.from(document.querySelectorAll(".properties-panel-float .prop-dropdown > button"), (b) => [b.querySelector("span")!.textContent, b.querySelector(".varies-badge") !== null]),
    );
    assert.deepEqual(marks.slice(0, 2), [
      ["Color", true],
      ["Weight", false],
    ]);
    assert.equal(await h.page.locator(".properties-panel-float [data-row=count] .prop-label").textContent(), "2 selected");
  });

  test("each style row changes the selected records and makes one undo step", async () => {
    await loadScene(h.page, [rect("s", 200, 200)]);
    await selectIndices(h.page, [0]);
    // The rows go through the engine's style application.
    const applies = await h.page.evaluate(async () => {
      const e = window.__qs.engine!;
      e.setStyle({ stroke: "#123456" });
      const stroke = (e.toSceneJSON().objects[0] as { stroke?: unknown }).stroke;
      if (stroke === "#123456") await e.undo();
      e.selectObjects([0]);
      return stroke === "#123456";
    });
    assert.ok(applies, "the engine applies styles to the selection");
    const P = ".properties-panel-float";
    const steps: { what: string; act: () => Promise<void>; check: (r: Record<string, unknown>, before: string) => boolean }[] = [
      { what: "colour", act: async () => (await openDropdown(h.page, P, "Color"), h.page.locator(`${P} .quick-colors button[title="#ef4444"]`).click()), check: (r) => r.stroke === "#ef4444" },
      { what: "weight", act: async () => (await openDropdown(h.page, P, "Weight"), h.page.locator(`${P} .prop-popup button`, { hasText: "10 px" }).click()), check: (r) => r.strokeWidth === 10 },
      { what: "style", act: async () => (await openDropdown(h.page, P, "Style"), h.page.locator(`${P} .prop-popup button`, { hasText: "Dashed" }).click()), check: (r) => Array.isArray(r.strokeDashArray) },
      { what: "fill", act: () => h.page.locator(`${P} [data-row=fill] button`, { hasText: "Solid" }).click(), check: (r) => r.fill !== "transparent" },
      { what: "sketchiness", act: () => h.page.locator(`${P} [data-row=sloppiness] button[title=Rough]`).click(), check: (r, before) => JSON.stringify(r) !== before },
      { what: "opacity field", act: () => h.page.locator(`${P} input[aria-label="Opacity percent"]`).fill("40"), check: (r) => r.opacity === 0.4 },
    ];
    for (const step of steps) {
      await selectIndices(h.page, [0]);
      const before = await historyPosition(h.page);
      const was = JSON.stringify((await records(h.page))[0]);
      await step.act();
      await until(async () => step.check((await records(h.page))[0] as unknown as Record<string, unknown>, was), `the ${step.what} row changes the record`);
      assert.equal(await historyPosition(h.page), before + 1, `${step.what}: one undo step`);
    }
    // A slider dragged through its range: one step for the whole drag.
    await selectIndices(h.page, [0]);
    const before = await historyPosition(h.page);
    const slider = await h.page.locator(`${P} [data-row=opacity] input[type=range]`).boundingBox();
    assert.ok(slider);
    await h.page.mouse.move(slider.x + slider.width * 0.9, slider.y + slider.height / 2);
    await h.page.mouse.down();
    await h.page.mouse.move(slider.x + slider.width * 0.2, slider.y + slider.height / 2, { steps: 12 });
    await h.page.mouse.up();
    await until(async () => Number((await records(h.page))[0]!.opacity) < 0.3, "the drag changes the opacity");
    assert.equal(await historyPosition(h.page), before + 1, "the drag is one undo step");
  });

  test("the tool strip shows the rows of each tool", async () => {
    await loadScene(h.page, []);
    const table: [string, string[]][] = [
      ["rect", ["Color", "Weight", "Style", "sloppiness", "opacity"]],
      ["arrow", ["Color", "Weight", "Style", "route", "sloppiness", "opacity"]],
      ["text", ["text-box", "Color", "Weight", "sloppiness", "opacity", "lettering", "height"]],
      ["callout", ["callout-shape", "text-box", "Color", "Weight", "Style", "sloppiness", "opacity", "lettering", "height"]],
      ["bucket", ["Paint", "fill", "bucket-hint", "opacity"]],
      ["cloud", ["Color", "Cloud", "Weight", "Style", "sloppiness", "opacity"]],
      ["blockarrow", ["Color", "Arrow shape", "Weight", "Style", "sloppiness", "opacity"]],
      ["spline", ["Color", "Weight", "Style", "sloppiness", "opacity", "smoothing"]],
      ["polygon", ["Color", "Weight", "Style", "sloppiness", "opacity", "polygon"]],
    ];
    for (const [tool, want] of table) {
      await h.page.evaluate((id) => window.__qs.app!.chooseTool(id as "rect"), tool);
      await until(async () => JSON.stringify(await rowNames(h.page, ".tool-strip.visible")) === JSON.stringify(want), `the strip of ${tool}: ${JSON.stringify(await rowNames(h.page, ".tool-strip"))}`);
    }
    // The strip sits 12 px under the dock.
    const gap = await h.page.evaluate(() => document.querySelector(".tool-strip")!.getBoundingClientRect().top - document.querySelector(".drawing-dock")!.getBoundingClientRect().bottom);
    assert.equal(Math.round(gap), 12);
    // An equal-sided polygon asks for its sides; the strip's value reaches the style.
    await h.page.locator(".tool-strip [data-row=polygon] button", { hasText: "Equal" }).click();
    await h.page.locator('.tool-strip input[aria-label="Sides"]').fill("7");
    await until(() => h.page.evaluate(() => window.__qs.engine!.style.polygonSides === 7), "seven sides");
    await h.page.evaluate(() => window.__qs.app!.chooseTool("select"));
    await until(() => h.page.evaluate(() => document.querySelector(".tool-strip") === null), "the strip leaves with select");
  });

  test("Escape closes an open popup only", async () => {
    await h.page.evaluate(() => window.__qs.app!.chooseTool("rect"));
    await openDropdown(h.page, ".tool-strip", "Weight");
    assert.equal(await h.page.locator(".tool-strip .prop-popup").count(), 1);
    await h.page.keyboard.press("Escape");
    assert.equal(await h.page.locator(".tool-strip .prop-popup").count(), 0);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "rect");
  });

  test("an Escape right after the click that opens a popup, with no frame between, closes the popup only", async () => {
    await h.page.evaluate(() => window.__qs.app!.chooseTool("rect"));
    await h.page.locator(".tool-strip .prop-dropdown > button", { hasText: "Weight" }).first().waitFor();
    const after = await h.page.evaluate(async () => {
      const button = [...document.querySelectorAll<HTMLButtonElement>(".tool-strip .prop-dropdown > button")].find((b) => b.textContent?.includes("Weight"))!;
      button.click();
      // The page draws the opened popup as the task's promises settle,
      // before any frame.
      for (let i = 0; i < 5; i++) await Promise.resolve();
      const opened = document.querySelectorAll(".tool-strip .prop-popup").length;
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
      for (let i = 0; i < 5; i++) await Promise.resolve();
      return { opened, tool: window.__qs.engine!.tool };
    });
    assert.deepEqual(after, { opened: 1, tool: "rect" });
    await until(() => h.page.evaluate(() => document.querySelectorAll(".tool-strip .prop-popup").length === 0), "the popup closed");
  });

  test("each tool remembers its style across switches and a reload; recent colours keep their order", async () => {
    await storePreferences(h, null);
    await openWorkspace(h);
    const choose = (id: string) => h.page.evaluate((t) => window.__qs.app!.chooseTool(t as "rect"), id);
    const pick = async (colour: string) => {
      await openDropdown(h.page, ".tool-strip.visible", "Color");
      await h.page.locator(`.tool-strip .palette-colors button[title="${colour}"]`).click();
    };
    await choose("rect");
    await until(() => h.page.evaluate(() => document.querySelector(".tool-strip.visible") !== null), "the strip shows");
    await pick("#22c55e");
    await pick("#ef4444");
    await choose("pencil");
    await openDropdown(h.page, ".tool-strip.visible", "Weight");
    await h.page.locator(".tool-strip .prop-popup button", { hasText: "10 px" }).click();
    await choose("rect");
    const style = await h.page.evaluate(() => window.__qs.engine!.style);
    assert.equal(style.stroke, "#ef4444");
    assert.equal(style.strokeWidth, 3);
    await choose("pencil");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.style.strokeWidth), 10);
    const prefs = (await storedPreferences(h.page))!;
    const toolPrefs = prefs.toolPrefs as Record<string, Record<string, unknown>>;
    assert.deepEqual(Object.keys(toolPrefs).sort(), ["pencil", "rect", "select"]);
    for (const entry of Object.values(toolPrefs)) assert.deepEqual(Object.keys(entry), rememberedStyleKeys);
    assert.deepEqual(prefs.recentColors, ["#ef4444", "#22c55e"]);

    await h.page.reload();
    await h.page.waitForFunction(() => typeof window.__qs === "object");
    await h.page.evaluate(() => window.__qs.ready);
    await choose("rect");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.style.stroke), "#ef4444", "the rectangle's stroke comes back after a reload");
    await openDropdown(h.page, ".tool-strip.visible", "Color");
    const recent = await h.page.evaluate(() => Array.from(document.querySelectorAll(".tool-strip .recent-colors button"), (b) => (b as HTMLElement).title));
    assert.deepEqual(recent, ["#ef4444", "#22c55e"]);
    // A typed hex colour applies on Enter; text that is no colour is kept
    // for correction and changes nothing.
    const field = h.page.locator('.tool-strip input[aria-label="Hex colour"]');
    await field.fill("nope");
    await field.press("Enter");
    assert.equal(await field.inputValue(), "nope");
    await field.fill("0af");
    await field.press("Enter");
    await until(() => h.page.evaluate(() => window.__qs.engine!.style.stroke === "#00aaff"), "the typed colour applies");
    await h.page.evaluate(() => window.__qs.app!.chooseTool("select"));
  });

  test("one sticky note shows its card; with another element the full rows", async () => {
    await loadScene(h.page, [rect("note1", 200, 200, { qsKind: "note", fill: "#eed48c" }), rect("r2", 400, 200)]);
    await selectIndices(h.page, [0]);
    await until(() => h.page.evaluate(() => document.querySelector(".properties-panel-float .note-properties") !== null), "the note card");
    const card = await h.page.evaluate(() => ({
      eyebrow: document.querySelector(".note-properties .eyebrow")!.textContent,
      swatches: Array.from(document.querySelectorAll<HTMLButtonElement>(".note-properties .sticky-colors button"), (b) => [b.getAttribute("aria-label"), b.style.backgroundColor]),
    }));
    assert.equal(card.eyebrow, "A LITTLE STICKY");
    assert.deepEqual(
      card.swatches.map((s) => s[0]),
      ["Make note yellow", "Make note purple", "Make note green", "Make note pink", "Make note blue"],
    );
    assert.equal(card.swatches[0]![1], "rgb(238, 212, 140)");
    await h.page.locator(".note-properties .btn", { hasText: "Edit thought" }).click();
    await until(() => h.page.evaluate(() => document.querySelector('[role="dialog"]') !== null), "the note editor opens");
    await h.page.keyboard.press("Escape");
    await selectIndices(h.page, [0, 1]);
    await until(() => h.page.evaluate(() => document.querySelector(".properties-panel-float .property-controls") !== null), "the full rows");
  });

  test("a picture shows its rows: border, size and flips", async () => {
    const src = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABQAAAAUCAIAAAAC64paAAAAIElEQVR4nGP4v4ABD1Jo+I8H4dM5qnlU86jmUc100AwAkyuIj7OeTHUAAAAASUVORK5CYII=";
    await loadScene(h.page, [
      { type: "Image", version: "7.4.0", originX: "left", originY: "top", left: 300, top: 300, width: 20, height: 20, scaleX: 20, scaleY: 15, stroke: null, strokeWidth: 0, src, qsKind: "image", qsId: "pic1" },
    ]);
    await selectIndices(h.page, [0]);
    const rows = await rowNames(h.page, ".properties-panel-float");
    for (const r of ["picture-border", "picture-size", "picture"]) assert.ok(rows.includes(r), `${r} in ${rows}`);
    assert.ok(rows.indexOf("picture") < rows.indexOf("opacity"), "the picture rows stand before Opacity");
    const got = await h.page.evaluate(() => ({
      colour: document.querySelector<HTMLInputElement>('input[aria-label="Picture border color"]')!.value,
      width: document.querySelector<HTMLSelectElement>('select[aria-label="Picture border width"]')!.selectedOptions[0]!.textContent,
      w: document.querySelector<HTMLInputElement>('.properties-panel-float input[aria-label="Width"]')!.value,
      h: document.querySelector<HTMLInputElement>('.properties-panel-float input[aria-label="Height"]')!.value,
      lock: document.querySelector<HTMLButtonElement>('.properties-panel-float button[title="Aspect locked"]') !== null,
    }));
    assert.deepEqual(got, { colour: "#b4a1ed", width: "No border", w: "400", h: "300", lock: true });
  });

  test("the text box rows take the looks of the panel's other rows in both themes, not the browser's", async () => {
    // The fixture's selection holds a text, shapes to fill and a picture.
    await openWorkspace(h, "/fixtures/exports.json");
    await h.page.evaluate(() => window.__qs.engine!.selectAll());
    await until(() => h.page.evaluate(() => document.querySelector('.properties-panel-float.visible [data-row="text-box"]') !== null), "the text box rows");
    const frame = h.page.locator('.properties-panel-float [data-row="text-box"] label', { hasText: "Frame" }).locator("input");
    for (const theme of ["dark", "light"] as const) {
      await setTheme(h.page, theme);
      for (const checked of [false, true]) {
        if ((await frame.isChecked()) !== checked) await frame.click();
        await until(async () => (await frame.isChecked()) === checked, `the frame box ${checked ? "checked" : "clear"}`);
        const got = await h.page.evaluate((on) => {
          const panel = document.querySelector(".properties-panel-float")!;
          const looks = (el: Element, keys: string[]) => {
            const cs = getComputedStyle(el);
            return Object.fromEntries(keys.map((k) => [k, cs.getPropertyValue(k)]));
          };
          // The browser's own look of a control of `type`.
          const bare = (type: string, keys: string[]) => {
            const input = document.createElement("input");
            input.type = type;
            document.body.append(input);
            const got = looks(input, keys);
            input.remove();
            return got;
          };
          const box = ["background-color", "border-top-color", "border-top-width", "border-top-style", "border-top-left-radius"];
          const type = ["color", "font-size", "font-family"];
          const label = ["color", "font-size", "font-weight", "font-family", "text-transform", "letter-spacing"];
          const well = ["width", "height", "padding-top", "padding-left", "background-color", "border-top-color", "border-top-width", "border-top-left-radius"];
          const row = panel.querySelector('[data-row="text-box"]')!;
          const [frameBox, maskBox] = Array.from(row.querySelectorAll<HTMLInputElement>('input[type="checkbox"]'));
          const choice = (pressed: boolean) => panel.querySelector(`[data-row="fill"] button[aria-pressed="${pressed}"]`)!;
          const checkedBox = on ? frameBox! : null;
          return {
            appearance: [getComputedStyle(frameBox!).appearance, getComputedStyle(maskBox!).appearance],
            clearBox: [looks(maskBox!, box), looks(choice(false), box)],
            checkedBox: checkedBox ? [looks(checkedBox, box), looks(choice(true), box)] : null,
            text: [looks(row.querySelector("label")!, type), looks(choice(false), type)],
            rowLabel: [looks(row.querySelector(".prop-label")!, label), looks(panel.querySelector('[data-row="sloppiness"] .prop-label')!, label)],
            well: [looks(row.querySelector('input[type="color"]')!, well), looks(panel.querySelector('[data-row="picture-border"] input[type="color"]')!, well)],
            browserWell: bare("color", well),
          };
        }, checked);
        const at = `${theme}, frame ${checked ? "checked" : "clear"}`;
        assert.deepEqual(got.appearance, ["none", "none"], `${at}: the boxes are drawn by the page`);
        assert.deepEqual(got.clearBox[0], got.clearBox[1], `${at}: a clear box as a choice button that is off`);
        if (got.checkedBox) assert.deepEqual(got.checkedBox[0], got.checkedBox[1], `${at}: a checked box as a choice button that is on`);
        assert.deepEqual(got.text[0], got.text[1], `${at}: the boxes' text as a choice button's`);
        assert.deepEqual(got.rowLabel[0], got.rowLabel[1], `${at}: "Mask color" as the other rows' labels`);
        assert.deepEqual(got.well[0], got.well[1], `${at}: the mask colour's well as the picture border's`);
        assert.notDeepEqual(got.well[0], got.browserWell, `${at}: the well is not the browser's own`);
      }
    }
  });
});
