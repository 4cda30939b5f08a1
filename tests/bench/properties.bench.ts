// Browser benchmark of the floating properties panel: 1,000 rectangles
// selected together, and a change notification of the engine (an empty
// style change, which changes nothing of the scene and draws nothing) that re-derives and re-renders the
// whole panel, from the notification to the panel drawn anew; and the
// engine's part of that, the selection's property record taken and read. Also the
// same with one element selected, and a selection dragged across the view
// with the panel following it (frame interval and work per frame).
//
//   npm run build && npm run bench:browser
import { DIST, launchBrowser, serveStatic } from "../e2e/harness";

const ELEMENTS = 1000;
const RUNS = 60;

async function main(): Promise<void> {
  const server = await serveStatic({ "/": DIST });
  const browser = await launchBrowser({ width: 1440, height: 900, deviceScaleFactor: 1 });
  try {
    const { page } = browser;
    await page.goto(`${server.origin}/`);
    await page.waitForFunction(() => typeof window.__qs === "object");
    await page.evaluate(() => window.__qs.ready);
    const measure = (count: number) =>
      page.evaluate(
        async ({ count, runs }) => {
          const objects = Array.from({ length: count }, (_, i) => ({
            type: "Rect",
            version: "7.4.0",
            originX: "left",
            originY: "top",
            left: 40 + (i % 40) * 24,
            top: 120 + Math.floor(i / 40) * 24,
            width: 18,
            height: 18,
            stroke: i % 2 ? "#ff0000" : "#00ff00",
            strokeWidth: 2,
            fill: "transparent",
            qsKind: "rect",
            qsId: `r${i}`,
          }));
          const engine = window.__qs.engine!;
          await engine.loadSceneJSON(JSON.stringify({ version: "7.4.0", objects, background: "transparent" }));
          engine.selectObjects(objects.map((_, i) => i));
          // A macrotask without the timer clamp: Preact has rendered by then.
          const channel = new MessageChannel();
          const settle = () => new Promise<void>((resolve) => {
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
          });
          await new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
          await settle();
          const panel = document.querySelector(".properties-panel-float .property-controls");
          if (!panel) throw new Error("the panel is not shown");
          const times: number[] = [];
          for (let i = 0; i < runs; i++) {
            const label = document.querySelector(".properties-panel-float [data-row=count] .prop-label");
            const start = performance.now();
            engine.setStyle({});
            await settle();
            times.push(performance.now() - start);
            if (!label?.isConnected) throw new Error("the panel was rebuilt, not re-rendered");
          }
          const bound = engine.wasm as unknown as { selectionProperties(): string };
          const record: number[] = [];
          for (let i = 0; i < runs; i++) {
            const start = performance.now();
            JSON.parse(bound.selectionProperties());
            record.push(performance.now() - start);
          }
          times.sort((a, b) => a - b);
          record.sort((a, b) => a - b);
          return {
            median: times[Math.floor(times.length / 2)]!,
            p95: times[Math.floor(times.length * 0.95)]!,
            record: record[Math.floor(record.length / 2)]!,
            count: document.querySelector(".properties-panel-float [data-row=count] .prop-label")!.textContent,
          };
        },
        { count, runs: RUNS },
      );
    const many = await measure(ELEMENTS);
    const one = await measure(1);
    if (many.count !== `${ELEMENTS} selected`) throw new Error(`the panel counts ${many.count}`);

    // Dragging the selection of 1,000 across the view, the panel following.
    const drag = await page.evaluate(async () => {
      const engine = window.__qs.engine!;
      const objects = Array.from({ length: 1000 }, (_, i) => ({ type: "Rect", version: "7.4.0", originX: "left", originY: "top", left: 40 + (i % 40) * 12, top: 200 + Math.floor(i / 40) * 12, width: 9, height: 9, stroke: "#ffffff", strokeWidth: 2, fill: "transparent", qsKind: "rect", qsId: `d${i}` }));
      await engine.loadSceneJSON(JSON.stringify({ version: "7.4.0", objects, background: "transparent" }));
      engine.selectObjects(objects.map((_, i) => i));
      await new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve())));
      const canvas = engine.canvas;
      const rect = canvas.getBoundingClientRect();
      const at = (x: number, y: number, buttons: number) => ({ clientX: rect.left + x, clientY: rect.top + y, button: 0, buttons, pointerId: 1, pointerType: "mouse", isPrimary: true, bubbles: true });
      engine.resetFrameStats();
      canvas.dispatchEvent(new PointerEvent("pointerdown", at(44, 204, 1)));
      const intervals: number[] = [];
      let last = performance.now();
      for (let i = 1; i <= 90; i++) {
        await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
        canvas.dispatchEvent(new PointerEvent("pointermove", at(44 + i * 4, 204 + i * 2, 1)));
        const now = performance.now();
        intervals.push(now - last);
        last = now;
      }
      canvas.dispatchEvent(new PointerEvent("pointerup", at(44 + 360, 204 + 180, 0)));
      intervals.sort((a, b) => a - b);
      const stats = engine.frameStats();
      return { median: intervals[45]!, p95: intervals[Math.floor(intervals.length * 0.95)]!, stats };
    });

    if (browser.problems.length) console.warn(`page problems: ${browser.problems.join("; ")}`);
    console.log("The properties panel after a change notification (notification to panel re-rendered)");
    console.log("| selected | median | p95 | property record, median |");
    console.log("| --- | --- | --- | --- |");
    console.log(`| ${ELEMENTS} | ${many.median.toFixed(2)} ms | ${many.p95.toFixed(2)} ms | ${many.record.toFixed(2)} ms |`);
    console.log(`| 1 | ${one.median.toFixed(2)} ms | ${one.p95.toFixed(2)} ms | ${one.record.toFixed(2)} ms |`);
    console.log(`Dragging ${ELEMENTS} selected elements with the panel following: frame interval median ${drag.median.toFixed(1)} ms, p95 ${drag.p95.toFixed(1)} ms; frame stats ${JSON.stringify(drag.stats)}`);
    if (many.median >= 4) console.warn(`the panel takes ${many.median.toFixed(2)} ms, above the 4 ms aim`);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
