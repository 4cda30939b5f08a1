// Browser benchmark of loading large texts: a scene of one text of 1, 2
// and 4 MB (lines of prose of about 110 characters, some letters beyond
// ASCII), loaded into the workspace in headless Chromium with the page's
// own grapheme splitting and canvas measuring, then drawn. Also a 50 MB
// text, which is beyond what a text element takes and loads as one element
// that could not be shown. Each size is loaded five times; the table gives
// the median and the first (fresh) load.
//
//   npm run build && npm run bench:browser
import { DIST, launchBrowser, serveStatic } from "../e2e/harness";

const SIZES_MB = [1, 2, 4];
const HUGE_MB = 50;
const RUNS = 5;

interface Load {
  load: number;
  frame: number;
  count: number;
  unshown: number;
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: 1280, height: 800, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    await page.evaluate(() => window.__qs.ready);
    const loadText = (megabytes: number) =>
      page.evaluate(async (mb): Promise<Load> => {
        const line = "The quick brown fox jumps over the lazy dog, über die Brücke. The quick brown fox jumps over\n";
        const text = line.repeat(Math.ceil((mb * 1e6) / line.length));
        const scene = JSON.stringify({
          version: "7.4.0",
          objects: [{ type: "IText", qsId: "bigText1", qsKind: "text", fontSize: 20, fontFamily: "'Quilora Field', 'Patrick Hand', cursive", fill: "#f0f0f4", text }],
          background: "transparent",
        });
        const engine = window.__qs.engine!;
        const start = performance.now();
        await engine.loadSceneJSON(scene);
        const loaded = performance.now();
        await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
        return { load: loaded - start, frame: performance.now() - loaded, count: engine.count(), unshown: engine.wasm!.unshownCount() };
      }, megabytes);

    const rows: string[][] = [];
    for (const mb of SIZES_MB) {
      const runs: Load[] = [];
      for (let i = 0; i < RUNS; i++) runs.push(await loadText(mb));
      if (runs.some((r) => r.count !== 1)) throw new Error(`the ${mb} MB text did not load: ${JSON.stringify(runs)}`);
      rows.push([
        `${mb} MB`,
        `${median(runs.map((r) => r.load)).toFixed(0)} ms`,
        `${runs[0]!.load.toFixed(0)} ms`,
        `${median(runs.map((r) => r.frame)).toFixed(0)} ms`,
      ]);
    }
    const huge = await loadText(HUGE_MB);
    if (huge.count !== 0 || huge.unshown !== 1) throw new Error(`the ${HUGE_MB} MB text was not refused: ${JSON.stringify(huge)}`);
    rows.push([`${HUGE_MB} MB (could not be shown)`, `${huge.load.toFixed(0)} ms`, "", `${huge.frame.toFixed(0)} ms`]);
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);

    const head = ["text", "load, median", "first load", "next frame"];
    const widths = head.map((_, i) => Math.max(...[head, ...rows].map((r) => r[i]!.length)));
    const format = (cells: string[]) => `| ${cells.map((c, i) => c.padEnd(widths[i]!)).join(" | ")} |`;
    console.log(`One text loaded into the workspace (${RUNS} loads each)`);
    console.log(format(head));
    console.log(format(widths.map((w) => "-".repeat(w))));
    for (const row of rows) console.log(format(row));
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
