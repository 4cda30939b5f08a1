// Ink on the paper: a rectangle, a pencil stroke, an arrow, a text and a
// callout with its background mask, drawn in the dark theme with the
// default ink, must read on every paper. The theme toggle puts them on the
// white paper and back: each element's ink is measured against the paper
// (the callout's text against its mask) in the drawing area's pixels, the
// stored colours stay as they were and the switch is no undo step. A PNG on
// white paper made from the dark drawing keeps the same ink readable.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test, type TestContext } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, drag, sceneDrawn, openWorkspace, records, storedActiveId, storedScenes, until, untilSaved, type Point, type RGBA, type SceneRecord } from "./workspace";

// A rectangle of pixels, [left, top, right, bottom), in the drawing area's
// CSS pixels: the scene's units, as nothing is panned or zoomed.
type Area = readonly [number, number, number, number];

interface InkCase {
  what: string;
  draw(page: Page): Promise<void>;
  // Where the element's ink lies: its most covered pixel there is measured.
  ink: Area;
  // Where the surface the ink stands on shows when it is not the paper (a
  // mask): the ink is measured against it, and it must be drawn as the paper.
  surface?: Point;
}

function chooseTool(page: Page, id: string): Promise<void> {
  return page.evaluate((tool) => window.__qs.app!.chooseTool(tool as never), id);
}

const CASES: readonly InkCase[] = [
  {
    what: "rectangle",
    draw: async (page) => {
      await chooseTool(page, "rect");
      await drag(page, [150, 250], [350, 400]);
    },
    // Across its left side, 3 px wide at x = 150.
    ink: [144, 320, 157, 331],
  },
  {
    what: "pencil stroke",
    draw: async (page) => {
      await chooseTool(page, "pencil");
      await drag(page, [450, 300], [650, 320], { steps: 12 });
    },
    // Across the stroke at its middle, near y = 310.
    ink: [546, 298, 555, 323],
  },
  {
    what: "arrowhead",
    // The head is pressed first, then the tail: the head's tip at (400, 520).
    draw: async (page) => {
      await chooseTool(page, "arrow");
      const mouse = canvasMouse(page);
      await mouse.click(400, 520);
      await mouse.move(300, 520, { steps: 3 });
      await mouse.click(150, 520);
    },
    // Inside the 12 px head past the shaft's end (at x ≈ 394): the head's
    // own fill and nothing of the shaft.
    ink: [395, 518, 399, 523],
  },
  {
    what: "text",
    draw: async (page) => {
      await chooseTool(page, "text");
      await canvasMouse(page).click(500, 450);
      await page.keyboard.type("Readable ink");
      await page.keyboard.press("Escape");
    },
    ink: [500, 450, 590, 468],
  },
  {
    what: "callout text on its mask",
    // The tip at (700, 650), the box's corner at (900, 560): the box spans
    // about 898 to 1122 across and 540 to 580 down, its text from (910, 551).
    // The callout tool starts with a frame and a mask in the paper's colour.
    draw: async (page) => {
      await chooseTool(page, "callout");
      const mouse = canvasMouse(page);
      await mouse.click(700, 650);
      await mouse.move(900, 560, { steps: 3 });
      await mouse.click(900, 560);
      await page.keyboard.type("Masked note");
      await page.keyboard.press("Escape");
    },
    ink: [910, 551, 990, 569],
    // Inside the frame, below the text.
    surface: [1080, 574],
  },
];

// A point where the paper shows, away from every element and between the
// dots of the grid (20 apart from the origin).
const PAPER_AT: Point = [70, 630];

const PAPERS = {
  dark: { theme: "dark", paper: "quilora", colour: [0, 0, 0] },
  light: { theme: "light", paper: "white", colour: [255, 255, 255] },
} as const;

// --- colours ---

function luminance([r, g, b]: readonly number[]): number {
  const linear = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r!) + 0.7152 * linear(g!) + 0.0722 * linear(b!);
}

// The contrast ratio of two opaque colours, 1 to 21.
function contrast(a: readonly number[], b: readonly number[]): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (hi + 0.05) / (lo + 0.05);
}

function near(a: readonly number[], b: readonly number[], tolerance: number): boolean {
  return [0, 1, 2].every((i) => Math.abs(a[i]! - b[i]!) <= tolerance);
}

const hex = (c: readonly number[]) => "#" + [0, 1, 2].map((i) => c[i]!.toString(16).padStart(2, "0")).join("");

// --- pixels ---

// A picture's pixels in the areas and at the points asked, each area row by
// row. Read in the page from canvases or from decoded file bytes.
interface Readout {
  areas: RGBA[][];
  points: RGBA[];
}

// The drawing area as it shows: the paper (the grid canvas) under the
// scene and its overlays (the interactive canvas), at CSS pixels.
function drawingArea(page: Page, areas: readonly Area[], points: readonly Point[]): Promise<Readout> {
  return page.evaluate(
    ({ areas, points }) => {
      const scene = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
      const grid = window.__qs.engine!.gridCanvas;
      const dpr = window.devicePixelRatio || 1;
      const both = new OffscreenCanvas(scene.width, scene.height);
      const ctx = both.getContext("2d")!;
      ctx.drawImage(grid, 0, 0);
      ctx.drawImage(scene, 0, 0);
      const at = (x: number, y: number) => Array.from(ctx.getImageData(Math.floor(x * dpr), Math.floor(y * dpr), 1, 1).data) as RGBA;
      return {
        areas: areas.map(([x0, y0, x1, y1]) => {
          const out: RGBA[] = [];
          for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) out.push(at(x, y));
          return out;
        }),
        points: points.map(([x, y]) => at(x, y)),
      };
    },
    { areas: areas.map((a) => [...a] as [number, number, number, number]), points: points.map((p) => [...p] as [number, number]) },
  );
}

// A PNG's pixels, decoded by the page, in its own pixels.
function pngPixels(page: Page, bytes: Buffer, areas: readonly Area[], points: readonly Point[]): Promise<Readout & { width: number; height: number }> {
  return page.evaluate(
    async ({ base64, areas, points }) => {
      const blob = await (await fetch(`data:image/png;base64,${base64}`)).blob();
      const bitmap = await createImageBitmap(blob, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext("2d")!;
      ctx.drawImage(bitmap, 0, 0);
      const image = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const at = (x: number, y: number) => {
        const i = (Math.floor(y) * bitmap.width + Math.floor(x)) * 4;
        return [image[i]!, image[i + 1]!, image[i + 2]!, image[i + 3]!] as RGBA;
      };
      return {
        width: bitmap.width,
        height: bitmap.height,
        areas: areas.map(([x0, y0, x1, y1]) => {
          const out: RGBA[] = [];
          for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) out.push(at(x, y));
          return out;
        }),
        points: points.map(([x, y]) => at(x, y)),
      };
    },
    { base64: bytes.toString("base64"), areas: areas.map((a) => [...a] as [number, number, number, number]), points: points.map((p) => [...p] as [number, number]) },
  );
}

// The index of the pixel that differs most from `surface`: where the ink
// covers its area most.
function mostInked(pixels: readonly RGBA[], surface: readonly number[]): number {
  let best = 0;
  pixels.forEach((p, i) => {
    if (contrast(p, surface) > contrast(pixels[best]!, surface)) best = i;
  });
  return best;
}

// Switches the theme with the page's own toggle and waits until the paper
// has changed and the drawing area shows the scene drawn on it.
async function toggleTheme(page: Page, to: keyof typeof PAPERS): Promise<void> {
  const want = PAPERS[to];
  await page.locator(".theme-trigger").click();
  await until(
    () =>
      page.evaluate(
        (w) => document.documentElement.classList.contains("light") === (w.theme === "light") && window.__qs.app!.background() === w.paper,
        want,
      ),
    `the ${to} theme on ${want.paper} paper`,
  );
  await sceneDrawn(page);
}

function colourFields(list: readonly SceneRecord[]): string[] {
  const out: string[] = [];
  const walk = (r: Record<string, unknown>, path: string) => {
    for (const key of ["stroke", "fill", "backgroundColor", "textBackgroundColor"]) {
      if (typeof r[key] === "string") out.push(`${path}.${key}=${r[key]}`);
    }
    const box = r.qsTextBox as Record<string, unknown> | undefined;
    if (box) out.push(`${path}.qsTextBox.color=${box.color}`, `${path}.qsTextBox.maskColor=${box.maskColor}`);
    (r.objects as Record<string, unknown>[] | undefined)?.forEach((m, i) => walk(m, `${path}/${i}`));
  };
  list.forEach((r, i) => walk(r, `${r.qsKind ?? i}`));
  return out;
}

async function activeStoredObjects(page: Page): Promise<SceneRecord[]> {
  await untilSaved(page);
  const id = await storedActiveId(page);
  const scene = (await storedScenes(page)).find((s) => s.id === id);
  assert.ok(scene?.scene?.objects, `the active scene ${id} is stored with its drawing`);
  return scene.scene.objects;
}

describe("ink on the paper", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
    await openWorkspace(h);
    for (const c of CASES) await c.draw(h.page);
    // The callout, just written, is let go; the pointer leaves the drawing
    // area, so that no element is hovered.
    await h.page.keyboard.press("Escape");
    await h.page.mouse.move(600, 30);
    await sceneDrawn(h.page);
  });
  after(async () => {
    await h?.close();
  });

  test("each element's neutral ink reads on the dark paper, on the white paper after the theme toggle and on the dark paper again; the records keep their colours and the toggle is no undo step", async (t: TestContext) => {
    const page = h.page;
    const drawn = await records(page);
    assert.deepEqual(
      drawn.map((r) => r.qsKind),
      ["rect", "pencil", "arrow", "text", "callout"],
      "every element drawn",
    );
    assert.deepEqual(await page.evaluate(() => window.__qs.engine!.getSelection()), [], "nothing selected");
    // The default ink: every element's stroke, text or pencil fill.
    const colours = colourFields(drawn);
    for (const field of ["rect.stroke=#f0f0f4", "pencil.fill=#f0f0f4", "text.fill=#f0f0f4", "callout/2.fill=#f0f0f4", "callout/2.qsTextBox.maskColor=#000000"]) {
      assert.ok(colours.includes(field), `${field} among ${colours.join(", ")}`);
    }
    const history = await page.evaluate(() => window.__qs.engine!.historyLength());
    const stored = await activeStoredObjects(page);
    assert.deepEqual(colourFields(stored), colours, "the stored scene holds the drawn colours");

    // The most inked pixel of each element's area on the dark paper; the
    // same pixel is read on every paper after.
    let inkAt: number[] = [];
    const ratios: Record<string, string[]> = Object.fromEntries(CASES.map((c) => [c.what, []]));
    const measure = async (on: keyof typeof PAPERS): Promise<RGBA[]> => {
      const surfaces = CASES.flatMap((c) => (c.surface ? [c.surface] : []));
      const read = await drawingArea(page, CASES.map((c) => c.ink), [PAPER_AT, ...surfaces]);
      const [paper, ...masks] = read.points;
      assert.ok(near(paper!, PAPERS[on].colour, 0), `the ${on} paper shows ${hex(PAPERS[on].colour)}: ${hex(paper!)}`);
      let mask = 0;
      const surfaceOf = CASES.map((c) => (c.surface ? masks[mask++]! : paper!));
      if (inkAt.length === 0) inkAt = CASES.map((_, i) => mostInked(read.areas[i]!, surfaceOf[i]!));
      const wrong: string[] = [];
      const inks = CASES.map((c, i) => {
        const ink = read.areas[i]![inkAt[i]!]!;
        const surface = surfaceOf[i]!;
        const ratio = contrast(ink, surface);
        ratios[c.what]!.push(`${on} ${ratio.toFixed(2)}`);
        if (ratio < 3) wrong.push(`${c.what}: ink ${hex(ink)} on ${hex(surface)}, contrast ${ratio.toFixed(2)}`);
        if (c.surface && !near(surface, paper!, 2)) wrong.push(`${c.what}: its mask is drawn ${hex(surface)}, not as the paper ${hex(paper!)}`);
        return ink;
      });
      assert.deepEqual(wrong, [], `on the ${on} paper (${h.problems.join("; ")})`);
      return inks;
    };
    const unchanged = async (what: string): Promise<void> => {
      assert.deepEqual(await records(page), drawn, `${what}: the records as drawn`);
      assert.equal(await page.evaluate(() => window.__qs.engine!.historyLength()), history, `${what}: no undo step`);
    };

    const first = await measure("dark");
    await toggleTheme(page, "light");
    await measure("light");
    await unchanged("on the white paper");
    await toggleTheme(page, "dark");
    const again = await measure("dark");
    await unchanged("back on the dark paper");
    CASES.forEach((c, i) => assert.ok(near(again[i]!, first[i]!, 2), `${c.what}: drawn again as at first, ${hex(again[i]!)} then ${hex(first[i]!)}`));
    assert.deepEqual(await activeStoredObjects(page), stored, "the stored scene unchanged");
    for (const c of CASES) t.diagnostic(`${c.what}: ${ratios[c.what]!.join(", ")}`);

    // Undo takes back the last drawing step, the callout's text, and
    // leaves the paper; redo gives the drawing back as it was.
    await page.evaluate(() => window.__qs.engine!.undo());
    const undone = await records(page);
    assert.deepEqual(undone.slice(0, 4), drawn.slice(0, 4), "undo leaves the other elements");
    assert.notDeepEqual(undone[4], drawn[4], "undo takes back a step of the callout");
    assert.equal(await page.evaluate(() => window.__qs.app!.background()), "quilora", "undo leaves the paper");
    await page.evaluate(() => window.__qs.engine!.redo());
    assert.deepEqual(await records(page), drawn, "redo gives the drawing back");
    await sceneDrawn(page);
  });

  test("a PNG on white paper of the dark drawing keeps every element's ink readable, the mask drawn as the page", async (t: TestContext) => {
    const page = h.page;
    // Exported from the dark paper, where the test before leaves the page.
    if (await page.evaluate(() => document.documentElement.classList.contains("light"))) await toggleTheme(page, "dark");
    assert.equal(await page.evaluate(() => window.__qs.app!.background()), "quilora", "exported from the dark paper");
    const dialog = page.locator('[role="dialog"][aria-label="Export & print"]');
    await page.locator(".export-trigger").click();
    await dialog.waitFor();
    await dialog.locator('select[aria-label="Export format"]').selectOption("png");
    const paperBox = dialog.locator(".paper-check input");
    if (!(await paperBox.isChecked())) await paperBox.click();
    await dialog.locator('select[aria-label="Paper size"]').selectOption("letter");
    await dialog.locator('select[aria-label="Orientation"]').selectOption("landscape");
    await dialog.locator('select[aria-label="Resolution"]').selectOption("150");
    await dialog.locator('select[aria-label="Output background"]').selectOption("white");
    const margin = Number(await dialog.locator('select[aria-label="Page margin"]').inputValue());
    const coming = page.waitForEvent("download", { timeout: 300_000 });
    await dialog.locator(".paper-actions .btn-primary").first().click();
    const bytes = readFileSync((await (await coming).path())!);
    await dialog.waitFor({ state: "detached" });

    // The drawing's bounds (its elements grown by 24) fitted into the
    // printable part of the 11 × 8.5 in sheet at 150 dpi, centred.
    const [left, top, w, hgt] = (await page.evaluate(() => window.__qs.engine!.contentBounds()))!;
    const region = { left: left - 24, top: top - 24, width: w + 48, height: hgt + 48 };
    const sheet = { width: 1650, height: 1275, margin: margin * 150 };
    const inner = { width: sheet.width - 2 * sheet.margin, height: sheet.height - 2 * sheet.margin };
    const scale = Math.min(inner.width / region.width, inner.height / region.height);
    const ox = sheet.margin + (inner.width - region.width * scale) / 2;
    const oy = sheet.margin + (inner.height - region.height * scale) / 2;
    const onSheet = (x: number, y: number): Point => [ox + (x - region.left) * scale, oy + (y - region.top) * scale];
    // An area mapped onto the sheet: the pixels it touches.
    const areaOnSheet = ([x0, y0, x1, y1]: Area): Area => {
      const [a, b] = onSheet(x0, y0);
      const [c, d] = onSheet(x1, y1);
      return [Math.floor(a), Math.floor(b), Math.ceil(c), Math.ceil(d)];
    };
    const surfaces = CASES.flatMap((c) => (c.surface ? [onSheet(...c.surface)] : []));
    const png = await pngPixels(page, bytes, CASES.map((c) => areaOnSheet(c.ink)), [[5, 5], onSheet(...PAPER_AT), ...surfaces]);
    assert.deepEqual([png.width, png.height], [sheet.width, sheet.height], "a Letter landscape sheet at 150 dpi");
    const [margin0, paper, ...masks] = png.points;
    const white = [255, 255, 255];
    assert.ok(near(margin0!, white, 0) && near(paper!, white, 0), `white paper: ${hex(margin0!)}, ${hex(paper!)}`);
    let mask = 0;
    const wrong: string[] = [];
    CASES.forEach((c, i) => {
      const surface = c.surface ? masks[mask++]! : paper!;
      const pixels = png.areas[i]!;
      const ink = pixels[mostInked(pixels, surface)]!;
      const ratio = contrast(ink, surface);
      t.diagnostic(`${c.what}: white paper PNG ${ratio.toFixed(2)} (${hex(ink)} on ${hex(surface)})`);
      if (ratio < 3) wrong.push(`${c.what}: ink ${hex(ink)} on ${hex(surface)}, contrast ${ratio.toFixed(2)}`);
      if (c.surface && !near(surface, white, 2)) wrong.push(`${c.what}: its mask is drawn ${hex(surface)} on the white page`);
    });
    assert.deepEqual(wrong, [], "the ink on the white page");
  });
});
