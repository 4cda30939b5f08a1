// Browser benchmark of where the page's memory goes with a large drawing:
// the hand-drawn grid of bench_scene.ts (10,000 shapes, or QS_BENCH_ELEMENTS)
// brought in each of the three ways a drawing comes in (a `?scene=` file,
// the stored scene, a sketch file opened), in a fresh headless Chromium at
// 1440 × 900 each, measured once the load has been drawn and written back,
// and again after 200 edits (rectangles drawn with the mouse) and 200 undo
// and redo steps:
// - the renderer process's private memory, as it is and once the page's
//   workers (the scene writer's among them) have collected their garbage,
//   the page's JavaScript heap after a collection, the engine's
//   WebAssembly memory;
// - the renderer's memory by the browser's own allocators (its memory
//   dump): JavaScript heaps, 2-D canvases, the compositor's tiles, the
//   rest of its native memory, array buffers;
// - the scene layer's tiles and the engine's report of its WebAssembly
//   memory by kind (elements and their caches, record texts, history,
//   grid index, display lists, the allocator's free memory and peak).
//
//   npm run build && npm run bench:browser memory
//   QS_BENCH_ELEMENTS=100000 QS_BENCH_PATHS=file npm run bench:browser memory
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";

import type { CDPSession, Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { putSceneEntry } from "../e2e/workspace_db";
import { sketchyBenchScene } from "./bench_scene";
import { rendererProcess } from "./renderer_memory";

const WIDTH = 1440;
const HEIGHT = 900;
const COUNT = Number(process.env.QS_BENCH_ELEMENTS ?? 10_000);
const EDITS = 200;
const HISTORY_STEPS = 200;
// Waits are bounded only to fail a run that hangs.
const HANG_MS = 1_200_000;

type LoadPath = "file" | "stored" | "sketch";
const ALL_PATHS: [LoadPath, string][] = [
  ["file", "`?scene=` file"],
  ["stored", "stored scene"],
  ["sketch", "sketch file opened"],
];
// QS_BENCH_PATHS=file,stored picks some of them.
const PATHS = ALL_PATHS.filter(([kind]) => !process.env.QS_BENCH_PATHS || process.env.QS_BENCH_PATHS.split(",").includes(kind));

interface Figures {
  renderer: number;
  // The same once the page's workers have collected their garbage too.
  rendererCollected: number;
  jsHeap: number;
  wasm: number;
  // The renderer's allocators, by the browser's memory dump.
  allocators: Record<string, number>;
  layer: { tiles: number; tileBytes: number; previous: number; previousBytes: number; spare: number; spareBytes: number };
  report: Record<string, number>;
}

const mb = (bytes: number | undefined) => (bytes === undefined ? "" : `${(bytes / 1048576).toFixed(1)} MB`);

// The browser's memory dump of one process: the size of each of its
// allocators (the first part of the dump's names), each counted once where
// one allocator's memory is another's (`effective_size`).
async function allocatorDump(cdp: CDPSession, pid: number): Promise<Record<string, number>> {
  type Dump = { ph: string; pid: number; args?: { dumps?: { allocators?: Record<string, { attrs?: Record<string, { value: string }> }> } } };
  const events: Dump[] = [];
  const collected = (e: { value: unknown[] }) => events.push(...(e.value as Dump[]));
  cdp.on("Tracing.dataCollected", collected);
  const complete = new Promise<void>((resolve) => cdp.once("Tracing.tracingComplete", () => resolve()));
  await cdp.send("Tracing.start", {
    traceConfig: { includedCategories: ["disabled-by-default-memory-infra"], excludedCategories: ["*"], memoryDumpConfig: { triggers: [] } as never },
    transferMode: "ReportEvents",
  });
  await cdp.send("Tracing.requestMemoryDump", { levelOfDetail: "detailed" });
  await cdp.send("Tracing.end");
  await complete;
  cdp.off("Tracing.dataCollected", collected);
  const sizes: Record<string, number> = {};
  for (const event of events) {
    if (event.ph !== "v" || event.pid !== pid) continue;
    for (const [name, dump] of Object.entries(event.args?.dumps?.allocators ?? {})) {
      if (name.includes("/")) continue;
      const size = dump.attrs?.effective_size?.value ?? dump.attrs?.size?.value;
      if (size !== undefined) sizes[name] = parseInt(size, 16);
    }
  }
  return sizes;
}

async function measure(page: Page, cdp: CDPSession): Promise<Figures> {
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = (await cdp.send("Runtime.getHeapUsage")) as { usedSize: number };
  const inPage = await page.evaluate(() => {
    const engine = window.__qs.engine!;
    const module = window.__qs.module as unknown as { HEAPU8: Uint8Array };
    return { wasm: module.HEAPU8.buffer.byteLength, layer: engine.layerMemory(), report: JSON.parse(engine.wasm!.memoryReport()) as Record<string, number> };
  });
  const renderer = rendererProcess();
  const allocators = renderer ? await allocatorDump(cdp, renderer.pid) : {};
  for (const worker of page.workers()) await worker.evaluate(() => (globalThis as { gc?: () => void }).gc?.()).catch(() => {});
  const collected = rendererProcess();
  return { renderer: renderer?.privateBytes ?? 0, rendererCollected: collected?.privateBytes ?? 0, jsHeap: heap.usedSize, allocators, ...inPage };
}

// Until the page holds the `count` elements of the drawing, drawn and
// written back, and the thumbnail drawer (a worker that stops when idle)
// has stopped.
async function settle(page: Page, count: number): Promise<void> {
  await page.waitForFunction(
    (count) => {
      const engine = window.__qs.engine;
      const app = window.__qs.app;
      if (!engine || !app || engine.count() !== count || app.saveState() !== "saved") return false;
      const stats = engine.frameStats();
      return stats.sceneComplete && !stats.framePending;
    },
    count,
    { timeout: HANG_MS, polling: 100 },
  );
  // Each drawer running now is waited for until it closes.
  for (const drawer of page.workers().filter((w) => /\/raster-worker-[^/]*\.js$/.test(w.url()))) {
    const closed = drawer.waitForEvent("close", { timeout: HANG_MS });
    // One that closed before the wait began is no longer listed.
    if (page.workers().includes(drawer)) await closed;
    else closed.catch(() => {});
  }
}

async function editsAndHistory(page: Page): Promise<void> {
  await page.evaluate(() => window.__qs.engine!.setTool("rect"));
  const [left, top] = await page.evaluate(() => {
    const box = document.querySelector(".workspace-host")!.getBoundingClientRect();
    return [box.left, box.top] as [number, number];
  });
  for (let i = 0; i < EDITS; i++) {
    const x = left + 200 + (i % 40) * 25;
    const y = top + 100 + Math.floor(i / 40) * 30;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 20, y + 20, { steps: 4 });
    await page.mouse.up();
  }
  await page.evaluate(async (steps) => {
    const engine = window.__qs.engine!;
    for (let i = 0; i < steps / 2; i++) await engine.undo();
    for (let i = 0; i < steps / 2; i++) await engine.redo();
  }, HISTORY_STEPS);
}

interface Run {
  loadMs: number;
  loaded: Figures;
  edited: Figures;
}

async function run(kind: LoadPath, origin: string, text: string): Promise<Run> {
  // The workers' garbage is collected for one figure (gc() in each).
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, args: ["--js-flags=--expose-gc"] });
  try {
    const { page } = browser;
    const cdp = await page.context().newCDPSession(page);
    let start = 0;
    if (kind === "file") {
      start = Date.now();
      await page.goto(`${origin}/?scene=/bench/scene.json`);
    } else if (kind === "stored") {
      await page.goto(`${origin}/manifest.json`);
      const now = Date.now();
      await page.evaluate((t) => ((window as unknown as { __scene: unknown }).__scene = JSON.parse(t)), text);
      await page.evaluate((at) => {
        const w = window as unknown as { __scene: unknown; __list: unknown };
        w.__list = [{ id: "memory0001", name: "Large scene", created: at, modified: at, scene: w.__scene, gridMode: "dot", gridSize: 20, background: "quilora", scale: null, thumb: "" }];
      }, now);
      await putSceneEntry(page, { global: "__list" });
      await page.evaluate(() => localStorage.setItem("quilorasketch:activeScene", "memory0001"));
      start = Date.now();
      await page.goto(`${origin}/`);
    } else {
      await page.goto(`${origin}/`);
      await page.waitForFunction(() => window.__qs.app !== null && window.__qs.app.saveState() === "saved", undefined, { timeout: HANG_MS });
      const choosing = page.waitForEvent("filechooser");
      await page.evaluate(() => window.__qs.app!.openSketchFile());
      const chooser = await choosing;
      const now = Date.now();
      const file = `{"id":"memory0001","name":"Large scene","created":${now},"modified":${now},"scene":${text},"gridMode":"dot","gridSize":20,"background":"quilora","scale":null}`;
      start = Date.now();
      await chooser.setFiles({ name: "Large.quilorasketch", mimeType: "application/json", buffer: Buffer.from(file) });
    }
    await page.waitForFunction((count) => window.__qs?.engine?.count() === count, COUNT, { timeout: HANG_MS, polling: 50 });
    const loadMs = Date.now() - start;
    console.error(`${kind}: loaded in ${(loadMs / 1000).toFixed(1)} s`);
    await settle(page, COUNT);
    const loaded = await measure(page, cdp);
    await editsAndHistory(page);
    console.error(`${kind}: edited, ${await page.evaluate(() => window.__qs.engine!.count())} elements`);
    await settle(page, await page.evaluate(() => window.__qs.engine!.count()));
    const edited = await measure(page, cdp);
    if (browser.problems.length) console.warn(`page problems (${kind}): ${browser.problems.join("; ")}`);
    return { loadMs, loaded, edited };
  } finally {
    await browser.close();
  }
}

async function main(): Promise<void> {
  const folder = mkdtempSync(path.join(tmpdir(), "qs-memory-bench-"));
  const text = sketchyBenchScene(COUNT);
  writeFileSync(path.join(folder, "scene.json"), text);
  const server = await serveStatic({ "/": DIST, "/bench/": folder });
  const loadBefore = loadavg();
  const runs = new Map<LoadPath, Run>();
  try {
    for (const [kind] of PATHS) runs.set(kind, await run(kind, server.origin, text));
  } finally {
    await server.close();
    rmSync(folder, { recursive: true, force: true });
  }
  const loadAfter = loadavg();
  const each = (f: (r: Run) => string) => PATHS.map(([kind]) => f(runs.get(kind)!)).join(" | ");
  console.log(
    `${COUNT} hand-drawn shapes (${(text.length / 1e6).toFixed(2)} MB of SceneJSON), ${WIDTH} × ${HEIGHT}; ` +
      `load average ${loadBefore[0]!.toFixed(1)} at the start, ${loadAfter[0]!.toFixed(1)} at the end`,
  );
  console.log(`\n| | ${PATHS.map(([, name]) => name).join(" | ")} |`);
  console.log(`|---|${PATHS.map(() => "---|").join("")}`);
  console.log(`| load, to every element held | ${each((r) => `${(r.loadMs / 1000).toFixed(1)} s`)} |`);
  const rows: [string, (f: Figures) => number | undefined][] = [
    ["renderer private", (f) => f.renderer],
    ["renderer private, once the workers have collected their garbage", (f) => f.rendererCollected],
    ["JavaScript heap after a collection", (f) => f.jsHeap],
    ["WebAssembly memory", (f) => f.wasm],
    ["renderer: JavaScript heaps (v8)", (f) => f.allocators.v8],
    ["renderer: 2-D canvases (canvas)", (f) => f.allocators.canvas],
    ["renderer: compositor tiles (cc)", (f) => f.allocators.cc],
    ["renderer: other native memory (malloc)", (f) => f.allocators.malloc],
    ["renderer: array buffers (partition_alloc)", (f) => f.allocators.partition_alloc],
    ["scene layer: tiles, those of the zoom before and spares", (f) => f.layer.tileBytes + f.layer.previousBytes + f.layer.spareBytes],
    ["engine: elements and their caches", (f) => f.report.elementBytes],
    ["engine: record texts of the scene", (f) => f.report.sceneRecordBytes],
    ["engine: record texts only the history holds", (f) => f.report.historyRecordBytes],
    ["engine: history lists", (f) => f.report.historyListBytes],
    ["engine: record texts only the scenes kept for their records hold", (f) => f.report.keptRecordBytes],
    ["engine: grid index", (f) => f.report.gridIndexBytes],
    ["engine: display lists kept, text buffers to the page", (f) => (f.report.displayListBytes ?? 0) + (f.report.exchangeBytes ?? 0)],
    ["engine: in use, all", (f) => f.report.allocatedBytes],
    ["engine: free in the allocator", (f) => f.report.allocatorFreeBytes],
    ["engine: the allocator's peak", (f) => f.report.allocatorPeakBytes],
  ];
  for (const [stage, pick] of [
    ["after the load", (r: Run) => r.loaded],
    [`after ${EDITS} edits and ${HISTORY_STEPS} undo and redo steps`, (r: Run) => r.edited],
  ] as const) {
    console.log(`| **${stage}** | ${PATHS.map(() => "").join(" | ")} |`);
    for (const [name, f] of rows) console.log(`| ${name} | ${each((r) => mb(f(pick(r))))} |`);
    console.log(`| scene layer: tiles (of the zoom before, spares) | ${each((r) => `${pick(r).layer.tiles} (${pick(r).layer.previous}, ${pick(r).layer.spare})`)} |`);
    console.log(`| engine: records, snapshots, scenes kept | ${each((r) => `${pick(r).report.records}, ${pick(r).report.snapshots}, ${pick(r).report.keptScenes ?? 0}`)} |`);
  }
}

await main();
