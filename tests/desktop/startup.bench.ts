// Benchmark of the desktop program: time from the start of the process to
// the workspace's first frame (the start-up load drawn), and the resident
// memory of the program with its web processes, with an empty scene and
// with a stored scene of 10,000 elements. Run by scripts/bench-desktop.sh.
import { readFileSync } from "node:fs";

import { descendants, Profile, start, until, type Program } from "./shell";

const RUNS = Number(process.env.QS_BENCH_RUNS ?? 5);
const scenePath = process.argv[2];
if (!scenePath) throw new Error("usage: startup.bench.js <scene of 10,000 elements as SceneJSON>");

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

// Starts the program and gives the time to the workspace's first frame.
async function timedStart(profile: Profile): Promise<{ program: Program; ms: number }> {
  const t0 = Date.now();
  const program = start(profile);
  const probe = await until(() => program.connect(), "the probe", 30_000);
  // Noted in the page the moment its start-up load has been drawn.
  await until(
    () =>
      probe.request<boolean>({
        op: "eval",
        js: `if (!window.__qs) return false; if (!window.__qsBench) { window.__qsBench = true; window.__qs.ready.then(() => requestAnimationFrame(() => { window.__qsFirstFrame = Date.now(); })); } return true;`,
      }),
    "the page",
    30_000,
  );
  const at = await until(() => probe.request<number | null>({ op: "eval", js: "return window.__qsFirstFrame ?? null" }), "the first frame", 60_000);
  return { program, ms: at - t0 };
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)]!;
}

async function measure(profile: Profile, label: string, expectCount: number): Promise<void> {
  const times: number[] = [];
  const memory: Array<{ total: number; own: number }> = [];
  for (let i = 0; i < RUNS; i++) {
    const { program, ms } = await timedStart(profile);
    const count = await program.eval<number>("return window.__qs.engine.count()");
    if (count !== expectCount) throw new Error(`${label}: ${count} elements loaded, not ${expectCount}`);
    await new Promise((r) => setTimeout(r, 1500));
    memory.push(residentKiB(program.child.pid!));
    times.push(ms);
    await program.close();
  }
  const mib = (kib: number) => (kib / 1024).toFixed(0);
  console.log(
    `${label}: first frame ${median(times)} ms (median of ${RUNS}; ${Math.min(...times)}–${Math.max(...times)}), ` +
      `resident ${mib(median(memory.map((m) => m.total)))} MiB with its web processes (program ${mib(median(memory.map((m) => m.own)))} MiB)`,
  );
}

const profile = new Profile();
try {
  // A stored empty scene.
  const setup = start(profile);
  await setup.ready();
  await setup.eval(`document.querySelector(".home-empty button").click(); return true`);
  await until(() => setup.eval<boolean>(`return window.__qs.app.saveState() === "saved" && !document.querySelector(".home-overlay")`), "the empty scene");
  await new Promise((r) => setTimeout(r, 1000));
  await setup.close();
  await measure(profile, "empty scene", 0);

  // The same scene with 10,000 elements.
  const scene = readFileSync(scenePath, "utf8");
  const fill = start(profile);
  await fill.ready();
  await fill.eval(`await window.__qs.engine.loadSceneJSON(${JSON.stringify(scene)}); window.__qs.engine.commit(); return true`);
  await until(
    () =>
      fill.eval<boolean>(`
        if (window.__qs.app.saveState() !== "saved") return false;
        const open = await new Promise((resolve, reject) => { const r = indexedDB.open("quilora-sketch"); r.onsuccess = () => resolve(r.result); r.onerror = () => reject(r.error); });
        const list = await new Promise((resolve) => { const g = open.transaction("workspace").objectStore("workspace").get("scenes"); g.onsuccess = () => resolve(g.result); });
        open.close();
        return list?.[0]?.scene?.objects?.length === ${JSON.parse(scene).objects.length};`),
    "the 10,000-element scene stored",
    120_000,
  );
  const count = await fill.eval<number>("return window.__qs.engine.count()");
  await fill.close();
  await measure(profile, `scene of ${count} elements`, count);
} finally {
  profile.remove();
}
