// Browser benchmark of the PDF reader in headless Chromium: 20 text-heavy
// US Letter pages (70 lines of 10-point text each) read as placed pages
// (1224 × 1584 pixels, the longest side at most 3000 and at most twice the
// points), five runs. It gives the time per page and the longest stretch
// in which the page's thread was held (the longest task the page ran, and
// the longest gap between the ticks of a 10 ms timer) while reading; the
// page's thread should never be held for more than 100 ms at a time.
//
//   npm run build && npm run bench:browser
import { startHarness } from "../e2e/harness";
import { proseLines, writePdf } from "../e2e/pdf_files";
import { buildPdfPage, PDF_PAGE_DIR, PDF_PAGE_PATH } from "../e2e/pdf_page";

const PAGES = 20;
const LINES = 70;
const RUNS = 5;

interface Run {
  total: number;
  longestTask: number;
  longestGap: number;
  pictures: number;
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

const pdf = writePdf(Array.from({ length: PAGES }, (_, i) => ({ width: 612, height: 792, fontSize: 10, lines: proseLines(LINES, i + 1) })));

await buildPdfPage();
const h = await startHarness({ mounts: { [PDF_PAGE_PATH]: PDF_PAGE_DIR } });
try {
  await h.page.goto(`${h.origin}${PDF_PAGE_PATH}`);
  await h.page.waitForSelector("body[data-ready]", { state: "attached" });
  // The reader's script is loaded on first use; load it before measuring.
  await h.page.evaluate(() => window.pdfTest.loadPdfReader());

  const runs: Run[] = [];
  for (let run = 0; run < RUNS; run++) {
    runs.push(
      await h.page.evaluate(
        async ([data, count]) => {
          const bytes = window.pdfTest.bytesOf(data);
          const tasks: number[] = [];
          const observer = new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) tasks.push(entry.duration);
          });
          observer.observe({ type: "longtask" });
          let longestGap = 0;
          let last = performance.now();
          const ticker = setInterval(() => {
            const now = performance.now();
            longestGap = Math.max(longestGap, now - last);
            last = now;
          }, 10);
          const start = performance.now();
          const pictures = await window.pdfTest.readPdfPages(bytes, "bench.pdf", `1-${count}`);
          const total = performance.now() - start;
          clearInterval(ticker);
          // Long tasks are reported a little after they end.
          await new Promise((resolve) => setTimeout(resolve, 50));
          observer.disconnect();
          return { total, longestTask: Math.max(0, ...tasks), longestGap, pictures: pictures.length };
        },
        [pdf.toString("base64"), PAGES] as const,
      ),
    );
  }
  for (const r of runs) if (r.pictures !== PAGES) throw new Error(`a run gave ${r.pictures} pictures`);
  const f = (ms: number) => `${ms.toFixed(0)} ms`;
  console.log(`PDF pages: ${PAGES} text-heavy US Letter pages at 1224 x 1584, ${RUNS} runs (median; worst in brackets)`);
  console.log(`  time per page        ${f(median(runs.map((r) => r.total / PAGES)))} (${f(Math.max(...runs.map((r) => r.total / PAGES)))})`);
  console.log(`  whole reading        ${f(median(runs.map((r) => r.total)))}`);
  console.log(`  longest task         ${f(median(runs.map((r) => r.longestTask)))} (${f(Math.max(...runs.map((r) => r.longestTask)))})`);
  console.log(`  longest timer gap    ${f(median(runs.map((r) => r.longestGap)))} (${f(Math.max(...runs.map((r) => r.longestGap)))})`);
} finally {
  await h.close();
}
