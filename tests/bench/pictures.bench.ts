// Browser benchmark of pictures: twenty photographs of 4000 x 3000 (JPEG of
// smooth colour with grain, a few MB each) chosen in the picture picker of the workspace in
// headless Chromium. It reports the longest task the page ran while they
// were read, decoded and inserted (the page must never be blocked for more
// than 100 ms at a time), and the engine's memory after the insertion and
// after 100 edits on the scene holding them (the pictures are shared, not
// copied per undo step: it must grow by less than 10 %).
//
//   npm run build && npm run bench:browser (builds it), then
//   node --enable-source-maps build/ts-tests/bench/pictures.bench.js
import { DIST, launchBrowser, serveStatic } from "../e2e/harness";

const COUNT = 20;
const EDITS = 100;
// Twenty photographs take tens of seconds on a loaded machine: the guard
// only stops a run that never ends.
const GUARD_MS = 600_000;

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: 1280, height: 800, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    await page.evaluate(() => window.__qs.ready);
    // Each starter inserted into an empty scene, texts measured by the page.
    const starters = await page.evaluate(async () => {
      const out: [string, number][] = [];
      const engine = window.__qs.engine!;
      for (const id of ["flow", "brainstorm", "kanban", "weekly", "wireframe", "note", "gantt", "decision"]) {
        const times: number[] = [];
        for (let i = 0; i < 5; i++) {
          await engine.loadBlankScene();
          const start = performance.now();
          engine.insertStarter(id);
          times.push(performance.now() - start);
        }
        times.sort((a, b) => a - b);
        out.push([id, times[2]!]);
      }
      await engine.loadBlankScene();
      return out;
    });
    console.log("Each starter inserted into an empty scene (median of 5)");
    console.log(`| ${starters.map(([id]) => id).join(" | ")} |`);
    console.log(`| ${starters.map(() => "---").join(" | ")} |`);
    console.log(`| ${starters.map(([, ms]) => `${ms.toFixed(1)} ms`).join(" | ")} |`);

    // The photographs, made in the page and kept there as files.
    const bytes = await page.evaluate(async (count) => {
      const w = 4000;
      const h = 3000;
      const canvas = new OffscreenCanvas(w, h);
      const ctx = canvas.getContext("2d")!;
      const noise = ctx.createImageData(w, h);
      const data = noise.data;
      let seed = 7;
      // Smooth colour with some grain, so that each file is a few MB as a
      // photograph's would be.
      for (let y = 0, i = 0; y < h; y++) {
        for (let x = 0; x < w; x++, i += 4) {
          seed = (seed * 1103515245 + 12345) >>> 0;
          const grain = (seed >>> 24) & 0x3f;
          data[i] = ((x * 255) / w + grain) & 0xff;
          data[i + 1] = ((y * 255) / h + grain) & 0xff;
          data[i + 2] = (128 + grain) & 0xff;
          data[i + 3] = 255;
        }
      }
      ctx.putImageData(noise, 0, 0);
      const files: File[] = [];
      for (let k = 0; k < count; k++) {
        ctx.fillStyle = `hsl(${k * 18}, 70%, 50%)`;
        ctx.fillRect(k * 100, 0, 100, 100);
        files.push(new File([await canvas.convertToBlob({ type: "image/jpeg", quality: 0.85 })], `photo-${k}.jpg`, { type: "image/jpeg" }));
      }
      (window as unknown as { __photos: File[] }).__photos = files;
      return files.reduce((n, f) => n + f.size, 0);
    }, COUNT);

    const result = await page.evaluate(
      async ({ count, edits, guard }) => {
        const longest: number[] = [];
        const observer = new PerformanceObserver((list) => {
          for (const e of list.getEntries()) longest.push(e.duration);
        });
        observer.observe({ type: "longtask" });
        const engine = window.__qs.engine!;
        const input = document.querySelector<HTMLInputElement>('input[type="file"][multiple]')!;
        const transfer = new DataTransfer();
        for (const f of (window as unknown as { __photos: File[] }).__photos) transfer.items.add(f);
        const start = performance.now();
        input.files = transfer.files;
        input.dispatchEvent(new Event("change", { bubbles: true }));
        while (engine.count() < count) {
          if (performance.now() - start > guard) {
            throw new Error(`${engine.count()} of ${count} inserted after ${guard} ms: ${document.querySelector(".toast")?.textContent ?? "no toast"}`);
          }
          await new Promise((r) => setTimeout(r, 20));
        }
        const inserted = performance.now() - start;
        // A few frames for the long tasks to be reported.
        for (let i = 0; i < 5; i++) await new Promise<void>((r) => requestAnimationFrame(() => r()));
        const insertTasks = [...longest];
        longest.length = 0;
        // The autosave that follows writes the scene back with the pictures'
        // data: the tasks of the next seconds.
        await new Promise((r) => setTimeout(r, 4000));
        const saveTasks = [...longest];
        longest.length = 0;
        const heap = () => (window.__qs.module as unknown as { HEAPU8: Uint8Array }).HEAPU8.buffer.byteLength;
        const afterInsert = heap();
        // Edits: half restyle a picture's border, half resize a picture.
        for (let i = 0; i < edits; i++) {
          engine.selectObjects([i % count]);
          if (i % 2) engine.setImageBorder(i % 4 === 1 ? "#b4a1ed" : "#ff8800", 2 + (i % 5));
          else engine.setImageSize(400 + i, null);
        }
        const afterEdits = heap();
        observer.disconnect();
        return {
          inserted,
          longestInsert: Math.max(0, ...insertTasks),
          longTasks: insertTasks.length,
          longestSave: Math.max(0, ...saveTasks),
          afterInsert,
          afterEdits,
          history: engine.historyLength(),
        };
      },
      { count: COUNT, edits: EDITS, guard: GUARD_MS },
    ).catch((e: unknown) => {
      // What the page said on the way tells a fault from a slow machine.
      if (browser.problems.length) console.error(`page problems: ${browser.problems.join("; ")}`);
      throw e;
    });
    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    const mb = (n: number) => `${(n / 1048576).toFixed(1)} MB`;
    console.log(`${COUNT} photographs of 4000 x 3000 (${mb(bytes)} of JPEG) through the picker`);
    console.log(`| inserted after | longest task | long tasks (> 50 ms) | longest task of the autosave after | engine memory after insertion | after ${EDITS} edits | growth |`);
    console.log("| --- | --- | --- | --- | --- | --- | --- |");
    const growth = ((result.afterEdits - result.afterInsert) / result.afterInsert) * 100;
    console.log(
      `| ${result.inserted.toFixed(0)} ms | ${result.longestInsert.toFixed(0)} ms | ${result.longTasks} | ${result.longestSave.toFixed(0)} ms | ${mb(result.afterInsert)} | ${mb(result.afterEdits)} | ${growth.toFixed(1)} % |`,
    );
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
