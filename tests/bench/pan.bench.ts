// Browser benchmark of the drawing area: a generated scene of 10,000
// elements in headless Chromium at 1440 × 900. Measures the first frame
// after fitAll() and a pan of 120 steps of 8 px made with real
// middle-button mouse moves, at zoom 1 and at the fit-all zoom.
//
//   npm run build && npm run bench:browser
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { ELEMENTS, benchScene } from "./bench_scene";

const WIDTH = 1440;
const HEIGHT = 900;
const PAN_STEPS = 120;
const PAN_STEP = 8;
function percentile(values: readonly number[], p: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[rank]!;
}

async function frames(page: Page, count: number): Promise<void> {
  await page.evaluate(
    (n) =>
      new Promise<void>((resolve) => {
        let left = n;
        const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }),
    count,
  );
}

interface PanResult {
  work: number[];
  intervals: number[];
  // Time in the engine's pointerMove, which pans and repaints the grid.
  moves: number[];
  frames: number;
  layerRenders: number;
}

// Times every pointerMove the page hands the engine from now on.
async function timeMoves(page: Page): Promise<void> {
  await page.evaluate(() => {
    const wasm = window.__qs.engine!.wasm! as unknown as Record<string, (...args: unknown[]) => unknown>;
    const times: number[] = [];
    (window as unknown as { __moves: number[] }).__moves = times;
    const original = wasm.pointerMove!.bind(wasm);
    wasm.pointerMove = (...args: unknown[]) => {
      const start = performance.now();
      try {
        return original(...args);
      } finally {
        times.push(performance.now() - start);
      }
    };
  });
}

// A middle-button drag of PAN_STEPS real mouse moves, each sent once the
// browser has taken the one before.
async function pan(page: Page): Promise<PanResult> {
  const y = HEIGHT / 2;
  const x0 = WIDTH - 140;
  await page.mouse.move(x0, y);
  await frames(page, 3);
  await page.evaluate(() => {
    window.__qs.engine!.resetFrameStats();
    (window as unknown as { __moves: number[] }).__moves.length = 0;
  });
  await page.mouse.down({ button: "middle" });
  for (let i = 1; i <= PAN_STEPS; i++) {
    await page.mouse.move(x0 - i * PAN_STEP, y);
  }
  await page.mouse.up({ button: "middle" });
  await frames(page, 2);
  const stats = await page.evaluate(() => window.__qs.engine!.frameStats());
  const moves = await page.evaluate(() => [...(window as unknown as { __moves: number[] }).__moves]);
  return { work: stats.work, intervals: stats.intervals, moves, frames: stats.frames, layerRenders: stats.layerRenders };
}

async function main(): Promise<void> {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-bench-"));
  const text = benchScene();
  writeFileSync(path.join(dir, "scene.json"), text);
  const server = await serveStatic({ "/": DIST, "/bench/": dir });
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/?scene=/bench/scene.json`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    const loaded = await page.evaluate(async () => {
      await window.__qs.ready;
      return { error: window.__qs.lastError, count: window.__qs.engine?.count() ?? 0 };
    });
    if (loaded.error || loaded.count !== ELEMENTS) throw new Error(`the scene did not load: ${JSON.stringify(loaded)} ${browser.problems.join("; ")}`);
    await frames(page, 3);
    await timeMoves(page);

    const atOne = await pan(page);

    // The first frame at fit-all: from the call to the end of the first
    // frame that shows the whole scene drawn at that zoom (a redraw larger
    // than a frame's budget takes a few frames, the zoom before shown
    // scaled meanwhile), and the longest frame's work on the way. The first
    // time, then again from zoom 1 a few times.
    const fitFrame = () =>
      page.evaluate(async () => {
        const engine = window.__qs.engine!;
        engine.resetFrameStats();
        const start = performance.now();
        engine.fitAll();
        for (let i = 0; i < 1000; i++) {
          await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
          if (engine.frameStats().sceneComplete && engine.frameStats().frames > 0) break;
        }
        const stats = engine.frameStats();
        return { ms: stats.lastFrameEnd - start, longest: Math.max(0, ...stats.work), frames: stats.frames };
      });
    const first = await fitFrame();
    const firstFrame = first.ms;
    const again: number[] = [];
    const longest: number[] = [first.longest];
    const framesTaken: number[] = [first.frames];
    for (let i = 0; i < 5; i++) {
      await page.evaluate(() => window.__qs.engine!.resetZoom());
      await frames(page, 3);
      const r = await fitFrame();
      again.push(r.ms);
      longest.push(r.longest);
      framesTaken.push(r.frames);
    }
    const zoom = await page.evaluate(() => window.__qs.engine!.getZoom());
    await frames(page, 3);
    const atFit = await pan(page);
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);

    const ms = (v: number) => `${v.toFixed(2)} ms`;
    const rows: [string, (r: PanResult) => string][] = [
      ["frame work, median", (r) => ms(percentile(r.work, 50))],
      ["frame work, p95", (r) => ms(percentile(r.work, 95))],
      ["frame work, longest", (r) => ms(Math.max(0, ...r.work))],
      ["frame interval, median", (r) => ms(percentile(r.intervals, 50))],
      ["frame interval, p95", (r) => ms(percentile(r.intervals, 95))],
      ["frame interval, longest", (r) => ms(Math.max(0, ...r.intervals))],
      ["pointer move (pan + grid), median", (r) => ms(percentile(r.moves, 50))],
      ["pointer move (pan + grid), p95", (r) => ms(percentile(r.moves, 95))],
      ["frames drawn", (r) => String(r.frames)],
      ["scene layer drawn anew", (r) => String(r.layerRenders)],
    ];
    const head = ["", "zoom 1", `fit all (zoom ${zoom.toFixed(4)})`];
    const body = rows.map(([name, f]) => [name, f(atOne), f(atFit)]);
    const widths = head.map((_, i) => Math.max(...[head, ...body].map((r) => r[i]!.length)));
    const line = (cells: string[]) => `| ${cells.map((c, i) => c.padEnd(widths[i]!)).join(" | ")} |`;
    console.log(`${ELEMENTS} elements (${(text.length / 1e6).toFixed(2)} MB of SceneJSON), ${WIDTH} × ${HEIGHT}, ` + `pan of ${PAN_STEPS} × ${PAN_STEP} px with the middle button`);
    console.log(line(head));
    console.log(line(widths.map((w) => "-".repeat(w))));
    for (const r of body) console.log(line(r));
    console.log(`first frame at fit-all with the whole scene drawn: ${ms(firstFrame)} (the first time), ${ms(percentile(again, 50))} (median of ${again.length} more); frames on the way ${framesTaken.join(", ")}, longest frame's work ${ms(Math.max(...longest))}`);
    console.log(`load average ${loadavg().map((v) => v.toFixed(1)).join(", ")}`);
  } finally {
    await browser.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
