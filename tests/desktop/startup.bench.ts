// Benchmark of the desktop program against the same page in Chromium, in
// one run on the same display: time from the start of the process to the
// workspace's first frame (the start-up load drawn), and the resident
// memory of the program and of the browser with all their processes, with
// a stored empty scene and with a stored scene of 10,000 elements. Each
// figure is also given as a ratio, desktop / browser, which holds on a
// loaded machine where the times do not. Run by scripts/bench-desktop.sh.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium, type Page } from "playwright-core";

import { serveWorkspace } from "../e2e/harness";
import { descendants, Profile, start, until, type Program } from "./shell";

const RUNS = Number(process.env.QS_BENCH_RUNS ?? 5);
const CHROMIUM = process.env.QS_CHROMIUM ?? "/usr/bin/chromium";
const scenePath = process.argv[2];
if (!scenePath) throw new Error("usage: startup.bench.js <scene of 10,000 elements as SceneJSON>");
const scene = readFileSync(scenePath, "utf8");
const sceneCount = (JSON.parse(scene) as { objects: unknown[] }).objects.length;

interface Sample {
  ms: number;
  total: number; // KiB, every process
  own: number; // KiB, the program's or the browser's own process
}

// Resident memory in KiB of a process and every process below it.
function residentKiB(pid: number): { total: number; own: number } {
  const rss = (p: number) => {
    try {
      return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${p}/status`, "utf8"))?.[1] ?? 0);
    } catch {
      return 0;
    }
  };
  return { total: [pid, ...descendants(pid)].reduce((sum, p) => sum + rss(p), 0), own: rss(pid) };
}

// Noted in the page the moment its start-up load has been drawn.
const NOTE_FIRST_FRAME = `if (!window.__qs) return false; if (!window.__qsBench) { window.__qsBench = true; window.__qs.ready.then(() => requestAnimationFrame(() => { window.__qsFirstFrame = Date.now(); })); } return true;`;
const FIRST_FRAME = "return window.__qsFirstFrame ?? null";
// Memory is read once the start-up's work has settled.
const settle = () => new Promise((r) => setTimeout(r, 1500));

// The stored scene list holds `count` elements in its first scene and the
// last write is done.
const STORED = (count: number) => `
  if (window.__qs.app.saveState() !== "saved") return false;
  const open = await new Promise((resolve, reject) => { const r = indexedDB.open("quilora-sketch"); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
  const list = await new Promise((resolve) => { const g = open.transaction("workspace").objectStore("workspace").get("scenes"); g.onsuccess = () => resolve(g.result); });
  open.close();
  return (list?.[0]?.scene?.objects?.length ?? 0) === ${count};`;
const FILL = `await window.__qs.engine.loadSceneJSON(${JSON.stringify(scene)}); window.__qs.engine.commit(); return true`;

// --- the desktop program ---

async function desktopStart(profile: Profile, expect: number): Promise<Sample> {
  const t0 = Date.now();
  const program = start(profile);
  try {
    const probe = await until(() => program.connect(), "the probe", 30_000);
    await until(() => probe.request<boolean>({ op: "eval", js: NOTE_FIRST_FRAME }), "the page", 30_000);
    const at = await until(() => probe.request<number | null>({ op: "eval", js: FIRST_FRAME }), "the first frame", 120_000);
    const count = await program.eval<number>("return window.__qs.engine.count()");
    if (count !== expect) throw new Error(`desktop: ${count} elements loaded, not ${expect}`);
    await settle();
    return { ms: at - t0, ...residentKiB(program.child.pid!) };
  } finally {
    await program.close();
  }
}

async function desktopStore(profile: Profile, count: number): Promise<void> {
  const program = start(profile);
  await program.ready();
  if (await program.eval<boolean>(`return !!document.querySelector(".home-empty button")`)) {
    await program.eval(`document.querySelector(".home-empty button").click(); return true`);
    await until(() => program.eval<boolean>(`return !document.querySelector(".home-overlay")`), "the new scene");
  }
  if (count > 0) await program.eval(FILL);
  await until(() => program.eval<boolean>(STORED(count)), "the scene stored", 180_000);
  await program.close();
}

// --- the same page in Chromium ---

interface Browser {
  child: ChildProcess;
  page: Page;
  close(): Promise<void>;
}

async function chromiumStart(profileDir: string, url: string): Promise<{ browser: Browser; t0: number }> {
  const t0 = Date.now();
  const child = spawn(
    CHROMIUM,
    [
      `--user-data-dir=${profileDir}`,
      "--remote-debugging-port=0",
      "--no-first-run",
      "--no-default-browser-check",
      "--no-sandbox",
      "--disable-gpu",
      "--window-size=1440,900",
      "--window-position=240,90",
      url,
    ],
    { stdio: ["ignore", "ignore", "pipe"] },
  );
  const endpoint = await new Promise<string>((resolve, reject) => {
    let text = "";
    child.stderr!.setEncoding("utf8").on("data", (d: string) => {
      text += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) resolve(m[1]!);
    });
    child.once("exit", (code) => reject(new Error(`chromium ended (${code}): ${text.slice(-500)}`)));
  });
  const cdp = await chromium.connectOverCDP(endpoint);
  const page = await until(async () => cdp.contexts()[0]?.pages().find((p) => p.url().startsWith(url)), "the page", 30_000);
  const exited = new Promise<void>((r) => child.once("exit", () => r()));
  return {
    t0,
    browser: {
      child,
      page,
      close: async () => {
        await cdp.close().catch(() => {});
        child.kill("SIGTERM");
        await exited;
      },
    },
  };
}

const inPage = (page: Page, js: string) => page.evaluate(`(async () => { ${js} })()`);

async function chromiumRun(profileDir: string, url: string, expect: number): Promise<Sample> {
  const { browser, t0 } = await chromiumStart(profileDir, url);
  try {
    await until(() => inPage(browser.page, NOTE_FIRST_FRAME) as Promise<boolean>, "the page", 30_000);
    const at = await until(() => inPage(browser.page, FIRST_FRAME) as Promise<number | null>, "the first frame", 120_000);
    const count = (await inPage(browser.page, "return window.__qs.engine.count()")) as number;
    if (count !== expect) throw new Error(`chromium: ${count} elements loaded, not ${expect}`);
    await settle();
    return { ms: at - t0, ...residentKiB(browser.child.pid!) };
  } finally {
    await browser.close();
  }
}

async function chromiumStore(profileDir: string, url: string, count: number): Promise<void> {
  const { browser } = await chromiumStart(profileDir, url);
  try {
    await until(() => inPage(browser.page, "return !!(window.__qs && window.__qs.engine)") as Promise<boolean>, "the engine", 60_000);
    await inPage(browser.page, "await window.__qs.ready; return true");
    if (count > 0) await inPage(browser.page, FILL);
    await until(() => inPage(browser.page, STORED(count)) as Promise<boolean>, "the scene stored", 180_000);
  } finally {
    await browser.close();
  }
}

// --- figures ---

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
}

const mib = (kib: number) => Math.round(kib / 1024);

function report(label: string, desktop: Sample[], browser: Sample[]): void {
  const d = { ms: median(desktop.map((s) => s.ms)), total: median(desktop.map((s) => s.total)), own: median(desktop.map((s) => s.own)) };
  const b = { ms: median(browser.map((s) => s.ms)), total: median(browser.map((s) => s.total)) };
  const range = (list: Sample[]) => `${Math.min(...list.map((s) => s.ms))}–${Math.max(...list.map((s) => s.ms))}`;
  console.log(
    `${label}: first frame desktop ${d.ms} ms (${range(desktop)}), chromium ${b.ms} ms (${range(browser)}), ratio ${(d.ms / b.ms).toFixed(2)}; ` +
      `resident desktop ${mib(d.total)} MiB with its web processes (program ${mib(d.own)} MiB), chromium ${mib(b.total)} MiB, ratio ${(d.total / b.total).toFixed(2)} ` +
      `(median of ${RUNS}, starts taken in turn)`,
  );
}

const profile = new Profile();
const browserProfile = mkdtempSync(path.join(tmpdir(), "qs-bench-chromium-"));
const server = await serveWorkspace();
const url = `${server.origin}/`;
try {
  for (const [label, count] of [
    ["empty scene", 0],
    [`scene of ${sceneCount} elements`, sceneCount],
  ] as const) {
    await desktopStore(profile, count);
    await chromiumStore(browserProfile, url, count);
    const desktop: Sample[] = [];
    const browser: Sample[] = [];
    // In turn, so that both meet the same load of the machine.
    for (let i = 0; i < RUNS; i++) {
      desktop.push(await desktopStart(profile, count));
      browser.push(await chromiumRun(browserProfile, url, count));
    }
    report(label, desktop, browser);
  }
} finally {
  await server.close();
  profile.remove();
  rmSync(browserProfile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
