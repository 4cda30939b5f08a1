// The export dialog in the served page: every option gives a download
// whose bytes are read back and checked by the programs that read those
// formats (pngcheck, qpdf, pdfinfo, xmllint, unzip); the paper-window
// chooser, printing through the print window, the picture on the
// clipboard, and exports refused with the dialog's message.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { inflateSync } from "node:zlib";

import { unzipSync } from "fflate";
import type { Locator, Page } from "playwright-core";

import { DIST, ROOT, startHarness, type Harness } from "./harness";
import { nextFrame, openWorkspace, screenshot, setTheme, toastTexts, until, untilToast } from "./workspace";

const SCENE = "/fixtures/exports.json";
const TOO_LARGE = "This picture would be too large to make. Choose a smaller area or a lower resolution.";
const work = mkdtempSync(path.join(tmpdir(), "qs-exports-"));

// --- reading the files ---

interface Png {
  width: number;
  height: number;
  chunks: string[];
  phys: { x: number; y: number; unit: number } | null;
  pixel(x: number, y: number): [number, number, number, number];
}

function readPng(bytes: Buffer): Png {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "a PNG signature");
  const chunks: string[] = [];
  const idat: Buffer[] = [];
  let width = 0;
  let height = 0;
  let colourType = 0;
  let phys: Png["phys"] = null;
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + length);
    chunks.push(type);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      colourType = data[9]!;
    } else if (type === "pHYs") {
      phys = { x: data.readUInt32BE(0), y: data.readUInt32BE(4), unit: data[8]! };
    } else if (type === "IDAT") {
      idat.push(data);
    }
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  let rows: Buffer | null = null;
  const stride = width * channels;
  const unfiltered = () => {
    if (rows) return rows;
    const raw = inflateSync(Buffer.concat(idat));
    const out = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
      const filter = raw[y * (stride + 1)]!;
      for (let x = 0; x < stride; x++) {
        const v = raw[y * (stride + 1) + 1 + x]!;
        const a = x >= channels ? out[y * stride + x - channels]! : 0;
        const b = y > 0 ? out[(y - 1) * stride + x]! : 0;
        const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels]! : 0;
        const p = a + b - c;
        const pred = [0, a, b, (a + b) >> 1, Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c][filter]!;
        out[y * stride + x] = (v + pred) & 0xff;
      }
    }
    rows = out;
    return out;
  };
  return {
    width,
    height,
    chunks,
    phys,
    pixel: (x, y) => {
      const r = unfiltered();
      const at = y * stride + x * channels;
      return [r[at]!, r[at + 1]!, r[at + 2]!, channels === 4 ? r[at + 3]! : 255];
    },
  };
}

function saved(name: string, bytes: Buffer): string {
  mkdirSync(work, { recursive: true });
  const file = path.join(work, name);
  writeFileSync(file, bytes);
  return file;
}

// pngcheck reads the file through: every chunk, its CRC and the data.
function pngcheck(file: string): void {
  execFileSync("pngcheck", ["-q", file]);
}

function pdfInfo(file: string): { pages: number; sizes: string[] } {
  execFileSync("qpdf", ["--check", file]);
  const text = execFileSync("pdfinfo", ["-f", "1", "-l", "100", file], { encoding: "utf8" });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(text)?.[1]);
  const sizes = [...text.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts/gm)].map((m) => m[1]!);
  return { pages, sizes };
}

// --- driving the dialog ---

const dialog = (page: Page): Locator => page.locator('[role="dialog"][aria-label="Export & print"]');
const primary = (page: Page): Locator => dialog(page).locator(".paper-actions .btn-primary").first();
async function choose(page: Page, label: string, value: string): Promise<void> {
  await dialog(page).locator(`select[aria-label="${label}"]`).selectOption(value);
}

async function openDialog(page: Page): Promise<void> {
  await page.locator(".export-trigger").click();
  await dialog(page).waitFor();
}

async function usePaper(page: Page, on: boolean): Promise<void> {
  const box = dialog(page).locator(".paper-check input");
  if ((await box.isChecked()) !== on) await box.click();
}

// The file the action downloads: its name and bytes.
async function downloaded(page: Page, action: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const coming = page.waitForEvent("download", { timeout: 300_000 });
  await action();
  const d = await coming;
  const file = await d.path();
  return { name: d.suggestedFilename(), bytes: readFileSync(file) };
}

async function exportOnce(page: Page, set: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  await openDialog(page);
  await set();
  const file = await downloaded(page, () => primary(page).click());
  await dialog(page).waitFor({ state: "detached" });
  return file;
}

function sceneName(page: Page): Promise<string> {
  return page.locator('input[aria-label="Scene name"]').inputValue();
}

after(() => rmSync(work, { recursive: true, force: true }));

describe("the export dialog", () => {
  let h: Harness;
  let base = "";
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await openWorkspace(h, SCENE);
    base = await sceneName(h.page);
  });
  after(async () => {
    await h?.close();
  });

  test("PNG at 1×, 2× and 4×: sizes follow the multiplier, no resolution chunk, pngcheck passes", async () => {
    const sizes: [number, number][] = [];
    for (const m of ["1", "2", "4"]) {
      const file = await exportOnce(h.page, async () => {
        await choose(h.page, "Export format", "png");
        await usePaper(h.page, false);
        await choose(h.page, "Image resolution", m);
      });
      await untilToast(h.page, `Exported ${base}.png`);
      assert.equal(file.name, `${base}.png`);
      pngcheck(saved(`plain-${m}.png`, file.bytes));
      const png = readPng(file.bytes);
      assert.equal(png.phys, null);
      sizes.push([png.width, png.height]);
    }
    const [[w, hgt]] = sizes as [[number, number]];
    // The drawing's bounds: its elements grown by 24 on every side.
    assert.ok(w >= 896 && w <= 902 && hgt >= 846 && hgt <= 852, `the drawing's bounds: ${w} x ${hgt}`);
    for (const [i, m] of [[1, 2], [2, 4]] as const) {
      assert.ok(Math.abs(sizes[i]![0] - w * m) <= m && Math.abs(sizes[i]![1] - hgt * m) <= m, `${m}×: ${sizes[i]}`);
    }
    const png4 = readPng(readFileSync(path.join(work, "plain-4.png")));
    assert.deepEqual(png4.pixel((450 + 24 + 50) * 4, (540 + 24 + 70) * 4), [0xfa, 0xb0, 0x05, 255], "the yellow bar");
  });

  test("PNG and PDF on paper: Letter landscape at 150 dpi, the resolution stated, the page 792 × 612 points", async () => {
    const png = await exportOnce(h.page, async () => {
      await choose(h.page, "Export format", "png");
      await usePaper(h.page, true);
      await choose(h.page, "Paper size", "letter");
      await choose(h.page, "Orientation", "landscape");
      await choose(h.page, "Resolution", "150");
      await choose(h.page, "Output background", "white");
    });
    pngcheck(saved("sheet.png", png.bytes));
    const sheet = readPng(png.bytes);
    assert.deepEqual([sheet.width, sheet.height], [1650, 1275]);
    assert.deepEqual(sheet.chunks.slice(0, 2), ["IHDR", "pHYs"]);
    assert.equal(sheet.chunks.filter((c) => c === "pHYs").length, 1);
    assert.deepEqual(sheet.phys, { x: 5906, y: 5906, unit: 1 });
    // White paper in the margin.
    assert.deepEqual(sheet.pixel(5, 5), [255, 255, 255, 255]);

    const pdf = await exportOnce(h.page, async () => {
      await usePaper(h.page, true);
    });
    await untilToast(h.page, `Exported ${base}.pdf`);
    assert.equal(pdf.name, `${base}.pdf`);
    const info = pdfInfo(saved("page.pdf", pdf.bytes));
    assert.deepEqual(info, { pages: 1, sizes: ["792 x 612"] });
  });

  test("plain PDF: one page of the drawing's bounds in points", async () => {
    const plain = await exportOnce(h.page, () => usePaper(h.page, false));
    const info = pdfInfo(saved("plain.pdf", plain.bytes));
    assert.equal(info.pages, 1);
    const [w, hgt] = info.sizes[0]!.split(" x ").map(Number) as [number, number];
    assert.ok(w > 895 && w < 903 && hgt > 845 && hgt < 853, info.sizes[0]);
  });

  test("SVG: well formed, with the handwriting fonts in use embedded as the shipped files", async () => {
    const file = await exportOnce(h.page, () => choose(h.page, "Export format", "svg"));
    assert.equal(file.name, `${base}.svg`);
    execFileSync("xmllint", ["--noout", saved("drawing.svg", file.bytes)]);
    const text = file.bytes.toString("utf8");
    const faces = [...text.matchAll(/@font-face\{font-family:'([^']+)';src:url\(data:font\/ttf;base64,([A-Za-z0-9+/=]+)\)/g)];
    assert.deepEqual(
      faces.map((m) => m[1]),
      ["Quilora Field", "Quilora Field Sketch", "Patrick Hand"],
    );
    for (const [, family, data] of faces) {
      const shipped = readFileSync(path.join(DIST, "fonts", family === "Patrick Hand" ? "PatrickHand-Regular.ttf" : `${family!.replace(/ /g, "")}-Regular.ttf`));
      assert.ok(Buffer.from(data!, "base64").equals(shipped), `${family} embedded as shipped`);
    }
    assert.ok(text.includes("Hand &lt;lettered&gt; &amp; sketched") || text.includes("&lt;"), "the text escaped");
  });

  test("DXF: the whole drawing whatever the area, the toast counts what was written and skipped", async () => {
    const file = await exportOnce(h.page, async () => {
      await choose(h.page, "Export area", "custom");
      await choose(h.page, "Export format", "dxf");
      await dialog(h.page).getByText("DXF exports the full drawing in scene units, without paper cropping.").waitFor();
      assert.equal(await primary(h.page).isEnabled(), true);
    });
    assert.equal(file.name, `${base}.dxf`);
    const text = file.bytes.toString("utf8");
    assert.ok(text.startsWith("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n"), text.slice(0, 80));
    assert.ok(text.endsWith("0\nEOF"));
    // Three frames and the picture are skipped; the rest is written.
    await untilToast(h.page, "Exported 8 shapes to DXF · 4 skipped");
    await openDialog(h.page);
    await choose(h.page, "Export area", "full");
    await dialog(h.page).locator('button[aria-label^="Close"]').click();
  });

  test("frames: a ZIP of PNGs in slide order, a PDF of a page per frame, a PPTX of a slide per frame", async () => {
    await openDialog(h.page);
    await dialog(h.page).getByText("Frames / slides (3)").waitFor();
    const frameButton = (label: string) => dialog(h.page).locator(".paper-frames button", { hasText: new RegExp(`^${label}$`) });
    const zip = await downloaded(h.page, () => frameButton("PNG").click());
    await untilToast(h.page, "Exported 3 PNG frames");
    assert.equal(zip.name, `${base}-frames.zip`);
    execFileSync("unzip", ["-tq", saved("frames.zip", zip.bytes)]);
    const entries = unzipSync(new Uint8Array(zip.bytes));
    const clean = base.replace(/[^A-Za-z0-9_. -]+/g, "_");
    assert.deepEqual(Object.keys(entries), [`${clean}-Intro_berblick.png`, `${clean}-Intro_berblick (2).png`, `${clean}-Frame.png`]);
    const pictures = Object.values(entries).map((b) => readPng(Buffer.from(b)));
    Object.values(entries).forEach((b, i) => pngcheck(saved(`frame-${i}.png`, Buffer.from(b))));
    // Slide 1 is the frame of index 1 (the blue marker), slide 2 the red
    // one, at 2×; the frames' own outlines are left out.
    assert.deepEqual(pictures[0]!.pixel(70 * 2, 60 * 2).slice(0, 3), [0x1c, 0x7e, 0xd6]);
    assert.deepEqual(pictures[1]!.pixel(70 * 2, 60 * 2).slice(0, 3), [0xe0, 0x31, 0x31]);
    assert.deepEqual(pictures[1]!.pixel(1, 300), pictures[1]!.pixel(6, 300), "no frame outline at the edge");

    await openDialog(h.page);
    const pdf = await downloaded(h.page, () => frameButton("PDF").click());
    await untilToast(h.page, "Exported 3 PDF slides");
    assert.equal(pdf.name, `${base}-slides.pdf`);
    const slidesPdf = saved("slides.pdf", pdf.bytes);
    const info = pdfInfo(slidesPdf);
    assert.equal(info.pages, 3);
    // Each page's picture is the frame's PNG, pixel for pixel (both at 2×;
    // the slides are opaque, so they hold no alpha picture).
    execFileSync("pdfimages", ["-png", slidesPdf, path.join(work, "slides-pdf")]);
    pictures.forEach((frame, i) => {
      const page = readPng(readFileSync(path.join(work, `slides-pdf-00${i}.png`)));
      assert.deepEqual([page.width, page.height], [frame.width, frame.height], `slide ${i + 1}: its size`);
      let differing = 0;
      for (let y = 0; y < frame.height; y++) for (let x = 0; x < frame.width; x++) if (page.pixel(x, y).some((v, c) => v !== frame.pixel(x, y)[c])) differing++;
      assert.equal(differing, 0, `slide ${i + 1}: pixels unlike the frame's PNG`);
    });

    await openDialog(h.page);
    const pptx = await downloaded(h.page, () => frameButton("PPTX").click());
    await untilToast(h.page, "Exported 3 PPTX slides");
    assert.equal(pptx.name, `${base}-slides.pptx`);
    execFileSync("unzip", ["-tq", saved("slides.pptx", pptx.bytes)]);
    const parts = Object.keys(unzipSync(new Uint8Array(pptx.bytes)));
    assert.equal(parts[0], "[Content_Types].xml");
    for (const n of [1, 2, 3]) {
      assert.ok(parts.includes(`ppt/slides/slide${n}.xml`), `slide ${n}`);
      assert.ok(parts.includes(`ppt/media/image${n}.png`), `picture ${n}`);
    }
  });

  test("the paper-window chooser: an aspect-locked window, moved, accepted by Enter and exported", async () => {
    await openDialog(h.page);
    await choose(h.page, "Export format", "png");
    await choose(h.page, "Export area", "custom");
    assert.equal(await primary(h.page).isDisabled(), true, "no window yet");
    await screenshot(h.page, "export-dialog-dark.png");
    await dialog(h.page).getByRole("button", { name: "Choose window on canvas" }).click();
    const overlay = h.page.locator('.paper-window-overlay[aria-label="Choose paper window"]');
    await overlay.waitFor();
    assert.equal(await dialog(h.page).count(), 0);
    const accept = overlay.getByRole("button", { name: "Use window ↵" });
    const frame = overlay.locator(".paper-window-frame");
    const box = async () => ({
      x: Number(await frame.getAttribute("x")),
      y: Number(await frame.getAttribute("y")),
      w: Number(await frame.getAttribute("width")),
      h: Number(await frame.getAttribute("height")),
    });
    // Too small for Enter or the button.
    await h.page.mouse.move(200, 200);
    await h.page.mouse.down();
    await h.page.mouse.move(213, 205, { steps: 2 });
    await h.page.mouse.up();
    assert.equal(await accept.isDisabled(), true);
    await h.page.keyboard.press("Enter");
    await overlay.waitFor();
    // A press outside and a release at once leaves no window.
    await h.page.mouse.click(700, 120);
    assert.equal(await frame.count(), 0);
    // Drawn: the width follows the pointer, the height the printable aspect
    // of Letter landscape with ¼ inch (10.5 / 8).
    await h.page.mouse.move(200, 150);
    await h.page.mouse.down();
    await h.page.mouse.move(462.5, 250, { steps: 4 });
    await h.page.mouse.up();
    assert.deepEqual(await box(), { x: 200, y: 150, w: 262.5, h: 200 });
    // Moved from inside: the size stays.
    await h.page.mouse.move(300, 200);
    await h.page.mouse.down();
    await h.page.mouse.move(320, 230, { steps: 3 });
    await h.page.mouse.up();
    assert.deepEqual(await box(), { x: 220, y: 180, w: 262.5, h: 200 });
    await screenshot(h.page, "paper-window-dark.png");
    await h.page.keyboard.press("Enter");
    await dialog(h.page).waitFor();
    assert.equal(await overlay.count(), 0);
    assert.equal(await dialog(h.page).locator('select[aria-label="Export area"]').inputValue(), "custom");
    await dialog(h.page).getByRole("button", { name: "Redraw window" }).waitFor();
    // A plain 1× PNG of the window is the window's size in scene units.
    const file = await downloaded(h.page, async () => {
      await choose(h.page, "Export format", "png");
      await usePaper(h.page, false);
      await choose(h.page, "Image resolution", "1");
      await primary(h.page).click();
    });
    const png = readPng(file.bytes);
    const zoom = await h.page.evaluate(() => window.__qs.engine!.getZoom());
    assert.ok(Math.abs(png.width - Math.floor(262.5 / zoom)) <= 1 && Math.abs(png.height - Math.floor(200 / zoom)) <= 1, `${png.width} x ${png.height}`);

    // A new resolution keeps the window; a new orientation drops it.
    await openDialog(h.page);
    await choose(h.page, "Resolution", "300");
    await dialog(h.page).getByRole("button", { name: "Redraw window" }).waitFor();
    await choose(h.page, "Orientation", "portrait");
    await dialog(h.page).getByRole("button", { name: "Choose window on canvas" }).waitFor();
    assert.equal(await primary(h.page).isDisabled(), true);
    await choose(h.page, "Orientation", "landscape");
    await choose(h.page, "Resolution", "150");
    await choose(h.page, "Export area", "full");
    await h.page.keyboard.press("Escape");
    await dialog(h.page).waitFor({ state: "detached" });
  });

  test("print: the print window gets the sheet, the dialog stays open; a refused window is said", async () => {
    await h.page.evaluate(() => {
      const w = window as unknown as { __printed: string[]; __refuse: boolean };
      w.__printed = [];
      w.__refuse = false;
      const open = window.open.bind(window);
      window.open = (...args: Parameters<typeof window.open>) => {
        if (w.__refuse) return null;
        const win = open(...args);
        if (win) win.print = () => void w.__printed.push(win.document.documentElement.outerHTML);
        return win;
      };
    });
    await h.page.keyboard.press("Control+p");
    await dialog(h.page).waitFor();
    const button = primary(h.page);
    assert.equal(await button.textContent(), "Open print dialog");
    await screenshot(h.page, "print-dialog-dark.png");
    await button.click();
    await until(() => h.page.evaluate(() => (window as unknown as { __printed: string[] }).__printed.length === 1), "the print window printed");
    const printed = await h.page.evaluate(() => (window as unknown as { __printed: string[] }).__printed[0]!);
    assert.ok(printed.includes("<title>Quilora Sketch — print</title>"));
    assert.ok(printed.includes("@page{size:11in 8.5in;margin:0}"));
    const src = /<img alt="Sketch print page" src="data:image\/png;base64,([^"]+)"/.exec(printed);
    assert.ok(src, "the sheet's picture");
    const sheet = readPng(Buffer.from(src[1]!, "base64"));
    assert.deepEqual([sheet.width, sheet.height, sheet.phys?.x], [1650, 1275, 5906]);
    assert.equal(await dialog(h.page).count(), 1, "the dialog stays open");
    assert.equal(await button.textContent(), "Open print dialog");
    assert.ok(!(await toastTexts(h.page)).some((t) => t.includes("print")));

    await h.page.evaluate(() => {
      (window as unknown as { __refuse: boolean }).__refuse = true;
    });
    await button.click();
    await dialog(h.page).locator('.paper-error[role="alert"]').filter({ hasText: "Allow the print window to open, then try again." }).waitFor();
    // Ctrl+Shift+E keeps the last mode.
    await h.page.keyboard.press("Escape");
    await h.page.keyboard.press("Control+Shift+E");
    await dialog(h.page).waitFor();
    assert.equal(await primary(h.page).textContent(), "Open print dialog");
    await dialog(h.page).getByRole("button", { name: "Export file" }).click();
    await h.page.keyboard.press("Escape");
  });

  test("the picture on the clipboard: the whole drawing at 2×", async () => {
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
    await h.page.locator(".workspace-host").click({ position: { x: 1000, y: 450 } });
    await h.page.keyboard.press("Control+Shift+C");
    await untilToast(h.page, "Copied as PNG");
    const data = await h.page.evaluate(async () => {
      const items = await navigator.clipboard.read();
      const blob = await items[0]!.getType("image/png");
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    });
    const png = readPng(Buffer.from(data));
    assert.ok(png.width >= 896 * 2 && png.width <= 902 * 2, `${png.width}`);
  });

  test("a failed SVG export keeps the dialog with its message and downloads nothing", async () => {
    await h.page.route("**/fonts/QuiloraFieldSketch-Regular.ttf", (route) => route.fulfill({ status: 404, body: "" }));
    let downloads = 0;
    const count = () => void downloads++;
    h.page.on("download", count);
    try {
      await openDialog(h.page);
      await choose(h.page, "Export format", "svg");
      await primary(h.page).click();
      await dialog(h.page).locator(".paper-error").filter({ hasText: "Could not package font: Quilora Field Sketch" }).waitFor();
      assert.equal(await primary(h.page).textContent(), "Export SVG");
      assert.equal(downloads, 0);
      await h.page.keyboard.press("Escape");
    } finally {
      h.page.off("download", count);
      await h.page.unroute("**/fonts/QuiloraFieldSketch-Regular.ttf");
    }
  });

  test("screenshots in the light theme", async () => {
    await setTheme(h.page, "light");
    await openDialog(h.page);
    await choose(h.page, "Export format", "png");
    await screenshot(h.page, "export-dialog-light.png");
    await dialog(h.page).getByRole("button", { name: "Print", exact: true }).click();
    await screenshot(h.page, "print-dialog-light.png");
    await dialog(h.page).getByRole("button", { name: "Export file" }).click();
    await choose(h.page, "Export area", "custom");
    await dialog(h.page).getByRole("button", { name: "Choose window on canvas" }).click();
    await h.page.mouse.move(200, 150);
    await h.page.mouse.down();
    await h.page.mouse.move(462.5, 250, { steps: 4 });
    await h.page.mouse.up();
    await screenshot(h.page, "paper-window-light.png");
    await h.page.keyboard.press("Escape");
    await dialog(h.page).waitFor();
    await choose(h.page, "Export area", "full");
    await h.page.keyboard.press("Escape");
    await setTheme(h.page, "dark");
  });
});

describe("a drawing too large to export", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1000, height: 700 });
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  test("a 4× PNG of about 19 million pixels is drawn in strips that join without a seam", async () => {
    const scene = JSON.stringify({
      version: "7.4.0",
      objects: [
        { type: "Rect", originX: "left", originY: "top", left: 0, top: 0, width: 1100, height: 1000, fill: "#fab005", strokeWidth: 0 },
        { type: "Rect", originX: "left", originY: "top", left: 500, top: 0, width: 20, height: 1000, fill: "#1c7ed6", strokeWidth: 0 },
      ],
    });
    await h.page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), scene);
    await nextFrame(h.page);
    await openDialog(h.page);
    await choose(h.page, "Export format", "png");
    await usePaper(h.page, false);
    await choose(h.page, "Image resolution", "4");
    const file = await downloaded(h.page, () => primary(h.page).click());
    const path4 = saved("strips.png", file.bytes);
    pngcheck(path4);
    const png = readPng(file.bytes);
    assert.deepEqual([png.width, png.height], [1148 * 4, 1048 * 4]);
    const seam = Math.floor((8 * 1024 * 1024) / png.width);
    for (const y of [seam - 1, seam, 2 * seam - 1, 2 * seam]) {
      assert.deepEqual(png.pixel((24 + 100) * 4, y), [0xfa, 0xb0, 0x05, 255], `yellow at row ${y}`);
      assert.deepEqual(png.pixel((24 + 510) * 4, y), [0x1c, 0x7e, 0xd6, 255], `blue at row ${y}`);
      assert.deepEqual(png.pixel(10, y), [0, 0, 0, 255], `paper at row ${y}`);
    }
  });

  test("a 4× PNG beyond the picture limit is refused with its message; nothing is downloaded or reported", async () => {
    const scene = JSON.stringify({
      version: "7.4.0",
      objects: [
        { type: "Rect", originX: "left", originY: "top", left: 0, top: 0, width: 100, height: 100, fill: "#ff0000" },
        { type: "Rect", originX: "left", originY: "top", left: 6000, top: 6000, width: 100, height: 100, fill: "#0000ff" },
      ],
    });
    await h.page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), scene);
    await nextFrame(h.page);
    // What an earlier export reported has gone, so what shows is this one's.
    await until(async () => (await toastTexts(h.page)).length === 0, "earlier toasts to go");
    let downloads = 0;
    h.page.on("download", () => void downloads++);
    await openDialog(h.page);
    await choose(h.page, "Export format", "png");
    await usePaper(h.page, false);
    await choose(h.page, "Image resolution", "4");
    await primary(h.page).click();
    await dialog(h.page).locator('.paper-error[role="alert"]').filter({ hasText: TOO_LARGE }).waitFor();
    assert.equal(await primary(h.page).textContent(), "Export PNG");
    // The clipboard copy of it fails as such too, and says so.
    await h.page.keyboard.press("Escape");
    await h.page.keyboard.press("Control+Shift+C");
    await untilToast(h.page, "Clipboard blocked");
    assert.equal(downloads, 0);
    assert.ok(!(await toastTexts(h.page)).some((t) => t.startsWith("Exported")));
  });
});

describe("a large picture in the exports", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1000, height: 700, deviceScaleFactor: 1 });
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  // How far apart neighbouring pixels of a row are, on average: near 255
  // where columns of one pixel alternate black and white, near 0 where they
  // were blurred into grey.
  function contrast(png: Png, y: number, from: number, to: number): number {
    let sum = 0;
    for (let x = from; x < to; x++) sum += Math.abs(png.pixel(x, y)[0] - png.pixel(x + 1, y)[0]);
    return sum / (to - from);
  }

  test("a 3000 × 2000 photograph shown small keeps its finest detail in a 2× PNG and a PDF", async () => {
    // Columns of one pixel, black and white in turn, the picture placed at
    // half its size: a 2× export draws it pixel for pixel, while the
    // screen, zoomed far out, draws it from a small copy.
    await h.page.evaluate(async () => {
      const canvas = new OffscreenCanvas(3000, 2000);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, 3000, 2000);
      ctx.fillStyle = "#000000";
      for (let x = 0; x < 3000; x += 2) ctx.fillRect(x, 0, 1, 2000);
      const blob = await canvas.convertToBlob({ type: "image/png" });
      const src = await new Promise<string>((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as string);
        reader.readAsDataURL(blob);
      });
      const picture = { type: "Image", qsKind: "image", qsId: "stripes", originX: "left", originY: "top", left: 0, top: 0, width: 3000, height: 2000, scaleX: 0.5, scaleY: 0.5, src };
      await window.__qs.engine!.loadSceneJSON(JSON.stringify({ version: "7.4.0", objects: [picture] }));
      window.__qs.engine!.setZoom(0.1);
    });
    // Once a frame has shown it, the screen's copy is made small.
    await until(async () => {
      const sides = await h.page.evaluate(() => window.__qs.engine!.shownPictureSides());
      return sides.length === 1 && sides[0]! < 1000;
    }, "the picture drawn from a small copy");

    const png = await exportOnce(h.page, async () => {
      await choose(h.page, "Export format", "png");
      await usePaper(h.page, false);
      await choose(h.page, "Image resolution", "2");
    });
    const pdf = await exportOnce(h.page, async () => {
      await choose(h.page, "Export format", "pdf");
      await usePaper(h.page, false);
    });
    const pdfFile = saved("stripes.pdf", pdf.bytes);
    execFileSync("pdfimages", ["-png", pdfFile, path.join(work, "stripes-pdf")]);
    const cases: [string, Png][] = [
      ["PNG 2×", readPng(png.bytes)],
      ["PDF", readPng(readFileSync(path.join(work, "stripes-pdf-000.png")))],
    ];
    for (const [what, picture] of cases) {
      // The drawing's bounds grow the picture by 24 on every side (48 pixels).
      assert.deepEqual([picture.width, picture.height], [3096, 2096], `${what}: its size`);
      for (const y of [48 + 10, 48 + 1000, 48 + 1990]) {
        const c = contrast(picture, y, 48 + 100, 48 + 400);
        assert.ok(c > 200, `${what}: the columns stay sharp at row ${y} (contrast ${c.toFixed(1)})`);
      }
    }
  });
});
