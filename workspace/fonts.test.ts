// The font tables and the start-up preload.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { fontCuts, fontFileName, fontStacks, ownFontFamilies, preloadFonts, preloadFamilies, styleSheetsSettled } from "./fonts";

describe("the font tables", () => {
  test("the nine own cuts, family by family", () => {
    assert.deepEqual(fontCuts, ["", " Sketch", " Rough"]);
    assert.deepEqual(ownFontFamilies, [
      "Quilora Field",
      "Quilora Field Sketch",
      "Quilora Field Rough",
      "Quilora Scribble",
      "Quilora Scribble Sketch",
      "Quilora Scribble Rough",
      "Quilora Fast",
      "Quilora Fast Sketch",
      "Quilora Fast Rough",
    ]);
  });

  test("the font stacks in key order", () => {
    assert.deepEqual(Object.entries(fontStacks), [
      ["field", "'Quilora Field', 'Patrick Hand', cursive"],
      ["scribble", "'Quilora Scribble', 'Patrick Hand', cursive"],
      ["hand", "'Patrick Hand', 'Comic Sans MS', cursive"],
      ["code", "'JetBrains Mono', 'Fira Code', monospace"],
      ["fast", "'Quilora Fast', 'Patrick Hand', sans-serif"],
      ["aptos", "'Aptos', 'Segoe UI', system-ui, sans-serif"],
    ]);
  });

  const files: [string, string][] = [
    ["Patrick Hand", "PatrickHand-Regular.ttf"],
    ["Quilora Field", "QuiloraField-Regular.ttf"],
    ["Quilora Scribble Sketch", "QuiloraScribbleSketch-Regular.ttf"],
    ["Quilora Fast Rough", "QuiloraFastRough-Regular.ttf"],
  ];
  for (const [family, file] of files) {
    test(`${family} lies in ${file}`, () => assert.equal(fontFileName(family), file));
  }
});

// A font set whose loads settle when the test says.
function heldFonts() {
  const asked: string[] = [];
  const settle = new Map<string, { ok: () => void; fail: () => void }>();
  const fonts = {
    load(font: string) {
      asked.push(font);
      return new Promise<unknown>((resolve, reject) => settle.set(font, { ok: () => resolve([]), fail: () => reject(new Error("NetworkError")) }));
    },
  };
  return { fonts, asked, settle };
}

describe("the start-up preload", () => {
  test("asks for the ten families at once at 16 px, the fallback first", () => {
    const { fonts, asked } = heldFonts();
    void preloadFonts(fonts);
    assert.deepEqual(asked, [
      '16px "Patrick Hand"',
      '16px "Quilora Field"',
      '16px "Quilora Field Sketch"',
      '16px "Quilora Field Rough"',
      '16px "Quilora Scribble"',
      '16px "Quilora Scribble Sketch"',
      '16px "Quilora Scribble Rough"',
      '16px "Quilora Fast"',
      '16px "Quilora Fast Sketch"',
      '16px "Quilora Fast Rough"',
    ]);
    assert.equal(preloadFamilies.length, 10);
  });

  test("settles only when every load has settled, failures included", async () => {
    const { fonts, asked, settle } = heldFonts();
    let done = false;
    const preload = preloadFonts(fonts).then(() => (done = true));
    const order = [...asked].reverse();
    for (const [i, font] of order.entries()) {
      if (i % 2) settle.get(font)!.ok();
      else settle.get(font)!.fail();
      await new Promise((resolve) => setImmediate(resolve));
      assert.equal(done, i === order.length - 1, `after ${i + 1} of ${order.length}`);
    }
    await preload;
  });

  test("a font set that throws for one family still settles", async () => {
    const fonts = {
      load(font: string) {
        if (font.includes("Rough")) throw new Error("SyntaxError");
        return Promise.resolve([]);
      },
    };
    await preloadFonts(fonts);
  });
});

// A document with linked style sheets, applied (a sheet) or pending.
function documentWith(applied: boolean[], readyState = "interactive") {
  const links = applied.map((on) => Object.assign(new EventTarget(), { sheet: on ? {} : null }));
  const win = new EventTarget();
  const doc = { readyState, defaultView: win, querySelectorAll: () => links } as unknown as Document;
  return { doc, links, win };
}

async function settledNow(p: Promise<void>): Promise<boolean> {
  let done = false;
  void p.then(() => (done = true));
  await new Promise((resolve) => setImmediate(resolve));
  return done;
}

describe("waiting for the style sheet that declares the faces", () => {
  test("an applied sheet is taken at once", async () => {
    assert.equal(await settledNow(styleSheetsSettled(documentWith([true, true]).doc)), true);
  });

  test("a pending sheet is waited for until it loads or fails", async () => {
    for (const event of ["load", "error"]) {
      const { doc, links } = documentWith([true, false, false]);
      const waiting = styleSheetsSettled(doc);
      assert.equal(await settledNow(waiting), false);
      links[1]!.dispatchEvent(new Event(event));
      assert.equal(await settledNow(waiting), false, "one sheet is still pending");
      links[2]!.dispatchEvent(new Event(event));
      assert.equal(await settledNow(waiting), true, event);
    }
  });

  test("after the window's load event every sheet has settled", async () => {
    assert.equal(await settledNow(styleSheetsSettled(documentWith([false], "complete").doc)), true);
    const { doc, win } = documentWith([false]);
    const waiting = styleSheetsSettled(doc);
    win.dispatchEvent(new Event("load"));
    assert.equal(await settledNow(waiting), true);
  });
});
