// Draws the PNG application icons of web/ from web/icon.svg in Debian's
// Chromium (QS_CHROMIUM names another): corners outside the plate stay
// transparent. Run again after a change of icon.svg; the PNGs are kept in
// the repository.
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(root, "web");
/** @type {[string, number][]} */
const SIZES = [
  ["favicon-32.png", 32],
  ["favicon.png", 128],
  ["apple-touch-icon.png", 180],
  ["icon-192.png", 192],
  ["icon-512.png", 512],
];

const svg = readFileSync(path.join(web, "icon.svg"), "utf8");
const browser = await chromium.launch({ executablePath: process.env.QS_CHROMIUM ?? "/usr/bin/chromium", args: ["--headless", "--no-sandbox", "--disable-gpu"] });
try {
  for (const [name, size] of SIZES) {
    const page = await browser.newPage({ viewport: { width: size, height: size }, deviceScaleFactor: 1 });
    const sized = svg.replace(/width="512" height="512"/, `width="${size}" height="${size}"`);
    await page.setContent(`<!doctype html><html><body style="margin:0;background:transparent">${sized}</body></html>`);
    const png = await page.locator("svg").screenshot({ omitBackground: true });
    writeFileSync(path.join(web, name), png);
    await page.close();
    console.log(`render-icons: web/${name} (${size} × ${size})`);
  }
} finally {
  await browser.close();
}
