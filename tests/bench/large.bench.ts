// Browser benchmark of a large stored scene: the 10,000 elements of the
// drawing-area benchmark stored as the one scene of the workspace database
// in headless Chromium at 1440 × 900.
// - ten autosaves after an edit (a rectangle drawn with the mouse) and ten
//   after a zoom (one wheel step): what each flush cost the page's thread,
//   how many writes reached the writer, and the longest task the page ran
//   from the input to the end of the autosave (a probe of back-to-back
//   tasks measures the gaps between them; the browser's long-task entries
//   count the tasks over 50 ms);
// - the renderer's private memory and the WebAssembly memory after the
//   load and after 200 edits and 200 undo and redo steps, with the
//   engine's report of where its memory goes, and again once the
//   thumbnail drawer (a worker that stops when idle) has stopped.
//
//   npm run build && npm run bench:browser
import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { putSceneEntry } from "../e2e/workspace_db";
import { ELEMENTS, benchScene } from "./bench_scene";
import { rendererMemory } from "./renderer_memory";

const WIDTH = 1440;
const HEIGHT = 900;
const SAVES = 10;
const EDITS = 200;
const HISTORY_STEPS = 200;
// Longer than the autosave's 800 ms and its work.
const QUIET_MS = 2500;

declare global {
  interface Window {
    __large: {
      saved: number;
      posted: number;
      longTasks: number[];
      // The long animation frames: what ran in them (verbose output).
      frames: string[];
      // The longest gap between two probe ticks since the last reset.
      gap: number;
      probing: boolean;
    };
  }
}

function percentile(values: readonly number[], p: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[rank]!;
}

const ms = (v: number) => `${v.toFixed(1)} ms`;
const mb = (bytes: number) => `${(bytes / 1048576).toFixed(1)} MB`;

interface Memory {
  renderer: number;
  wasm: number;
  jsHeap: number;
  // The engine's own report of where its memory goes, by kind.
  report: Record<string, number>;
}

async function memory(page: Page): Promise<Memory> {
  const inPage = await page.evaluate(async () => {
    const gc = (window as unknown as { gc?: () => void }).gc;
    for (let i = 0; i < 3; i++) {
      gc?.();
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const module = window.__qs.module as unknown as { HEAP8: Int8Array };
    const heap = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
    const report = JSON.parse(window.__qs.engine!.wasm!.memoryReport()) as Record<string, number>;
    return { wasm: module.HEAP8.buffer.byteLength, jsHeap: heap?.usedJSHeapSize ?? 0, report };
  });
  return { renderer: rendererMemory(), ...inPage };
}

// Counts the writes handed to the writer worker and completed by it, the
// long tasks, and runs the probe.
async function installMarks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const marks: Window["__large"] = (window.__large = { saved: 0, posted: 0, longTasks: [], frames: [], gap: 0, probing: false });
    const post = Worker.prototype.postMessage;
    const watched = new WeakSet<Worker>();
    Worker.prototype.postMessage = function (this: Worker, message: unknown, ...rest: unknown[]) {
      if (!watched.has(this)) {
        watched.add(this);
        this.addEventListener("message", (event) => {
          if ((event.data as { type?: string }).type === "saved") marks.saved++;
        });
      }
      (post as (this: Worker, ...args: unknown[]) => void).call(this, message, ...rest);
      if ((message as { type?: string }).type === "save") marks.posted++;
    } as Worker["postMessage"];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) marks.longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries() as (PerformanceEntry & { blockingDuration: number; renderStart: number; scripts: (PerformanceEntry & { invoker: string; sourceFunctionName: string; sourceURL: string; sourceCharPosition: number })[] })[]) {
        if (!marks.probing || entry.duration < 50) continue;
        const scripts = entry.scripts.map((e) => `${e.invoker} ${e.sourceFunctionName}@${e.sourceCharPosition} ${e.duration.toFixed(0)} ms`).join("; ");
        const render = entry.renderStart > 0 ? (entry.startTime + entry.duration - entry.renderStart).toFixed(0) : "0";
        marks.frames.push(`${entry.duration.toFixed(0)} ms frame (blocking ${entry.blockingDuration.toFixed(0)}, render ${render}): ${scripts}`);
      }
    }).observe({ type: "long-animation-frame" });
    // Back-to-back tasks: the gap between two ticks is at least the task
    // that ran between them.
    const channel = new MessageChannel();
    let last = 0;
    channel.port1.onmessage = () => {
      const now = performance.now();
      if (last > 0) marks.gap = Math.max(marks.gap, now - last);
      last = now;
      if (marks.probing) channel.port2.postMessage(0);
      else last = 0;
    };
    (window as unknown as { __probe: (on: boolean) => void }).__probe = (on: boolean) => {
      const was = marks.probing;
      marks.probing = on;
      if (on && !was) {
        last = 0;
        channel.port2.postMessage(0);
      }
    };
  });
}

interface Round {
  // Every flush the page ran in the round, in ms of its thread.
  flushes: number[];
  writes: number;
  gap: number;
  longTasks: number[];
}

// Starts counting once the input's own frames have been drawn: what the
// drawing area does for an edit or a zoom is not the autosave's.
async function resetRound(page: Page): Promise<void> {
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
    performance.clearMeasures("qs-flush");
    window.__large.gap = 0;
    window.__large.longTasks.length = 0;
    window.__large.posted = 0;
    window.__large.saved = 0;
    (window as unknown as { __probe: (on: boolean) => void }).__probe(true);
  });
}

async function endRound(page: Page): Promise<Round> {
  return page.evaluate(() => {
    (window as unknown as { __probe: (on: boolean) => void }).__probe(false);
    const flushes = performance.getEntriesByName("qs-flush").map((e) => e.duration);
    return { flushes, writes: window.__large.posted, gap: window.__large.gap, longTasks: [...window.__large.longTasks] };
  });
}

async function hostCorner(page: Page): Promise<[number, number]> {
  return page.evaluate(() => {
    const box = document.querySelector(".workspace-host")!.getBoundingClientRect();
    return [box.left, box.top] as [number, number];
  });
}

async function drawRectangle(page: Page, x: number, y: number): Promise<void> {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 20, y + 20, { steps: 4 });
  await page.mouse.up();
}

// Waits until the autosave of the last change has run and its write, if
// any, has completed.
async function settle(page: Page, wantWrite: boolean): Promise<void> {
  if (wantWrite) {
    await page.waitForFunction(() => window.__large.saved >= window.__large.posted && window.__large.posted > 0, undefined, { timeout: 600_000, polling: 50 });
  }
  await page.waitForTimeout(QUIET_MS);
  await page.waitForFunction(() => window.__large.saved >= window.__large.posted, undefined, { timeout: 600_000, polling: 50 });
}

async function autosavesAfterEdits(page: Page): Promise<Round> {
  await page.evaluate(() => window.__qs.engine!.setTool("rect"));
  const [left, top] = await hostCorner(page);
  const round: Round = { flushes: [], writes: 0, gap: 0, longTasks: [] };
  for (let i = 0; i < SAVES; i++) {
    await drawRectangle(page, left + 300 + i * 30, top + 120);
    await resetRound(page);
    await settle(page, true);
    merge(round, await endRound(page));
  }
  return round;
}

async function autosavesAfterZooms(page: Page): Promise<Round> {
  await page.evaluate(() => window.__qs.engine!.setTool("select"));
  const [left, top] = await hostCorner(page);
  await page.mouse.move(left + WIDTH / 2, top + 300);
  const round: Round = { flushes: [], writes: 0, gap: 0, longTasks: [] };
  for (let i = 0; i < SAVES; i++) {
    await page.mouse.wheel(0, i % 2 === 0 ? -100 : 100);
    await resetRound(page);
    await settle(page, false);
    merge(round, await endRound(page));
  }
  return round;
}

function merge(into: Round, from: Round): void {
  into.flushes.push(...from.flushes);
  into.writes += from.writes;
  into.gap = Math.max(into.gap, from.gap);
  into.longTasks.push(...from.longTasks);
}

async function editsAndHistory(page: Page): Promise<void> {
  await page.evaluate(() => window.__qs.engine!.setTool("rect"));
  const [left, top] = await hostCorner(page);
  for (let i = 0; i < EDITS; i++) {
    await drawRectangle(page, left + 200 + (i % 40) * 25, top + 100 + Math.floor(i / 40) * 30);
  }
  await page.evaluate(async (steps) => {
    const engine = window.__qs.engine!;
    for (let i = 0; i < steps / 2; i++) await engine.undo();
    for (let i = 0; i < steps / 2; i++) await engine.redo();
  }, HISTORY_STEPS);
  await page.waitForTimeout(QUIET_MS);
}

interface Parts {
  bytes: number;
  committed: number;
  decode: number;
  parse: number;
  clone: number;
  thumbnail: number;
  replay: number;
  encode: number;
}

// The steps of writing the scene back, each timed on its own (best of
// three).
async function autosaveParts(page: Page): Promise<Parts> {
  return page.evaluate(() => {
    const engine = window.__qs.engine!;
    const wasm = engine.wasm!;
    const best = (f: () => void) => {
      let least = Infinity;
      for (let i = 0; i < 3; i++) {
        const at = performance.now();
        f();
        least = Math.min(least, performance.now() - at);
      }
      return least;
    };
    let bytes: Uint8Array = new Uint8Array();
    const parts = { bytes: best(() => (bytes = wasm.serializeBytes().slice())), committed: best(() => wasm.committedSceneBytes().slice()), decode: 0, parse: 0, clone: 0, thumbnail: 0, replay: 0, encode: 0 };
    let text = "";
    parts.decode = best(() => (text = new TextDecoder().decode(bytes)));
    let scene: unknown = null;
    parts.parse = best(() => (scene = JSON.parse(text)));
    parts.clone = best(() => structuredClone(scene));
    const platform = engine.platform as unknown as Record<string, (...args: unknown[]) => unknown>;
    const rasterize = platform.rasterizePng!.bind(platform);
    let replay = Infinity;
    let encode = Infinity;
    const toDataURL = HTMLCanvasElement.prototype.toDataURL;
    let encodeStart = 0;
    HTMLCanvasElement.prototype.toDataURL = function (this: HTMLCanvasElement, ...args: unknown[]) {
      encodeStart = performance.now();
      try {
        return (toDataURL as (...a: unknown[]) => string).apply(this, args);
      } finally {
        encode = Math.min(encode, performance.now() - encodeStart);
      }
    };
    platform.rasterizePng = (...args: unknown[]) => {
      const at = performance.now();
      try {
        return rasterize(...args);
      } finally {
        replay = Math.min(replay, encodeStart - at);
      }
    };
    const b = engine.contentBounds()!;
    const side = Math.max(b[2] + 48, b[3] + 48);
    parts.thumbnail = best(() => engine.renderRegionPng({ left: b[0] - 24, top: b[1] - 24, width: b[2] + 48, height: b[3] + 48 }, Math.min(1, 240 / side)));
    platform.rasterizePng = rasterize;
    HTMLCanvasElement.prototype.toDataURL = toDataURL;
    parts.replay = replay;
    parts.encode = encode;
    return parts;
  });
}

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1, args: ["--js-flags=--expose-gc", "--enable-precise-memory-info"] });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/manifest.json`);
    const scene = JSON.parse(benchScene()) as unknown;
    const now = Date.now();
    await putSceneEntry(page, {
      value: [{ id: "large00001", name: "Large scene", created: now, modified: now, scene, gridMode: "dot", gridSize: 20, background: "quilora", scale: null, thumb: "" }],
    });
    await page.evaluate(() => localStorage.setItem("quilorasketch:activeScene", "large00001"));
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    const loaded = await page.evaluate(async () => {
      await window.__qs.ready;
      return { error: window.__qs.lastError, count: window.__qs.engine?.count() ?? 0, bytes: window.__qs.engine?.serialize().length ?? 0 };
    });
    if (loaded.error || loaded.count !== ELEMENTS) throw new Error(`the scene did not load: ${JSON.stringify(loaded)} ${browser.problems.join("; ")}`);
    await page.waitForTimeout(QUIET_MS);
    const afterLoad = await memory(page);

    const parts = await autosaveParts(page);
    await installMarks(page);
    const edits = await autosavesAfterEdits(page);
    const zooms = await autosavesAfterZooms(page);

    await editsAndHistory(page);
    const afterHistory = await memory(page);
    // The thumbnail drawer is a worker of the renderer that stops when idle:
    // the same once it has stopped.
    const drawerRunning = () => page.workers().some((w) => /\/raster-worker-[^/]*\.js$/.test(w.url()));
    const drawerWasRunning = drawerRunning();
    for (let waited = 0; drawerRunning() && waited < 30_000; waited += 250) await page.waitForTimeout(250);
    const drawerStopped = await memory(page);
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);

    console.log(`${ELEMENTS} elements stored (${(loaded.bytes / 1e6).toFixed(2)} MB of SceneJSON), ${WIDTH} × ${HEIGHT}, ${SAVES} autosaves each`);
    console.log("| | after an edit | after a zoom |");
    console.log("|---|---|---|");
    const row = (name: string, f: (r: Round) => string) => console.log(`| ${name} | ${f(edits)} | ${f(zooms)} |`);
    row("flushes run", (r) => String(r.flushes.length));
    row("flush on the page's thread, median", (r) => ms(percentile(r.flushes, 50)));
    row("flush on the page's thread, longest", (r) => ms(Math.max(0, ...r.flushes)));
    row("writes handed to the writer", (r) => String(r.writes));
    row("longest task (probe gap)", (r) => ms(r.gap));
    row("tasks over 50 ms, longest", (r) => `${r.longTasks.length}, ${ms(Math.max(0, ...r.longTasks))}`);
    if (process.env.QS_BENCH_VERBOSE) {
      console.log(JSON.stringify({ edits: edits.flushes.map((f) => Math.round(f)), zooms: zooms.flushes.map((f) => Math.round(f)) }));
      console.log((await page.evaluate(() => window.__large.frames)).join("\n"));
    }
    console.log(
      `parts of one autosave on their own: scene text from the engine ${ms(parts.bytes)} written afresh, ${ms(parts.committed)} as the commit wrote it, decoding it ${ms(parts.decode)}, ` +
        `parsing it ${ms(parts.parse)}, structured copy of the scene ${ms(parts.clone)}; thumbnail ${ms(parts.thumbnail)} ` +
        `(of which replaying its display list ${ms(parts.replay)}, PNG ${ms(parts.encode)})`,
    );
    console.log("");
    console.log(`memory | renderer private | WebAssembly | JavaScript heap`);
    console.log("|---|---|---|---|");
    console.log(`| after the load | ${mb(afterLoad.renderer)} | ${mb(afterLoad.wasm)} | ${mb(afterLoad.jsHeap)} |`);
    console.log(`| after ${EDITS} edits and ${HISTORY_STEPS} undo and redo steps${drawerWasRunning ? " (the thumbnail drawer running)" : ""} | ${mb(afterHistory.renderer)} | ${mb(afterHistory.wasm)} | ${mb(afterHistory.jsHeap)} |`);
    console.log(`| the same, the thumbnail drawer stopped | ${mb(drawerStopped.renderer)} | ${mb(drawerStopped.wasm)} | ${mb(drawerStopped.jsHeap)} |`);
    console.log("");
    console.log("WebAssembly memory by kind (the engine's report) | after the load | after the history");
    console.log("|---|---|---|");
    const kinds: [string, string][] = [
      ["elements and their caches", "elementBytes"],
      ["record texts of the scene", "sceneRecordBytes"],
      ["record texts only the history holds", "historyRecordBytes"],
      ["history lists", "historyListBytes"],
      ["grid index", "gridIndexBytes"],
      ["display lists kept", "displayListBytes"],
      ["text buffers to the page", "exchangeBytes"],
      ["in use, all", "allocatedBytes"],
      ["free in the allocator", "allocatorFreeBytes"],
      ["the allocator's peak", "allocatorPeakBytes"],
      ["linear memory", "linearMemoryBytes"],
    ];
    for (const [name, key] of kinds) console.log(`| ${name} | ${mb(afterLoad.report[key] ?? 0)} | ${mb(afterHistory.report[key] ?? 0)} |`);
    console.log(`| records, snapshots | ${afterLoad.report.records}, ${afterLoad.report.snapshots} | ${afterHistory.report.records}, ${afterHistory.report.snapshots} |`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
