// Where exports are made: in the exports' worker, which loads the engine
// with the writers on first use, and on the page where there is no worker;
// both give the same files. The dialog shows how far an export has come.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { startHarness, watchProblems, type Harness } from "./harness";
import { openWorkspace } from "./workspace";

const SCENE = "/fixtures/exports.json";

const dialog = (page: Page) => page.locator('[role="dialog"][aria-label="Export & print"]');

// The file an export of `format` downloads (from the dialog's main button,
// or the frames' button of that kind).
async function exported(page: Page, format: string, frames?: string): Promise<Buffer> {
  await page.locator(".export-trigger").click();
  await dialog(page).waitFor();
  await dialog(page).locator('select[aria-label="Export format"]').selectOption(format);
  const coming = page.waitForEvent("download", { timeout: 300_000 });
  if (frames) await dialog(page).locator(".paper-frames button", { hasText: new RegExp(`^${frames}$`) }).click();
  else await dialog(page).locator(".paper-actions .btn-primary").first().click();
  const bytes = readFileSync(await (await coming).path());
  await dialog(page).waitFor({ state: "detached" });
  return bytes;
}

// The scripts the page has loaded so far, by file name without the hash.
function loaded(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .map((e) => new URL(e.name).pathname.split("/").pop() ?? "")
      .filter((name) => /\.(m?js|wasm)$/.test(name))
      .map((name) => name.replace(/-[A-Z0-9]{8}\.js$/, ".js")),
  );
}

describe("where exports are made", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await openWorkspace(h, SCENE);
  });
  after(async () => {
    await h?.close();
  });

  test("the writers are loaded with the first export, in the worker; without workers the page makes the same files", async () => {
    const first = await loaded(h.page);
    assert.ok(first.includes("qsengine.wasm"), first.join(", "));
    for (const lazy of ["qsexport.wasm", "qsexport.mjs", "export-worker.js", "share_link.js", "export_jobs.js"]) assert.ok(!first.includes(lazy), `${lazy} is not loaded at start`);
    const svg = await exported(h.page, "svg");
    const dxf = await exported(h.page, "dxf");
    const workers = h.page.workers().map((w) => new URL(w.url()).pathname);
    assert.ok(workers.some((p) => /\/export-worker-[A-Z0-9]+\.js$/.test(p)), workers.join(", "));
    // The worker loads the writers; the page does not.
    assert.ok(!(await loaded(h.page)).includes("qsexport.wasm"));
    assert.ok(svg.toString("utf8").includes("<svg"));

    // The same drawing in a page without workers.
    const page = await h.page.context().newPage();
    const problems = watchProblems(page);
    try {
      await page.addInitScript(() => {
        (window as unknown as { Worker: unknown }).Worker = undefined;
      });
      await page.goto(`${h.origin}/?scene=${encodeURIComponent(SCENE)}`);
      await page.waitForFunction(() => typeof window.__qs === "object");
      assert.equal(await page.evaluate(async () => (await window.__qs.ready, window.__qs.lastError)), "");
      assert.deepEqual(await exported(page, "svg"), svg);
      assert.deepEqual(await exported(page, "dxf"), dxf);
      assert.deepEqual(page.workers(), []);
      assert.ok((await loaded(page)).includes("qsexport.wasm"), "the page loaded the writers itself");
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

  // The frames' PDF rises frame by frame; a single picture rises in parts
  // as it is made, past reading the drawing.
  const shown: [string, string, string | undefined, number][] = [
    ["the frames as a PDF", "pdf", "PDF", 3],
    ["a PNG on paper", "png", undefined, 4],
  ];
  for (const [name, format, frames, steps] of shown) {
    test(`the dialog shows how far an export has come while it is made: ${name}`, async () => {
      await h.page.evaluate(() => {
        const seen: number[] = [];
        (window as unknown as { __progress: number[] }).__progress = seen;
        new MutationObserver(() => {
          const bar = document.querySelector<HTMLProgressElement>(".paper-progress progress");
          if (bar && seen[seen.length - 1] !== bar.value) seen.push(bar.value);
        }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      });
      const file = await exported(h.page, format, frames);
      assert.equal(file.toString("latin1", 0, 5), format === "pdf" ? "%PDF-" : "\x89PNG\r");
      const seen = await h.page.evaluate(() => (window as unknown as { __progress: number[] }).__progress);
      // It starts at nothing made and rises step by step.
      assert.equal(seen[0], 0, JSON.stringify(seen));
      assert.ok(seen.length >= steps, JSON.stringify(seen));
      for (let i = 1; i < seen.length; i++) assert.ok(seen[i]! > seen[i - 1]!, JSON.stringify(seen));
      assert.ok(seen[seen.length - 1]! <= 100);
    });
  }
});
