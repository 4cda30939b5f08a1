// Opening share links of growing length in headless Chromium: the time
// from the start of the navigation to the link opened (the drawing loaded
// and stored as "Shared sketch", the address cleaned), and how much of it
// passes before the page's first script runs. Links are editable links of
// generated drawings (noise-like numbers, which compress about 3:1); each
// length is opened three times in a fresh workspace, the median is shown.
//
//   npm run build && npm run bench:browser link_open
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { DIST, launchBrowser, serveStatic } from "../e2e/harness";
import { MAX_MADE_LINK_CHARS, MAX_SHARE_LINK_CHARS, encodeSharePayload } from "../../store/share_link";
import { generatedScene } from "../../store/test_scenes";

const RUNS = 3;
// Elements of the generated drawing per character of its link, about.
const CHARS_PER_ELEMENT = 520;
const LENGTHS = [128 * 1024, MAX_MADE_LINK_CHARS, 512 * 1024, 1024 * 1024, 1536 * 1024, MAX_SHARE_LINK_CHARS - 64 * 1024];

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

// The encoded text of an editable link of about `chars` characters, at
// most that many.
function linkOfLength(chars: number): { encoded: string; elements: number } {
  let elements = Math.max(1, Math.floor(chars / CHARS_PER_ELEMENT));
  let encoded = encodeSharePayload(generatedScene(elements), false);
  while (encoded.length > chars && elements > 1) {
    elements = Math.max(1, Math.floor(elements * (chars / encoded.length) * 0.995));
    encoded = encodeSharePayload(generatedScene(elements), false);
  }
  return { encoded, elements };
}

const server = await serveStatic({ "/": DIST, "/fixtures/": path.join(process.cwd(), "tests/e2e/fixtures") });
const profile = mkdtempSync(path.join(tmpdir(), "qs-bench-link-"));
const browser = await launchBrowser({ width: 1280, height: 800, profileDir: profile });
try {
  const page = browser.page;
  // When the page cleans the address, and when its first script ran, in
  // the page's time (from the start of the navigation).
  await browser.context.addInitScript(() => {
    const marks: { firstScript: number; opened?: number } = { firstScript: performance.now() };
    (window as unknown as { __linkMarks: typeof marks }).__linkMarks = marks;
    const replace = history.replaceState.bind(history);
    history.replaceState = (...args: Parameters<History["replaceState"]>) => {
      replace(...args);
      marks.opened ??= performance.now();
    };
  });
  console.log("share links opened in headless Chromium (median of 3; times from the start of the navigation)");
  console.log("| link | elements | before the page's first script | link opened |");
  console.log("|---|---|---|---|");
  for (const length of LENGTHS) {
    const { encoded, elements } = linkOfLength(length);
    const first: number[] = [];
    const opened: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      await page.goto(`${server.origin}/fixtures/blank.html`);
      await page.evaluate(async () => {
        localStorage.clear();
        await new Promise<void>((resolve, reject) => {
          const request = indexedDB.deleteDatabase("quilora-sketch");
          request.onsuccess = () => resolve();
          request.onerror = () => reject(request.error);
        });
      });
      await page.goto(`${server.origin}/#sketch=${encoded}`, { waitUntil: "commit", timeout: 600_000 });
      await page.waitForFunction(() => typeof window.__qs === "object", null, { timeout: 600_000 });
      await page.evaluate(() => window.__qs.ready);
      const marks = await page.evaluate(() => {
        const { firstScript, opened } = (window as unknown as { __linkMarks: { firstScript: number; opened?: number } }).__linkMarks;
        return { firstScript, opened, count: window.__qs.engine?.count() ?? 0 };
      });
      if (marks.opened === undefined || marks.count !== elements) throw new Error(`the link of ${encoded.length} characters did not open: ${JSON.stringify(marks)}`);
      first.push(marks.firstScript);
      opened.push(marks.opened);
    }
    console.log(`| ${(encoded.length / 1024).toFixed(0)} Ki characters | ${elements} | ${(median(first) / 1000).toFixed(2)} s | ${(median(opened) / 1000).toFixed(2)} s |`);
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
