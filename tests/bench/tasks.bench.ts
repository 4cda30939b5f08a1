// Browser benchmark of the page's thread with a large drawing: the 10,000
// elements of the drawing-area benchmark stored as the one scene of the
// workspace database, in headless Chromium at 1440 × 900. Each interaction
// is made as a user makes it, five times, and for each the longest task
// the page's thread ran (the browser's long-task entries, over 50 ms) is
// taken from the input to the frame after its drawing has settled (every
// tile in view drawn, no frame asked for); the autosave that follows an
// edit (the scene text, its thumbnail drawn, the write handed to the
// writer) is measured apart, from its first step to the completed write.
// - edits from the keyboard on one selected rectangle: a nudge, a
//   duplicate, a delete, then undo and redo;
// - a rectangle drawn and a rectangle moved with the select tool (the
//   press, the moves and the commit at the release);
// - a wheel step of zoom in and out, and a pan with the middle button.
//
//   npm run build && npm run bench:browser tasks
import { loadavg } from "node:os";

import type { Page } from "playwright-core";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { putSceneEntry } from "../e2e/workspace_db";
import { ELEMENTS, benchScene } from "./bench_scene";

const WIDTH = 1440;
const HEIGHT = 900;
const ROUNDS = 5;
// Waits are bounded only to fail a run that hangs.
const GUARD_MS = 600_000;

declare global {
  interface Window {
    __tasks: {
      // Long tasks as [start, duration], from the page's clock.
      long: [number, number][];
      posted: number;
      saved: number;
    };
  }
}

const ms = (v: number) => `${v.toFixed(0)} ms`;

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor((sorted.length - 1) / 2)]!;
}

// Long tasks and the writes the writer worker was handed and completed.
async function installMarks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const marks: Window["__tasks"] = (window.__tasks = { long: [], posted: 0, saved: 0 });
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) marks.long.push([e.startTime, e.duration]);
    }).observe({ type: "longtask" });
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
  });
}

// Now on the page's clock.
const now = (page: Page) => page.evaluate(() => performance.now());

// Until the drawing area shows the view as it is and asks for no frame,
// then two frames more for the last long task to be reported.
async function drawn(page: Page): Promise<void> {
  await page.waitForFunction(
    () => {
      const s = window.__qs.engine!.frameStats();
      return s.sceneComplete && !s.framePending;
    },
    undefined,
    { timeout: GUARD_MS, polling: "raf" },
  );
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise<void>((r) => requestAnimationFrame(() => r()));
  });
}

// The autosave's first step since `from`, once it has run and every write
// handed to the writer since the counts were reset has completed; with
// `write`, once a write has been handed over and completed.
async function autosaved(page: Page, from: number, write: boolean): Promise<number> {
  const handle = await page.waitForFunction(
    ({ from, write }) => {
      const flush = performance.getEntriesByName("qs-flush").find((e) => e.startTime >= from);
      const marks = window.__tasks;
      if (!flush || marks.saved < marks.posted || (write && marks.posted === 0)) return null;
      return flush.startTime;
    },
    { from, write },
    { timeout: GUARD_MS, polling: 50 },
  );
  const start = (await handle.jsonValue()) as number;
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise<void>((r) => requestAnimationFrame(() => r()));
  });
  return start;
}

function resetWrites(page: Page): Promise<void> {
  return page.evaluate(() => {
    window.__tasks.posted = 0;
    window.__tasks.saved = 0;
  });
}

// The longest long task that started in [from, to).
async function longest(page: Page, from: number, to: number): Promise<number> {
  return page.evaluate(
    ({ from, to }) => Math.max(0, ...window.__tasks.long.filter(([start]) => start >= from && start < to).map(([, d]) => d)),
    { from, to },
  );
}

interface Figures {
  action: number[];
  autosave: number[];
}

interface Step {
  // The input, made in round `round`.
  act: (round: number) => Promise<void>;
  // Whether it changes the scene (its autosave writes).
  writes: boolean;
  // Made before each round and not measured, and whether it changes the
  // scene (its autosave is waited for) or not (its frames only).
  prepare?: (round: number) => Promise<void>;
  prepareWrites?: boolean;
}

// Makes the step's input ROUNDS times, each time from the input to its
// frames drawn, then its autosave.
async function measure(page: Page, step: Step): Promise<Figures> {
  const out: Figures = { action: [], autosave: [] };
  for (let round = 0; round < ROUNDS; round++) {
    if (step.prepare) {
      await resetWrites(page);
      const before = await now(page);
      await step.prepare(round);
      await drawn(page);
      if (step.prepareWrites) await autosaved(page, before, true);
    }
    await resetWrites(page);
    const start = await now(page);
    await step.act(round);
    await drawn(page);
    const save = await autosaved(page, start, step.writes);
    const end = await now(page);
    out.action.push(await longest(page, start, save));
    out.autosave.push(await longest(page, save, end));
  }
  return out;
}

async function hostBox(page: Page): Promise<{ left: number; top: number }> {
  return page.evaluate(() => {
    const box = document.querySelector(".workspace-host")!.getBoundingClientRect();
    return { left: box.left, top: box.top };
  });
}

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: WIDTH, height: HEIGHT, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/manifest.json`);
    const stamp = Date.now();
    await putSceneEntry(page, {
      value: [{ id: "tasks00001", name: "Large scene", created: stamp, modified: stamp, scene: JSON.parse(benchScene()), gridMode: "off", gridSize: 20, background: "quilora", scale: null, thumb: "" }],
    });
    await page.evaluate(() => localStorage.setItem("quilorasketch:activeScene", "tasks00001"));
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    const loaded = await page.evaluate(async () => {
      await window.__qs.ready;
      return { error: window.__qs.lastError, count: window.__qs.engine?.count() ?? 0 };
    });
    if (loaded.error || loaded.count !== ELEMENTS) throw new Error(`the scene did not load: ${JSON.stringify(loaded)} ${browser.problems.join("; ")}`);
    await installMarks(page);
    await drawn(page);
    const { left, top } = await hostBox(page);
    // The grid's cells are 120 units; at zoom 1 the view's top-left is the
    // scene's origin. The rectangle of cell (column, row) has its top
    // outline at y = 120 row.
    const rectOutline = (column: number, row: number) => ({ x: left + column * 120 + 38, y: top + row * 120 });
    const rows: [string, Figures][] = [];

    // Edits from the keyboard on a selected rectangle.
    const select = async (column: number) => {
      await page.evaluate(() => window.__qs.engine!.setTool("select"));
      const p = rectOutline(column, 2);
      await page.mouse.click(p.x, p.y);
    };
    await select(2);
    rows.push(["nudge of the selected rectangle (arrow key)", await measure(page, { act: () => page.keyboard.press("ArrowRight"), writes: true })]);
    rows.push(["duplicate (Ctrl D)", await measure(page, { act: () => page.keyboard.press("Control+d"), writes: true })]);
    rows.push(["delete (Delete)", await measure(page, { act: () => page.keyboard.press("Delete"), writes: true, prepare: (round) => select(4 + 4 * round) })]);
    rows.push(["undo (Ctrl Z)", await measure(page, { act: () => page.keyboard.press("Control+z"), writes: true })]);
    rows.push(["redo (Ctrl Shift Z)", await measure(page, { act: () => page.keyboard.press("Control+Shift+z"), writes: true, prepare: () => page.keyboard.press("Control+z"), prepareWrites: true })]);

    // The drag path: a rectangle drawn, one moved.
    rows.push([
      "rectangle drawn (press, 4 moves, release)",
      await measure(page, {
        act: async (round) => {
          await page.evaluate(() => window.__qs.engine!.setTool("rect"));
          const x = left + 300 + round * 30;
          const y = top + 128;
          await page.mouse.move(x, y);
          await page.mouse.down();
          await page.mouse.move(x + 20, y + 20, { steps: 4 });
          await page.mouse.up();
        },
        writes: true,
      }),
    ]);
    rows.push([
      "rectangle moved with the select tool (press, 10 moves, release)",
      await measure(page, {
        act: async (round) => {
          await page.evaluate(() => window.__qs.engine!.setTool("select"));
          const p = rectOutline(4 * round, 5);
          await page.mouse.move(p.x, p.y);
          await page.mouse.down();
          await page.mouse.move(p.x + 30, p.y + 10, { steps: 10 });
          await page.mouse.up();
        },
        writes: true,
      }),
    ]);

    // The view: a wheel step, then a pan of 40 moves of 8 px.
    await page.mouse.move(left + WIDTH / 2, top + 300);
    rows.push(["zoom (one wheel step in or out)", await measure(page, { act: (round) => page.mouse.wheel(0, round % 2 === 0 ? -100 : 100), writes: false })]);
    rows.push([
      "pan (middle button, 40 × 8 px)",
      await measure(page, {
        act: async (round) => {
          const x0 = left + 900;
          const y = top + 450;
          const dir = round % 2 === 0 ? -1 : 1;
          await page.mouse.move(x0, y);
          await page.mouse.down({ button: "middle" });
          for (let i = 1; i <= 40; i++) await page.mouse.move(x0 + dir * i * 8, y);
          await page.mouse.up({ button: "middle" });
        },
        writes: false,
      }),
    ]);

    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    console.log(`${ELEMENTS} elements stored, ${WIDTH} × ${HEIGHT}, ${ROUNDS} rounds each; load average ${loadavg().map((v) => v.toFixed(1)).join(", ")}`);
    console.log("longest task on the page's thread, median / worst of the rounds:");
    console.log("| interaction | from the input to its frames drawn | its autosave, to the completed write |");
    console.log("|---|---|---|");
    for (const [name, f] of rows) {
      console.log(`| ${name} | ${ms(median(f.action))} / ${ms(Math.max(...f.action))} | ${ms(median(f.autosave))} / ${ms(Math.max(...f.autosave))} |`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
