// Browser benchmark of the start of an empty workspace in headless
// Chromium at 1440 × 900, each run a first visit (a new profile: nothing
// cached, no offline worker yet):
// - what the page loads until its start-up load is drawn, by kind, as
//   served and gzip-compressed, and the script of the start-up bundle
//   beside the pieces loaded only on first use;
// - the time from the navigation to the first frame with the start-up
//   load drawn, and to the first frame after the last long task of the
//   start (the page answers input from then on).
//
//   npm run build && npm run bench:browser startup
import { readdirSync, readFileSync, statSync } from "node:fs";
import { loadavg } from "node:os";
import path from "node:path";
import { gzipSync } from "node:zlib";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";

const WIDTH = 1440;
const HEIGHT = 900;
const RUNS = 5;
// How long the page is watched for long tasks once its start-up load is
// drawn: longer than the start's own work after it.
const WATCH_MS = 3000;

declare global {
  interface Window {
    __start: { longTaskEnds: number[]; frames: number[] };
  }
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2 ? sorted[(sorted.length - 1) / 2]! : (sorted[sorted.length / 2 - 1]! + sorted[sorted.length / 2]!) / 2;
}

function kindOf(file: string): string {
  const ext = path.extname(file);
  if (ext === ".js" || ext === ".mjs") return "script";
  if (ext === ".wasm") return "WebAssembly";
  if (ext === ".css") return "style";
  if (ext === ".woff2" || ext === ".woff" || ext === ".ttf" || ext === ".otf") return "font";
  if (ext === ".html") return "page";
  return "other";
}

const kib = (bytes: number) => `${(bytes / 1024).toFixed(1)} KiB`;

interface Run {
  ready: number;
  interactive: number;
  longTasks: number;
  files: string[];
}

async function oneRun(origin: string): Promise<Run> {
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT });
  try {
    const { page } = browser;
    const files = new Set<string>();
    page.on("requestfinished", (request) => {
      const url = new URL(request.url());
      if (url.origin === origin) files.add(url.pathname === "/" ? "/index.html" : url.pathname);
    });
    await page.addInitScript(() => {
      window.__start = { longTaskEnds: [], frames: [] };
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__start.longTaskEnds.push(e.startTime + e.duration);
      }).observe({ type: "longtask", buffered: true });
    });
    await page.goto(`${origin}/`);
    const ready = await page.evaluate(async () => {
      await window.__qs.ready;
      return performance.now();
    });
    const seen = new Set(files);
    // Every frame for a while after the start-up load is drawn.
    await page.evaluate(
      (ms) =>
        new Promise<void>((resolve) => {
          const until = performance.now() + ms;
          const step = (t: number) => {
            window.__start.frames.push(t);
            if (t < until) requestAnimationFrame(step);
            else resolve();
          };
          requestAnimationFrame(step);
        }),
      WATCH_MS,
    );
    const { longTaskEnds, frames } = await page.evaluate(() => window.__start);
    const lastLongTask = Math.max(0, ...longTaskEnds);
    const interactive = lastLongTask <= ready ? ready : (frames.find((t) => t >= lastLongTask) ?? NaN);
    return { ready, interactive, longTasks: longTaskEnds.length, files: [...seen] };
  } finally {
    await browser.close();
  }
}

const server = await serveStatic({ "/": DIST });
try {
  const runs: Run[] = [];
  for (let i = 0; i < RUNS; i++) runs.push(await oneRun(server.origin));

  // The files of the first run, as served and compressed.
  const byKind = new Map<string, { count: number; bytes: number; gzip: number }>();
  const startScripts = new Set<string>();
  for (const file of runs[0]!.files) {
    const onDisk = path.join(DIST, file);
    let bytes: Buffer;
    try {
      bytes = readFileSync(onDisk);
    } catch {
      continue;
    }
    const kind = kindOf(file);
    const row = byKind.get(kind) ?? { count: 0, bytes: 0, gzip: 0 };
    row.count++;
    row.bytes += bytes.length;
    row.gzip += gzipSync(bytes, { level: 9 }).length;
    byKind.set(kind, row);
    if (kind === "script") startScripts.add(file);
  }
  // The script pieces in the page's folder that the start did not load.
  const later: { file: string; bytes: number }[] = [];
  const walk = (dir: string) => {
    for (const name of readdirSync(dir)) {
      const full = path.join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else if (kindOf(name) === "script") {
        const file = `/${path.relative(DIST, full).split(path.sep).join("/")}`;
        if (!startScripts.has(file)) later.push({ file, bytes: statSync(full).size });
      }
    }
  };
  walk(DIST);

  console.log(`start of an empty workspace, ${WIDTH} × ${HEIGHT}, first visit, ${RUNS} runs; load average ${loadavg().map((v) => v.toFixed(1)).join(", ")}`);
  console.log("loaded until the start-up load is drawn:");
  let total = 0;
  let totalGzip = 0;
  for (const [kind, row] of [...byKind].sort((a, b) => b[1].bytes - a[1].bytes)) {
    console.log(`  ${kind.padEnd(12)} ${String(row.count).padStart(3)} files  ${kib(row.bytes).padStart(11)}  gzip ${kib(row.gzip).padStart(10)}`);
    total += row.bytes;
    totalGzip += row.gzip;
  }
  console.log(`  ${"all".padEnd(12)} ${String(runs[0]!.files.length).padStart(3)} files  ${kib(total).padStart(11)}  gzip ${kib(totalGzip).padStart(10)}`);
  console.log("script of the start:");
  for (const file of [...startScripts].sort()) console.log(`  ${file} ${kib(statSync(path.join(DIST, file)).size)}`);
  console.log(`script not loaded by the start (workers, pieces loaded on first use): ${later.length} files, ${kib(later.reduce((s, f) => s + f.bytes, 0))}`);
  for (const f of later.sort((a, b) => b.bytes - a.bytes)) console.log(`  ${f.file} ${kib(f.bytes)}`);
  const fmt = (values: number[]) => `median ${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`;
  console.log(`first frame with the start-up load drawn: ${fmt(runs.map((r) => r.ready))}`);
  console.log(`first interactive frame (after the last long task): ${fmt(runs.map((r) => r.interactive))}; long tasks ${runs.map((r) => r.longTasks).join(", ")}`);
} finally {
  await server.close();
}
