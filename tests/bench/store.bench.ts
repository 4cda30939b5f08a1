// Browser benchmarks of the autosave in the workspace database of headless
// Chromium, each autosave after a rectangle drawn with real mouse input:
// - 20 stored scenes of 10 photographs each (about 2 MB of scene text per
//   scene), ten autosaves: the page's own part (from the moment the flush
//   starts building the record to the hand-over to the writer worker), the
//   whole autosave to the completed database write, and the longest task
//   the page ran meanwhile;
// - long lists of small scenes (10,000, 30,000 and 100,000; QS_BENCH_SCENES
//   gives others, comma-separated), five autosaves each: the same two
//   times, and the whole autosave per 1,000 scenes, which stays flat when
//   every step of a save is linear in the list.
//
//   npm run build && npm run bench:browser
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic, type StaticServer } from "../e2e/harness";
import { putSceneEntry } from "../e2e/workspace_db";

const WIDTH = 1280;
const HEIGHT = 800;
const SCENES = 20;
const PHOTOS = 10;
// Noise does not compress: a 224 × 224 picture is about 200 kB of PNG text.
const PHOTO_SIDE = 224;
const SAVES = 10;

interface Flush {
  // On the page's thread: the record, its thumbnail and the hand-over of
  // what changed to the writer (the autosave's steps, each a task of its
  // own, added up).
  page: number;
  // From the flush's first step to the completed write.
  total: number;
}

interface Sample {
  flushes: Flush[];
  longTasks: number[];
}

declare global {
  interface Window {
    __bench: { steps: [number, number][]; posted: number[]; done: number[]; longTasks: number[] };
  }
}

function percentile(values: readonly number[], p: number): number {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil((p / 100) * sorted.length) - 1));
  return sorted[rank]!;
}

// Puts the list the page built in `window.__seed` under `scenes` in the
// workspace database of the page's origin and makes its first record the
// active scene.
async function seedScenes(page: Page): Promise<void> {
  await putSceneEntry(page, { global: "__seed" });
  await page.evaluate(() => {
    const id = ((window as unknown as { __seed: unknown[] }).__seed[0] as { id: string }).id;
    localStorage.setItem("quilorasketch:activeScene", id);
  });
}

// Opens the workspace on what is stored; `count` elements must show.
async function openStored(page: Page, origin: string, count: number, problems: string[]): Promise<void> {
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => typeof window.__qs === "object");
  const loaded = await page.evaluate(async () => {
    await window.__qs.ready;
    return { error: window.__qs.lastError, count: window.__qs.engine?.count() ?? 0 };
  });
  if (loaded.error || loaded.count !== count) throw new Error(`the scenes did not load: ${JSON.stringify(loaded)} ${problems.join("; ")}`);
}

// Marks: each step of an autosave on the page's thread is a measure of the
// session's ("qs-flush", its start and its duration); the last hands the
// write to the worker, which answers when the write has completed.
async function installMarks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const bench = (window.__bench = { steps: [] as [number, number][], posted: [] as number[], done: [] as number[], longTasks: [] as number[] });
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) if (entry.name === "qs-flush") bench.steps.push([entry.startTime, entry.duration]);
    }).observe({ type: "measure" });
    const post = Worker.prototype.postMessage;
    const watched = new WeakSet<Worker>();
    Worker.prototype.postMessage = function (this: Worker, message: unknown, ...rest: unknown[]) {
      if (!watched.has(this)) {
        watched.add(this);
        this.addEventListener("message", (event) => {
          if ((event.data as { type?: string }).type === "saved") bench.done.push(performance.now());
        });
      }
      (post as (this: Worker, ...args: unknown[]) => void).call(this, message, ...rest);
      if ((message as { type?: string }).type === "save") bench.posted.push(performance.now());
    } as Worker["postMessage"];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) bench.longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
}

// `saves` rectangles drawn with the mouse, each followed by its autosave;
// gives the times of each.
async function drawAndSave(page: Page, saves: number): Promise<Sample> {
  await page.evaluate(() => window.__qs.engine!.setTool("rect"));
  const host = await page.evaluate(() => {
    const box = document.querySelector(".workspace-host")!.getBoundingClientRect();
    return [box.left, box.top];
  });
  for (let i = 0; i < saves; i++) {
    const x = host[0]! + 300 + i * 30;
    const y = host[1]! + 120;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 20, y + 20, { steps: 4 });
    await page.mouse.up();
    await page.waitForFunction((n) => window.__bench.done.length >= n, i + 1, { timeout: 600_000, polling: 50 });
  }
  const marks = await page.evaluate(() => window.__bench);
  const sample: Sample = { flushes: [], longTasks: marks.longTasks };
  for (let i = 0; i < saves; i++) {
    // The steps after the write before, up to this one's hand-over.
    const after = i === 0 ? -Infinity : marks.done[i - 1]!;
    const steps = marks.steps.filter(([start]) => start > after && start <= marks.posted[i]!);
    if (steps.length === 0) throw new Error(`autosave ${i + 1}: no step of it was measured`);
    const start = Math.min(...steps.map(([at]) => at));
    sample.flushes.push({ page: steps.reduce((sum, [, d]) => sum + d, 0), total: marks.done[i]! - start });
  }
  return sample;
}

const ms = (v: number) => `${v.toFixed(1)} ms`;

async function photographs(server: StaticServer): Promise<void> {
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/bench/blank.html`);
    // The stored workspace: photographs of noise, each scene holding all ten.
    const sceneBytes = await page.evaluate(
      ({ scenes, photos, side }) => {
        const canvas = document.createElement("canvas");
        canvas.width = canvas.height = side;
        const ctx = canvas.getContext("2d")!;
        const urls: string[] = [];
        for (let p = 0; p < photos; p++) {
          const image = ctx.createImageData(side, side);
          const bytes = new Uint8Array(image.data.length / 4 - 1);
          for (let i = 0; i < image.data.length; i += 4) {
            const r = crypto.getRandomValues(bytes.subarray(0, 3));
            image.data.set([r[0]!, r[1]!, r[2]!, 255], i);
          }
          ctx.putImageData(image, 0, 0);
          urls.push(canvas.toDataURL("image/png"));
        }
        const now = Date.now();
        const list = Array.from({ length: scenes }, (_, s) => ({
          id: `bench${String(s).padStart(5, "0")}`,
          name: `Scene ${s + 1}`,
          created: now - s * 60_000,
          modified: now - s * 60_000,
          scene: {
            version: "7.4.0",
            objects: urls.map((src, p) => ({
              type: "Image",
              version: "7.4.0",
              originX: "left",
              originY: "top",
              left: 40 + (p % 5) * 240,
              top: 300 + Math.floor(p / 5) * 240,
              width: side,
              height: side,
              cropX: 0,
              cropY: 0,
              strokeWidth: 0,
              stroke: null,
              src,
              crossOrigin: null,
              filters: [],
              qsId: `photo${s}-${p}`,
            })),
            background: "transparent",
          },
          gridMode: "dot",
          gridSize: 20,
          background: "quilora",
          scale: null,
          thumb: "",
        }));
        (window as unknown as { __seed: unknown[] }).__seed = list;
        return JSON.stringify(list[0]!.scene).length;
      },
      { scenes: SCENES, photos: PHOTOS, side: PHOTO_SIDE },
    );

    await seedScenes(page);
    await openStored(page, server.origin, PHOTOS, browser.problems);
    await installMarks(page);
    const sample = await drawAndSave(page, SAVES);
    // The parts of one autosave, each on its own: the active scene's text,
    // its thumbnail, and what the writer does with the whole list: reading
    // the stored list back (each write reads it to keep the scenes of other
    // pages) and the structured copy that the database request makes.
    const parts = await page.evaluate(async () => {
      const engine = window.__qs.engine!;
      const time = (f: () => unknown) => {
        const at = performance.now();
        f();
        return performance.now() - at;
      };
      const sceneText = time(() => engine.toSceneJSON());
      const b = engine.contentBounds()!;
      const thumbnail = time(() => engine.renderRegionPng({ left: b[0] - 24, top: b[1] - 24, width: b[2] + 48, height: b[3] + 48 }, 240 / Math.max(b[2] + 48, b[3] + 48)));
      const db: IDBDatabase = await new Promise((resolve, reject) => {
        const open = indexedDB.open("quilora-sketch", 1);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      let at = performance.now();
      const list: unknown = await new Promise((resolve) => {
        const get = db.transaction("workspace").objectStore("workspace").get("scenes");
        get.onsuccess = () => resolve(get.result);
      });
      const read = performance.now() - at;
      const copy = time(() => structuredClone(list));
      db.close();
      return { sceneText, thumbnail, read, copy };
    });
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);

    const rows: [string, (f: Flush) => number][] = [
      ["on the page's thread: record, thumbnail, hand-over", (f) => f.page],
      ["whole autosave, to the completed write", (f) => f.total],
    ];
    console.log(
      `${SCENES} stored scenes of ${PHOTOS} photographs each (${(sceneBytes / 1e6).toFixed(2)} MB of scene text per scene, ` +
        `${((sceneBytes * SCENES) / 1e6).toFixed(1)} MB in all), ${SAVES} autosaves`,
    );
    console.log("| | median | p95 |");
    console.log("|---|---|---|");
    for (const [name, f] of rows) {
      const values = sample.flushes.map(f);
      console.log(`| ${name} | ${ms(percentile(values, 50))} | ${ms(percentile(values, 95))} |`);
    }
    const longest = sample.longTasks.length ? Math.max(...sample.longTasks) : 0;
    console.log(
      `on their own: active scene text ${ms(parts.sceneText)}, thumbnail ${ms(parts.thumbnail)}, ` +
        `reading the stored list ${ms(parts.read)}, structured copy of the list ${ms(parts.copy)}`,
    );
    console.log(`tasks over 50 ms while saving: ${sample.longTasks.length}, the longest ${ms(longest)}`);
  } finally {
    await browser.close();
  }
}

// Scene lists of many small scenes: one rectangle each, no thumbnail.
async function longLists(server: StaticServer, sizes: readonly number[]): Promise<void> {
  const saves = 5;
  console.log(`scene lists of small scenes (one rectangle each), ${saves} autosaves each`);
  console.log("| scenes | stored list | on the page's thread, median | whole autosave, median / p95 | per 1,000 scenes |");
  console.log("|---|---|---|---|---|");
  for (const size of sizes) {
    const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
    try {
      const { page } = browser;
      await page.goto(`${server.origin}/bench/blank.html`);
      const bytes = await page.evaluate((n) => {
        const now = Date.now();
        const list = Array.from({ length: n }, (_, s) => ({
          id: `L${String(s).padStart(9, "0")}`,
          name: `Scene ${s + 1}`,
          created: now - s * 1000,
          modified: now - s * 1000,
          scene: {
            version: "7.4.0",
            objects: [{ type: "Rect", version: "7.4.0", originX: "left", originY: "top", left: 40, top: 40, width: 120, height: 80, fill: "transparent", stroke: "#ffffff", strokeWidth: 2, qsId: `r${s}`, qsKind: "rect" }],
            background: "transparent",
          },
          gridMode: "dot",
          gridSize: 20,
          background: "quilora",
          scale: null,
          thumb: "",
        }));
        (window as unknown as { __seed: unknown[] }).__seed = list;
        return JSON.stringify(list).length;
      }, size);
      await seedScenes(page);
      await openStored(page, server.origin, 1, browser.problems);
      await installMarks(page);
      const sample = await drawAndSave(page, saves);
      const totals = sample.flushes.map((f) => f.total);
      const median = percentile(totals, 50);
      console.log(
        `| ${size.toLocaleString("en")} | ${(bytes / 1e6).toFixed(1)} MB | ${ms(percentile(sample.flushes.map((f) => f.page), 50))} | ` +
          `${ms(median)} / ${ms(percentile(totals, 95))} | ${ms((median / size) * 1000)} |`,
      );
      if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    } finally {
      await browser.close();
    }
  }
}

async function main(): Promise<void> {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-bench-"));
  writeFileSync(path.join(dir, "blank.html"), "<!doctype html><title>blank</title>");
  const server = await serveStatic({ "/": DIST, "/bench/": dir });
  try {
    const sizes = (process.env.QS_BENCH_SCENES ?? "10000,30000,100000").split(",").map(Number).filter((n) => n > 0);
    if (process.env.QS_BENCH_SCENES === undefined) await photographs(server);
    await longLists(server, sizes);
  } finally {
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
