// Every icon of the table drawn in the browser: one frame, outlines that
// lie on the 24-unit grid, and the colour of the text around them.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import * as esbuild from "esbuild";

import { DIST, ROOT, startHarness, type Harness } from "./harness";

const PAGE_DIR = path.join(ROOT, "build/ts-tests/icon-gallery");

// Builds the gallery beside a page that links the workspace's built style
// sheet.
async function buildGallery(): Promise<void> {
  mkdirSync(PAGE_DIR, { recursive: true });
  await esbuild.build({
    absWorkingDir: ROOT,
    entryPoints: ["tests/e2e/pages/icon_gallery.tsx"],
    outfile: path.join(PAGE_DIR, "gallery.js"),
    bundle: true,
    format: "esm",
    platform: "browser",
    jsx: "automatic",
    jsxImportSource: "preact",
    logLevel: "warning",
  });
  const sheet = readdirSync(path.join(DIST, "assets")).find((name) => /^app-.*\.css$/.test(name));
  assert.ok(sheet, "the style sheet is built");
  writeFileSync(
    path.join(PAGE_DIR, "index.html"),
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,">` +
      `<link rel="stylesheet" href="/assets/${sheet}"></head><body><div id="gallery"></div><script type="module" src="./gallery.js"></script></body></html>`,
  );
}

interface Drawn {
  name: string;
  frame: string[];
  parts: string[];
  bbox: [number, number, number, number];
  stroke: { plain: string; twice: string[]; active: string; disabled: string };
  colour: { plain: string; active: string; disabled: string };
}

describe("the icon set", () => {
  let h: Harness;
  let drawn: Drawn[];
  before(async () => {
    await buildGallery();
    h = await startHarness({ mounts: { "/gallery/": PAGE_DIR } });
    await h.page.goto(`${h.origin}/gallery/`);
    await h.page.waitForSelector("[data-icon]");
    drawn = await h.page.evaluate(() =>
      Array.from(document.querySelectorAll<HTMLElement>("[data-icon]"), (section) => {
        const svg = section.querySelector<SVGSVGElement>(".plain svg")!;
        const box = svg.getBBox();
        const stroke = (el: Element | null) => (el ? getComputedStyle(el).stroke : "none");
        const colour = (el: Element) => getComputedStyle(el).color;
        const [active, disabled] = section.querySelectorAll("button");
        return {
          name: section.dataset.icon!,
          frame: ["width", "height", "viewBox", "fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin"].map((a) => `${a}=${svg.getAttribute(a)}`),
          parts: Array.from(svg.children, (c) => c.tagName + (c.hasAttribute("fill") || c.hasAttribute("stroke") ? " coloured" : "")),
          bbox: [box.x, box.y, box.width, box.height],
          stroke: {
            plain: stroke(svg),
            twice: Array.from(section.querySelectorAll(".twice svg"), stroke),
            active: stroke(active!.querySelector("svg")),
            disabled: stroke(disabled!.querySelector("svg")),
          },
          colour: { plain: colour(section.querySelector(".plain")!), active: colour(active!), disabled: colour(disabled!) },
        } as Drawn;
      }),
    );
  });
  after(async () => {
    await h?.close();
  });

  test("all 44 icons render", () => {
    assert.equal(drawn.length, 44);
  });

  test("each in the one frame: 17 px, a 24-unit view box, round 1.7-unit outlines in the text colour", () => {
    const frame = ["width=17", "height=17", "viewBox=0 0 24 24", "fill=none", "stroke=currentColor", "stroke-width=1.7", "stroke-linecap=round", "stroke-linejoin=round"];
    assert.deepEqual(
      drawn.filter((d) => d.frame.join() !== frame.join()).map((d) => d.name),
      [],
    );
  });

  test("each draws outlines only, within the view box", () => {
    for (const d of drawn) {
      assert.ok(d.parts.length > 0 && d.parts.every((p) => ["rect", "circle", "path"].includes(p)), `${d.name}: ${d.parts.join(", ")}`);
      const [x, y, w, hgt] = d.bbox;
      assert.ok(w > 0 || hgt > 0, `${d.name} has extent`);
      assert.ok(x >= 0 && y >= 0 && x + w <= 24 && y + hgt <= 24, `${d.name} lies within the view box: ${d.bbox.join(", ")}`);
    }
  });

  test("each takes the colour of its surroundings: plain text, an active tool, a disabled button", () => {
    for (const d of drawn) {
      assert.equal(d.stroke.plain, "rgb(10, 20, 30)", d.name);
      assert.equal(d.stroke.active, d.colour.active, d.name);
      assert.equal(d.stroke.disabled, d.colour.disabled, d.name);
    }
    assert.equal(drawn[0]!.colour.active, "rgb(214, 199, 255)");
    assert.notEqual(drawn[0]!.colour.disabled, drawn[0]!.colour.active);
  });

  test("the same drawing shows wherever it is inserted", () => {
    for (const d of drawn) assert.equal(d.stroke.twice.length, 2, d.name);
  });
});
