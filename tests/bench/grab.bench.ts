// Browser benchmark of moving a shape past its neighbours: in the generated
// scene of 10,000 elements in headless Chromium at 1440 × 900, a rectangle
// grabbed by its outline with the rectangle tool, and dragged with the
// select tool, moved in 90 real mouse moves of (4, 2) px through the grid
// of its neighbours, lining up with them on the way, so that the alignment
// guides come and go across the view. Measures the frames, the engine's
// pointer moves and how many tiles of the scene layer are drawn anew.
//
//   npm run build && npm run bench:browser grab
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { ELEMENTS, benchScene } from "./bench_scene";

const WIDTH = 1440;
const HEIGHT = 900;
const STEPS = 90;
const ROUNDS = 3;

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

interface MoveResult {
  work: number[];
  intervals: number[];
  moves: number[];
  frames: number;
  layerRenders: number;
  // How far the rectangle went.
  moved: number[];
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

// The rectangle of the cell in row 3, column 4 (at 480, 360, 77 x 57),
// taken on its top outline a quarter along (clear of its anchors), moved
// with the tool, and put back by undo.
async function moveOnce(page: Page, top: number, tool: string): Promise<MoveResult> {
  await page.evaluate((tool) => window.__qs.engine!.setTool(tool), tool);
  const x0 = 480 + 19;
  const y0 = top + 360 + 1.5;
  await page.mouse.move(x0, y0);
  await frames(page, 3);
  await page.evaluate(() => {
    window.__qs.engine!.resetFrameStats();
    (window as unknown as { __moves: number[] }).__moves.length = 0;
  });
  await page.mouse.down();
  for (let i = 1; i <= STEPS; i++) await page.mouse.move(x0 + 4 * i, y0 + 2 * i);
  await page.mouse.up();
  await frames(page, 2);
  const made = await page.evaluate(() => window.__qs.engine!.count());
  if (made !== ELEMENTS) throw new Error(`the press drew instead of moving the rectangle (${made} elements)`);
  const moved = await page.evaluate(() => {
    const r = window.__qs.engine!.toSceneJSON().objects[304] as { left: number; top: number };
    return [r.left - 480, r.top - 360];
  });
  const stats = await page.evaluate(() => window.__qs.engine!.frameStats());
  const moves = await page.evaluate(() => [...(window as unknown as { __moves: number[] }).__moves]);
  if (moved[0] !== 0 || moved[1] !== 0) await page.evaluate(() => window.__qs.engine!.undo());
  await frames(page, 2);
  return { work: stats.work, intervals: stats.intervals, moves, frames: stats.frames, layerRenders: stats.layerRenders, moved };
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
    const top = await page.evaluate(() => document.querySelector(".workspace-host")!.getBoundingClientRect().top);
    await frames(page, 3);
    await timeMoves(page);
    const results: MoveResult[] = [];
    for (const tool of ["rect", "select"]) {
      const all: MoveResult = { work: [], intervals: [], moves: [], frames: 0, layerRenders: 0, moved: [] };
      for (let round = 0; round < ROUNDS; round++) {
        const r = await moveOnce(page, top, tool);
        all.work.push(...r.work);
        all.intervals.push(...r.intervals);
        all.moves.push(...r.moves);
        all.frames += r.frames;
        all.layerRenders += r.layerRenders;
        all.moved = r.moved;
      }
      results.push(all);
    }
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    const ms = (v: number) => `${v.toFixed(2)} ms`;
    console.log(`${ELEMENTS} elements, ${WIDTH} × ${HEIGHT}, a rectangle moved ${STEPS} × (4, 2) px, ${ROUNDS} times`);
    console.log("| | grabbed with the rectangle tool | dragged with the select tool |");
    console.log("|---|---|---|");
    const row = (name: string, f: (r: MoveResult) => string) => console.log(`| ${name} | ${results.map(f).join(" | ")} |`);
    row("frame work, median / p95 / longest", (r) => `${ms(percentile(r.work, 50))} / ${ms(percentile(r.work, 95))} / ${ms(Math.max(0, ...r.work))}`);
    row("frame interval, median / p95", (r) => `${ms(percentile(r.intervals, 50))} / ${ms(percentile(r.intervals, 95))}`);
    row("pointer move (move step, snap, guides), median / p95", (r) => `${ms(percentile(r.moves, 50))} / ${ms(percentile(r.moves, 95))}`);
    row("frames drawn / tiles drawn anew", (r) => `${r.frames} / ${r.layerRenders}`);
    row(`where the rectangle went (the pointer moved ${4 * STEPS}, ${2 * STEPS})`, (r) => r.moved.join(", "));
  } finally {
    await browser.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
