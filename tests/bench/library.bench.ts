// Browser benchmark of opening the starter library with 200 saved blocks:
// the blocks are a captured sticky note with its preview, stored before
// the page starts; each run presses the header's Library button and waits
// until the panel with every card is laid out and painted, then closes it.
// Also the reading of the stored list at start-up.
//
//   npm run build && npm run bench:browser library
import { DIST, launchBrowser, serveStatic } from "../e2e/harness";

const BLOCKS = 200;
const RUNS = 30;
const KEY = "quilorasketch:blocks";
// A sticky note: 200 blocks of a larger starter with its preview do not
// fit the string store (a kanban board's preview alone is about 33 k
// characters).
const STARTER = "note";

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: 1440, height: 900, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    const ready = async () => {
      await page.waitForFunction(() => typeof window.__qs === "object");
      await page.evaluate(() => window.__qs.ready);
    };
    await page.goto(`${server.origin}/`);
    await ready();
    // One block as the workspace saves it, stored 200 times over.
    const size = await page.evaluate(
      ({ blocks, key, starter }) => {
        const engine = window.__qs.engine!;
        engine.insertStarter(starter);
        engine.selectAll();
        const objects = engine.captureSelection();
        const preview = engine.selectionPreview();
        const list = Array.from({ length: blocks }, (_, i) => ({ id: `bench${String(i).padStart(5, "0")}`, name: `Flow part ${i}`, created: Date.now(), objects, preview }));
        const text = JSON.stringify(list);
        try {
          localStorage.setItem(key, text);
        } catch {
          throw new Error(`${blocks} blocks of ${objects.length} elements with previews of ${preview.length} characters (${text.length} in all) do not fit the string store`);
        }
        return { text: text.length, preview: preview.length };
      },
      { blocks: BLOCKS, key: KEY, starter: STARTER },
    );
    await page.reload();
    await ready();

    const result = await page.evaluate(async ({ runs, key }) => {
      const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
      const button = document.querySelector<HTMLButtonElement>(".library-trigger")!;
      const times: number[] = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        button.click();
        // Rendered by the next frame; the frame after it has painted it.
        await frame();
        const cards = document.querySelectorAll(".library-panel .saved-block").length;
        if (cards === 0) throw new Error("the panel shows no blocks");
        await frame();
        times.push(performance.now() - start);
        button.click();
        await frame();
        await frame();
      }
      const reads: number[] = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        JSON.parse(localStorage.getItem(key)!);
        reads.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      reads.sort((a, b) => a - b);
      return {
        median: times[Math.floor(times.length / 2)]!,
        p95: times[Math.floor(times.length * 0.95)]!,
        read: reads[Math.floor(reads.length / 2)]!,
      };
    }, { runs: RUNS, key: KEY });

    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    console.log(
      `library with ${BLOCKS} saved blocks (${(size.text / 1e6).toFixed(1)} M characters stored, previews of ${(size.preview / 1e3).toFixed(0)} k): ` +
        `opening to painted median ${result.median.toFixed(1)} ms, p95 ${result.p95.toFixed(1)} ms over ${RUNS} runs; ` +
        `reading the stored list ${result.read.toFixed(1)} ms`,
    );
    if (result.median >= 100) console.warn(`opening takes ${result.median.toFixed(1)} ms, above the 100 ms aim`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
