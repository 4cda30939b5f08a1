// Makes the README's picture of the workspace: the built page (dist/) in
// Debian's Chromium at 1440 × 900, a starter drawn from the welcome
// overlay and one of its arrows selected, written to docs/workspace.png
// (or the file given). `--light` takes the light theme.
//
//   node scripts/docs-screenshot.mjs [--light] [file.png]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const light = args.includes("--light");
const out = path.resolve(args.find((a) => !a.startsWith("--")) ?? path.join(root, "docs/workspace.png"));

const server = spawn(process.execPath, [path.join(root, "scripts/serve.mjs"), path.join(root, "dist"), "0"], { stdio: ["ignore", "pipe", "inherit"] });
/** @type {string} */
const origin = await new Promise((resolve, reject) => {
  let text = "";
  server.stdout.on("data", (chunk) => {
    text += chunk;
    const m = /http:\/\/127\.0\.0\.1:\d+/.exec(text);
    if (m) resolve(m[0]);
  });
  server.on("exit", () => reject(new Error("the server ended before it printed its address")));
});

const profile = mkdtempSync(path.join(tmpdir(), "qs-docs-"));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.QS_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
  headless: true,
  viewport: { width: 1440, height: 900 },
});
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${origin}/`);
  await page.evaluate((theme) => localStorage.setItem("quilorasketch:prefs", JSON.stringify({ theme })), light ? "light" : "dark");
  await page.reload();
  await page.waitForFunction(() => typeof window.__qs === "object");
  await page.evaluate(() => window.__qs.ready);
  await page.waitForSelector(".startup-splash", { state: "detached" });
  await page.click('.welcome-starters button[data-starter="brainstorm"]');
  await page.waitForFunction(() => (window.__qs.engine?.count() ?? 0) > 0);
  // One arrow of the starter selected (QS_DOCS_PICK, the element's index),
  // so that its properties show; then
  // the toast gone and the scene stored.
  await page.evaluate((pick) => window.__qs.engine?.selectObjects([pick]), Number(process.env.QS_DOCS_PICK ?? 4));
  await page.waitForSelector(".toast", { state: "detached" });
  await page.waitForFunction(() => document.querySelector(".document-meta > span > i")?.className === "saved-dot");
  // Two frames: the selection and the panel drawn.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({ path: out });
  console.log(`docs-screenshot: ${path.relative(root, out)}`);
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
  server.kill();
}
