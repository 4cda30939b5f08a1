// The PDF reader in Chromium: pages of a PDF written by the test read by
// their numbers and ranges, each at its size; protected, broken and long
// documents; and the reader's files, all from the deployment.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { DIST, ROOT, startHarness, type Harness } from "./harness";
import { checkPdf, encryptPdf, writePdf, type PdfPage } from "./pdf_files";
import { buildPdfPage, PDF_PAGE_DIR, PDF_PAGE_PATH } from "./pdf_page";
import type { Measured } from "./pages/pdf_pages";

const RED = [255, 0, 0, 255];
const WHITE = [255, 255, 255, 255];

// Ten pages of different sizes and rotations, with the size of each as a
// placed picture: twice its points, unless its longer side would pass 3000.
const TEN: [PdfPage, number, number][] = [
  [{ width: 612, height: 792, lines: ["US Letter"] }, 1224, 1584],
  [{ width: 4000, height: 3000, lines: ["wide"] }, 3000, 2250],
  [{ width: 595, height: 842, lines: ["A4"] }, 1190, 1684],
  [{ width: 612, height: 792, rotate: 90, lines: ["Letter turned"] }, 1584, 1224],
  [{ width: 200, height: 100 }, 400, 200],
  [{ width: 14400, height: 7200 }, 3000, 1500],
  [{ width: 842, height: 595, rotate: 180, lines: ["upside down"] }, 1684, 1190],
  [{ width: 300, height: 7000 }, 129, 3000],
  [{ width: 500, height: 400, rotate: 270 }, 800, 1000],
  [{ width: 1000, height: 1000, lines: ["Chinese below"], chinese: true }, 2000, 2000],
];

describe("reading PDF pages", () => {
  let h: Harness;
  const requests: string[] = [];
  const ten = writePdf(TEN.map(([page]) => page));
  const base64 = (bytes: Buffer) => bytes.toString("base64");

  const read = (bytes: Buffer, selection: string, longest?: number) =>
    h.page.evaluate(([data, text, side]) => window.pdfTest.read(data, "ten.pdf", text, side), [base64(bytes), selection, longest] as const);

  before(async () => {
    checkPdf(ten);
    await buildPdfPage();
    h = await startHarness({ mounts: { [PDF_PAGE_PATH]: PDF_PAGE_DIR } });
    h.context.on("request", (request) => requests.push(request.url()));
    await h.page.goto(`${h.origin}${PDF_PAGE_PATH}`);
    await h.page.waitForSelector("body[data-ready]", { state: "attached" });
  });
  after(async () => {
    await h?.close();
  });

  test("pages chosen by number and range, in page order, each its size on white with its red corner", async () => {
    const got = await read(ten, "9, 2-4,3 ,6");
    assert.ok(Array.isArray(got), JSON.stringify(got));
    assert.deepEqual(
      got.map((p: Measured) => [p.name, p.page, p.png, p.width, p.height]),
      [2, 3, 4, 6, 9].map((n) => ["ten.pdf", n, true, TEN[n - 1]![1], TEN[n - 1]![2]]),
    );
    for (const p of got) {
      assert.deepEqual(p.topLeft, RED, `page ${p.page}: the top-left corner as shown`);
      assert.deepEqual(p.bottomRight, WHITE, `page ${p.page}: drawn on white`);
    }
  });

  test("all ten pages", async () => {
    const got = await read(ten, "1-10");
    assert.ok(Array.isArray(got), JSON.stringify(got));
    assert.deepEqual(
      got.map((p: Measured) => [p.page, p.width, p.height]),
      TEN.map(([, width, height], i) => [i + 1, width, height]),
    );
    assert.ok(got.every((p: Measured) => String(p.topLeft) === String(RED) && String(p.bottomRight) === String(WHITE)));
  });

  test("a preview at 480 pixels: the Letter page 371 x 480", async () => {
    const got = await read(ten, "1", 480);
    assert.ok(Array.isArray(got), JSON.stringify(got));
    assert.deepEqual([got[0]!.width, got[0]!.height], [371, 480]);
  });

  test("the reader's files come from the deployment: its worker module beside its script, and the character maps", () => {
    const outside = requests.filter((url) => !url.startsWith(h.origin + "/") && !url.startsWith("data:") && !url.startsWith("blob:"));
    assert.deepEqual(outside, []);
    assert.ok(requests.some((url) => /\/assets\/pdf-reader-[A-Z0-9]+\.js$/.test(url)), "the reader's script");
    assert.ok(requests.some((url) => /\/assets\/pdf-worker-[A-Z0-9]+\.js$/.test(url)), "its worker module");
    const resources = requests.filter((url) => url.includes("/pdfreader/")).join("\n");
    assert.ok(requests.includes(`${h.origin}/pdfreader/cmaps/UniGB-UCS2-H.bcmap`), resources);
    // Times-Roman, named but not embedded, is drawn with the reader's own
    // standard font rather than one of this machine.
    assert.ok(requests.includes(`${h.origin}/pdfreader/standard_fonts/FoxitSerif.pfb`), resources);
  });

  test("the build copies the reader's character maps, standard fonts and decoders unchanged, with its licence", () => {
    const reader = path.join(ROOT, "node_modules/pdfjs-dist");
    for (const folder of ["cmaps", "standard_fonts", "wasm"]) {
      const files = readdirSync(path.join(reader, folder)).sort();
      assert.deepEqual(readdirSync(path.join(DIST, "pdfreader", folder)).sort(), files, folder);
      for (const file of files) assert.ok(readFileSync(path.join(DIST, "pdfreader", folder, file)).equals(readFileSync(path.join(reader, folder, file))), `${folder}/${file}`);
    }
    assert.ok(readFileSync(path.join(DIST, "pdfreader/LICENSE")).equals(readFileSync(path.join(reader, "LICENSE"))));
    const { version } = JSON.parse(readFileSync(path.join(reader, "package.json"), "utf8")) as { version: string };
    assert.equal(readFileSync(path.join(DIST, "pdfreader/VERSION"), "utf8"), `pdfjs-dist ${version}\n`);
  });

  test("a document protected by a password gives its message and no picture", async () => {
    assert.deepEqual(await read(encryptPdf(ten), "1"), { error: "This PDF is password protected. Import an unlocked copy." });
  });

  test("a broken file gives its message and no picture", async () => {
    const unreadable = { error: "Could not read this PDF. Try an unprotected PDF file." };
    assert.deepEqual(await read(Buffer.from("this is not a PDF file at all\n"), "1"), unreadable);
    assert.deepEqual(await read(Buffer.alloc(0), "1"), unreadable);
    assert.deepEqual(await read(Buffer.from("%PDF-1.7\n%%EOF\n"), "1"), unreadable);
    assert.deepEqual(await read(Buffer.from("%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"), "1"), unreadable);
  });

  test("a selection that is not one, or names pages the document lacks, gives its message and no picture", async () => {
    assert.deepEqual(await read(ten, ""), { error: "Use page numbers or ranges, such as 1, 3-5." });
    assert.deepEqual(await read(ten, "1;2"), { error: "Use page numbers or ranges, such as 1, 3-5." });
    assert.deepEqual(await read(ten, "2, 11"), { error: "Choose pages from 1 to 10." });
    assert.deepEqual(await read(ten, "4-2"), { error: "Choose pages from 1 to 10." });
  });

  test("a document longer than the limit is read by a range of at most 50 pages", async () => {
    const long = writePdf(Array.from({ length: 60 }, () => ({ width: 50, height: 50 })));
    assert.deepEqual(await read(long, "1-60"), { error: "Import up to 50 pages at a time." });
    assert.deepEqual(await read(long, "1-30, 31-51"), { error: "Import up to 50 pages at a time." });
    const got = await read(long, "11-60");
    assert.ok(Array.isArray(got), JSON.stringify(got));
    assert.deepEqual(
      got.map((p: Measured) => p.page),
      Array.from({ length: 50 }, (_, i) => i + 11),
    );
    assert.ok(got.every((p: Measured) => p.width === 100 && p.height === 100));
  });

  test("the caller's bytes stay as they were", async () => {
    const same = await h.page.evaluate(async (data) => {
      const bytes = window.pdfTest.bytesOf(data);
      const length = bytes.byteLength;
      await window.pdfTest.readPdfPages(bytes, "ten.pdf", "5");
      return bytes.byteLength === length && bytes[0] === 0x25;
    }, base64(ten));
    assert.ok(same);
  });

  test("no page problem reached the console", () => {
    assert.deepEqual(
      h.problems.filter((p) => !p.includes("favicon")),
      [],
    );
  });
});
