// The handwriting fonts in Chromium: the ten faces the workspace loads
// before its first render, their advances, the fallback to "Patrick Hand",
// the files as served, and the lettering page.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { ROOT, startHarness, type Harness } from "./harness";
import { openWorkspace } from "./workspace";

const FAMILIES = [
  "Patrick Hand",
  "Quilora Field",
  "Quilora Field Sketch",
  "Quilora Field Rough",
  "Quilora Scribble",
  "Quilora Scribble Sketch",
  "Quilora Scribble Rough",
  "Quilora Fast",
  "Quilora Fast Sketch",
  "Quilora Fast Rough",
];
const PATRICK_HAND_SHA256 = "496937dafcb18bf2c2f624ed02c8f7f4d47bd1e4e6e5646c42b6cfd873c6b13c";

// Every character of the own families.
const OWN_SET = (() => {
  const ranges: [number, number][] = [
    [0x20, 0x7e], [0xa0, 0xa0], [0xc0, 0xc5], [0xc7, 0xcf], [0xd1, 0xd7], [0xd9, 0xdd], [0xe0, 0xe5], [0xe7, 0xef],
    [0xf1, 0xf6], [0xf9, 0xfd], [0xff, 0x10f], [0x112, 0x125], [0x128, 0x130], [0x134, 0x137], [0x139, 0x13e],
    [0x143, 0x148], [0x14c, 0x151], [0x154, 0x165], [0x168, 0x17e], [0x2013, 0x2014], [0x2018, 0x2019],
    [0x201c, 0x201d], [0x2022, 0x2022], [0x2026, 0x2026],
  ];
  return ranges.flatMap(([a, b]) => Array.from({ length: b - a + 1 }, (_, i) => String.fromCodePoint(a + i))).join("");
})();

// Console errors and warnings about fonts (a file the browser refused).
function watchFontWarnings(h: Harness): string[] {
  const seen: string[] = [];
  h.page.on("console", (msg) => {
    if ((msg.type() === "warning" || msg.type() === "error") && /font|OTS/i.test(msg.text())) seen.push(msg.text());
  });
  return seen;
}

describe("the handwriting fonts in the workspace", () => {
  let h: Harness;
  let fontWarnings: string[];
  before(async () => {
    h = await startHarness();
    fontWarnings = watchFontWarnings(h);
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  test("all ten faces are loaded before the workspace shows, with no decoding warning", async () => {
    const faces = await h.page.evaluate(() => [...document.fonts].map((f) => [f.family.replace(/^"|"$/g, ""), f.status]));
    assert.deepEqual(faces.sort(), FAMILIES.map((f) => [f, "loaded"]).sort());
    assert.deepEqual(fontWarnings, []);
    assert.deepEqual(h.problems, []);
  });

  // Widths of a text in a font, measured on a canvas at 1000 px, so one
  // pixel is one font unit.
  function widths(fonts: string[], text: string): Promise<number[]> {
    return h.page.evaluate(
      ({ fonts, text }) => {
        const ctx = document.createElement("canvas").getContext("2d")!;
        return fonts.map((font) => {
          ctx.font = `1000px ${font}`;
          return ctx.measureText(text).width;
        });
      },
      { fonts, text },
    );
  }

  test("the three cuts of a family advance alike, character by character", async () => {
    const chars = [...OWN_SET];
    for (const family of ["Quilora Field", "Quilora Scribble", "Quilora Fast"]) {
      const cuts = [family, `${family} Sketch`, `${family} Rough`].map((f) => `"${f}"`);
      const per = await h.page.evaluate(
        ({ cuts, chars }) => {
          const ctx = document.createElement("canvas").getContext("2d")!;
          return cuts.map((font) => {
            ctx.font = `1000px ${font}`;
            return chars.map((c) => ctx.measureText(c).width);
          });
        },
        { cuts, chars },
      );
      assert.deepEqual(per[1], per[0], `${family} Sketch`);
      assert.deepEqual(per[2], per[0], `${family} Rough`);
    }
  });

  test("the own families draw their own advances, not the fallback's", async () => {
    const cases: [string, string, number][] = [
      ['"Quilora Field"', "m", 801],
      ['"Quilora Scribble"', "m", 801],
      ['"Quilora Field"', "a", 558],
      ['"Quilora Scribble"', "a", 573],
      ['"Quilora Scribble Rough"', "r", 429],
      ['"Quilora Fast"', "@", 763],
      ['"Quilora Fast Sketch"', "A", 428],
      ['"Quilora Field"', "\u00a0", 290],
      ['"Quilora Fast"', " ", 290],
    ];
    for (const [font, text, want] of cases) {
      assert.equal(Math.round((await widths([font], text))[0]!), want, `${text} in ${font}`);
    }
  });

  test("a character outside the 266 falls to Patrick Hand, the others stay in the own family", async () => {
    const stack = "'Quilora Field', 'Patrick Hand', cursive";
    for (const text of ["Ł", "ß", "€", "Ω"]) {
      const [inStack, inFallback, inOwn] = await widths([stack, "'Patrick Hand'", "'Quilora Field'"], text);
      assert.equal(inStack, inFallback, `${text} comes from Patrick Hand`);
      assert.ok(inOwn! > 0);
    }
    const [whole, own, fallback] = await widths([stack, "'Quilora Field'", "'Patrick Hand'"], "crème brûlée");
    assert.equal(whole, own, "crème brûlée is drawn wholly in the own family");
    assert.notEqual(own, fallback);
    // Łódź mixes the two: Ł from the fallback, ódź from the own family.
    const [word] = await widths([stack], "Łódź");
    const [l] = await widths(["'Patrick Hand'"], "Ł");
    const [rest] = await widths(["'Quilora Field'"], "ódź");
    assert.ok(Math.abs(word! - (l! + rest!)) < 0.01, `${word} = ${l} + ${rest}`);
  });

  test("the files as served: the fast cuts with and without the query, the fallback unchanged, both notices", async () => {
    const got = await h.page.evaluate(async () => {
      const bytes = async (url: string) => {
        const response = await fetch(url);
        return { status: response.status, type: response.headers.get("content-type"), data: Array.from(new Uint8Array(await response.arrayBuffer())) };
      };
      return {
        fast: await bytes("./fonts/QuiloraFast-Regular.ttf?v=2"),
        fastPlain: await bytes("./fonts/QuiloraFast-Regular.ttf"),
        patrick: await bytes("./fonts/PatrickHand-Regular.ttf"),
        notice: await (await fetch("./fonts/Quilora-LICENSE.txt")).text(),
        ofl: await (await fetch("./fonts/PatrickHand-OFL.txt")).text(),
      };
    });
    assert.equal(got.fast.status, 200);
    assert.equal(got.fast.type, "font/ttf");
    assert.deepEqual(got.fastPlain.data, got.fast.data);
    assert.equal(createHash("sha256").update(Buffer.from(got.patrick.data)).digest("hex"), PATRICK_HAND_SHA256);
    assert.match(got.notice, /derive from no\s+other font/);
    assert.match(got.ofl, /SIL OPEN FONT LICENSE Version 1\.1/);
  });
});

describe("the lettering page", () => {
  let h: Harness;
  let fontWarnings: string[];
  const missing: string[] = [];
  const samples = () => h.page.$$eval(".sample", (all) => all.map((s) => ({ text: s.textContent, elements: s.children.length, font: s.getAttribute("style") })));
  before(async () => {
    h = await startHarness({ width: 1280, height: 900 });
    fontWarnings = watchFontWarnings(h);
    h.page.on("response", (r) => {
      if (r.status() >= 400) missing.push(new URL(r.url()).pathname);
    });
    await h.page.goto(`${h.origin}/lettering.html`);
    await h.page.evaluate(() => document.fonts.ready);
  });
  after(async () => {
    await h?.close();
  });

  test("is served with its title and its five faces loaded", async () => {
    assert.equal(await h.page.title(), "Quilora — the lettering desk · Hollowquay");
    const faces = await h.page.evaluate(() => [...document.fonts].map((f) => [f.family, f.status]));
    assert.deepEqual(faces.sort(), [["Fast", "loaded"], ["FastRough", "loaded"], ["FastSketch", "loaded"], ["Field", "loaded"], ["Scribble", "loaded"]]);
    assert.deepEqual(fontWarnings, []);
    // The page names no icon, so the browser asks for one of its own.
    assert.deepEqual(
      missing.filter((p) => p !== "/favicon.ico"),
      [],
    );
    assert.equal(h.problems.filter((p) => !p.startsWith("console: Failed to load resource")).length, 0, h.problems.join("; "));
    assert.equal(await h.page.getByLabel("Try the fonts").inputValue(), "a quick thought, before I forget.");
    assert.deepEqual(await samples(), [
      { text: "a quick thought, before I forget.", elements: 0, font: "font-family:Fast" },
      { text: "sketch a little.", elements: 0, font: "font-family:Fast" },
      { text: "sketch a little.", elements: 0, font: "font-family:FastSketch" },
      { text: "sketch a little.", elements: 0, font: "font-family:FastRough" },
      { text: "a quick thought, before I forget.", elements: 0, font: "font-family:Field" },
      { text: "a quick thought, before I forget.", elements: 0, font: "font-family:Scribble" },
    ]);
    await h.page.screenshot({ path: path.join(ROOT, "build/lettering.png"), fullPage: true });
  });

  test("typed text replaces all six samples as plain text, markup included; the alphabet stays", async () => {
    const alphabet = await h.page.locator(".alphabet").innerHTML();
    const field = h.page.getByLabel("Try the fonts");
    const typed = '<b>bold</b> & <img src=x onerror="window.hit=1">';
    await field.fill("");
    await field.pressSequentially(typed);
    for (const s of await samples()) assert.deepEqual([s.text, s.elements], [typed, 0]);
    assert.equal(await h.page.evaluate(() => (window as unknown as { hit?: number }).hit), undefined);
    assert.equal(await h.page.locator(".alphabet").innerHTML(), alphabet);
    await field.fill("");
    for (const s of await samples()) assert.equal(s.text, "", "emptying the field empties every sample");
    await field.fill("crème brûlée");
    await h.page.screenshot({ path: path.join(ROOT, "build/lettering-typed.png") });
  });

  test("lies in the web root beside the entry page, names its fonts from the host's root", () => {
    const page = readFileSync(path.join(ROOT, "dist/lettering.html"), "utf8");
    const sources = [...page.matchAll(/src:url\(([^)]*)\)/g)].map((m) => m[1]);
    assert.deepEqual(sources, [
      "/fonts/QuiloraField-Regular.ttf",
      "/fonts/QuiloraScribble-Regular.ttf",
      "/fonts/QuiloraFast-Regular.ttf?v=2",
      "/fonts/QuiloraFastSketch-Regular.ttf?v=2",
      "/fonts/QuiloraFastRough-Regular.ttf?v=2",
    ]);
  });
});
