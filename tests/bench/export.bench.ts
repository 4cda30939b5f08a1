// Browser benchmark of the exports, driven through the export dialog in
// headless Chromium at 1440 × 900, from the click on the dialog's button to
// the download (best of three runs each):
// - the 10,000 elements of the drawing-area benchmark (120-unit cells,
//   12,000 × 12,000 scene units): SVG, DXF, and the PNG at 2×, which the
//   picture limit refuses; with 20 frames of 1200 × 675 added: the frames'
//   PDF and PPTX;
// - the same 10,000 elements on 19-unit cells (1,948 × 1,948 units with the
//   bounds' margin), whose pictures the limit allows: the PNG at 2× and at
//   4× (60.7 million pixels), with the renderer's peak private memory
//   during the 4× export.
// Beside each time, the longest task the page's thread ran from the click
// to the download (the browser's long tasks, over 50 ms), and the longest
// while the dialog opened.
//
//   npm run build && npm run bench:browser
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";

import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { putSceneEntry } from "../e2e/workspace_db";
import { ELEMENTS, benchScene } from "./bench_scene";
import { rendererMemory } from "./renderer_memory";

const WIDTH = 1440;
const HEIGHT = 900;
const RUNS = 3;

const ms = (v: number) => `${v.toFixed(0)} ms`;
const mb = (bytes: number) => `${(bytes / 1048576).toFixed(0)} MB`;

// The drawing-area scene with every element and its place scaled by `k`.
function scaledScene(k: number): unknown {
  const scene = JSON.parse(benchScene()) as { objects: Record<string, unknown>[] };
  for (const o of scene.objects) {
    o.left = (o.left as number) * k;
    o.top = (o.top as number) * k;
    o.scaleX = k;
    o.scaleY = k;
  }
  return scene;
}

function withFrames(scene: unknown): unknown {
  const s = scene as { objects: Record<string, unknown>[] };
  for (let i = 0; i < 20; i++) {
    s.objects.unshift({
      type: "Rect",
      qsKind: "frame",
      qsFrameName: `Slide ${20 - i}`,
      qsFrameIndex: 20 - i,
      originX: "left",
      originY: "top",
      left: ((19 - i) % 4) * 3000 + 300,
      top: Math.floor((19 - i) / 4) * 2400 + 300,
      width: 1200,
      height: 675,
      fill: "transparent",
      stroke: "rgba(139,92,246,0.55)",
      strokeWidth: 1,
      strokeDashArray: [6, 4],
      strokeUniform: true,
    });
  }
  return s;
}

// The page's long tasks since the last call, in ms.
async function longTasks(page: Page): Promise<number[]> {
  // Two frames for the last task to be reported.
  return page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise<void>((r) => requestAnimationFrame(() => r()));
    const w = window as unknown as { __long?: number[] };
    const out = w.__long ?? [];
    w.__long = [];
    return out;
  });
}

async function openOn(page: Page, origin: string, scene: unknown): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { __long: number[] };
    w.__long = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) w.__long.push(e.duration);
    }).observe({ type: "longtask" });
  });
  await page.goto(`${origin}/manifest.json`);
  const now = Date.now();
  await putSceneEntry(page, {
    value: [{ id: "export0001", name: "Bench", created: now, modified: now, scene, gridMode: "off", gridSize: 20, background: "quilora", scale: null, thumb: "" }],
  });
  await page.evaluate(() => localStorage.setItem("quilorasketch:activeScene", "export0001"));
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.__qs === "object");
  const loaded = await page.evaluate(async () => {
    await window.__qs.ready;
    return { error: window.__qs.lastError, count: window.__qs.engine?.count() ?? 0 };
  });
  if (loaded.error || loaded.count < ELEMENTS) throw new Error(`the scene did not load: ${JSON.stringify(loaded)}`);
}

const dialog = (page: Page) => page.locator('[role="dialog"][aria-label="Export & print"]');

let dialogLongest = 0;

async function setUp(page: Page, format: string, multiplier?: string): Promise<void> {
  await longTasks(page);
  await page.locator(".export-trigger").click();
  await dialog(page).waitFor();
  dialogLongest = Math.max(dialogLongest, 0, ...(await longTasks(page)));
  await dialog(page).locator('select[aria-label="Export format"]').selectOption(format);
  if (multiplier) {
    const paper = dialog(page).locator(".paper-check input");
    if (await paper.isChecked()) await paper.click();
    await dialog(page).locator('select[aria-label="Image resolution"]').selectOption(multiplier);
  }
}

// From the click to the download; the peak renderer memory and the
// longest task while it ran.
async function timed(page: Page, click: () => Promise<void>): Promise<{ ms: number; peak: number; bytes: number; longest: number }> {
  await longTasks(page);
  let peak = rendererMemory();
  const sampler = setInterval(() => (peak = Math.max(peak, rendererMemory())), 50);
  try {
    const coming = page.waitForEvent("download", { timeout: 120_000 });
    const start = Date.now();
    await click();
    const d = await coming;
    const elapsed = Date.now() - start;
    const bytes = readFileSync(await d.path()).length;
    await dialog(page).waitFor({ state: "detached" });
    const longest = Math.max(0, ...(await longTasks(page)));
    return { ms: elapsed, peak: Math.max(peak, rendererMemory()), bytes, longest };
  } finally {
    clearInterval(sampler);
  }
}

async function best(page: Page, set: () => Promise<void>, click: () => Promise<void>): Promise<{ ms: number; peak: number; bytes: number; longest: number }> {
  let out = { ms: Infinity, peak: 0, bytes: 0, longest: 0 };
  for (let i = 0; i < RUNS; i++) {
    await set();
    const r = await timed(page, click);
    out = { ms: Math.min(out.ms, r.ms), peak: Math.max(out.peak, r.peak), bytes: r.bytes, longest: Math.max(out.longest, r.longest) };
    await page.waitForTimeout(500);
  }
  return out;
}

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    const button = () => dialog(page).locator(".paper-actions .btn-primary").first().click();
    const frameButton = (label: string) => () => dialog(page).locator(".paper-frames button", { hasText: new RegExp(`^${label}$`) }).click();
    const rows: string[] = [];

    await openOn(page, server.origin, withFrames(JSON.parse(benchScene())));
    const svg = await best(page, () => setUp(page, "svg"), button);
    rows.push(`| SVG of the whole drawing | ${ms(svg.ms)} | ${mb(svg.bytes)} | ${ms(svg.longest)} |`);
    const dxf = await best(page, () => setUp(page, "dxf"), button);
    rows.push(`| DXF | ${ms(dxf.ms)} | ${mb(dxf.bytes)} | ${ms(dxf.longest)} |`);
    // Refused: 24,096 pixels a side.
    await setUp(page, "png", "2");
    const start = Date.now();
    await button();
    await dialog(page).locator(".paper-error").waitFor();
    const refusedLongest = Math.max(0, ...(await longTasks(page)));
    rows.push(`| PNG at 2× of the whole drawing (24,096 × 24,096 px): refused with its message | ${ms(Date.now() - start)} | | ${ms(refusedLongest)} |`);
    await page.keyboard.press("Escape");
    const framesPdf = await best(page, () => setUp(page, "pdf"), frameButton("PDF"));
    rows.push(`| 20 frames as a PDF (2×, 2,402 × 1,352 px each) | ${ms(framesPdf.ms)} | ${mb(framesPdf.bytes)} | ${ms(framesPdf.longest)} |`);
    const framesPptx = await best(page, () => setUp(page, "pdf"), frameButton("PPTX"));
    rows.push(`| 20 frames as a PPTX | ${ms(framesPptx.ms)} | ${mb(framesPptx.bytes)} | ${ms(framesPptx.longest)} |`);

    await openOn(page, server.origin, scaledScene(19 / 120));
    const png2 = await best(page, () => setUp(page, "png", "2"), button);
    rows.push(`| PNG at 2× of the compact drawing (3,896 × 3,896 px) | ${ms(png2.ms)} | ${mb(png2.bytes)} | ${ms(png2.longest)} |`);
    const png4 = await best(page, () => setUp(page, "png", "4"), button);
    rows.push(`| PNG at 4× of the compact drawing (7,792 × 7,792 px) | ${ms(png4.ms)} | ${mb(png4.bytes)} | ${ms(png4.longest)} |`);

    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    console.log(`${ELEMENTS} elements, ${WIDTH} × ${HEIGHT}, best of ${RUNS}, from the click to the download; load average ${loadavg().map((v) => v.toFixed(1)).join(", ")}`);
    console.log("| export | time | file | longest task |");
    console.log("|---|---|---|---|");
    for (const r of rows) console.log(r);
    console.log(`peak renderer private memory during the PNG at 4×: ${mb(png4.peak)}`);
    console.log(`longest task while the export dialog opened: ${ms(dialogLongest)}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
