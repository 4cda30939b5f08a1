// Media intake in Chromium: files dropped on the canvas, a picture pasted
// from the clipboard, and the PDF page dialog for PDFs dropped or picked:
// pages chosen by range come in as pictures of their size, protected and
// broken files give their message and insert nothing.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { ROOT, startHarness, type Harness } from "./harness";
import { checkPdf, encryptPdf, writePdf, type PdfPage } from "./pdf_files";
import { hostOrigin, openWorkspace, records, setTheme, settledLook, toastTexts, until, untilToast, viewport, type SceneRecord } from "./workspace";

const SHOTS = path.join(ROOT, "build/screenshots");
const NOTHING_USABLE = "Choose a PNG, JPEG, WebP, GIF, SVG, AVIF, or PDF file.";
const PASSWORD = "This PDF is password protected. Import an unlocked copy.";
const UNREADABLE = "Could not read this PDF. Try an unprotected PDF file.";

interface DroppedFile {
  name: string;
  mimeType: string;
  buffer: Buffer;
}

// Ten pages of different sizes, with each page's size as a placed picture.
const TEN: [PdfPage, number, number][] = [
  [{ width: 612, height: 792, lines: ["US Letter"] }, 1224, 1584],
  [{ width: 4000, height: 3000 }, 3000, 2250],
  [{ width: 595, height: 842 }, 1190, 1684],
  [{ width: 612, height: 792, rotate: 90 }, 1584, 1224],
  [{ width: 200, height: 100 }, 400, 200],
  [{ width: 300, height: 400 }, 600, 800],
  [{ width: 842, height: 595 }, 1684, 1190],
  [{ width: 300, height: 7000 }, 129, 3000],
  [{ width: 500, height: 400, rotate: 270 }, 800, 1000],
  [{ width: 1000, height: 1000 }, 2000, 2000],
];
const ten: DroppedFile = { name: "ten.pdf", mimeType: "application/pdf", buffer: writePdf(TEN.map(([page]) => page)) };
const notes: DroppedFile = { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("just words") };

async function png(h: Harness, name: string, w: number, hgt: number): Promise<DroppedFile> {
  const base64 = await h.page.evaluate(
    async ({ w, hgt }) => {
      const canvas = new OffscreenCanvas(w, hgt);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#3366ff";
      ctx.fillRect(0, 0, w, hgt);
      const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    },
    { w, hgt },
  );
  return { name, mimeType: "image/png", buffer: Buffer.from(base64, "base64") };
}

const work = mkdtempSync(path.join(tmpdir(), "qs-intake-"));
after(() => rmSync(work, { recursive: true, force: true }));

// A real drop through the browser's input: the files lie on disk and the
// drag enters, moves over and drops at (x, y) of the drawing area.
async function drop(h: Harness, files: DroppedFile[], x: number, y: number): Promise<void> {
  const dir = mkdtempSync(path.join(work, "drop-"));
  const paths = files.map((f) => {
    const p = path.join(dir, f.name);
    writeFileSync(p, f.buffer);
    return p;
  });
  const [left, top] = await hostOrigin(h.page);
  const cdp = await h.context.newCDPSession(h.page);
  try {
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ["dragEnter", "dragOver", "drop"] as const) {
      await cdp.send("Input.dispatchDragEvent", { type, x: left + x, y: top + y, data });
    }
  } finally {
    await cdp.detach();
  }
}

function pictures(h: Harness): Promise<SceneRecord[]> {
  return records(h.page).then((all) => all.filter((r) => r.qsKind === "image"));
}

// The scene point under (x, y) of the drawing area.
async function sceneAt(h: Harness, x: number, y: number): Promise<[number, number]> {
  const [a, , , d, e, f] = (await viewport(h.page)) as [number, number, number, number, number, number];
  return [(x - e) / a, (y - f) / d];
}

const dialog = (page: Page) => page.getByRole("dialog", { name: "Import PDF pages" });
const placeButton = (page: Page) => dialog(page).getByRole("button", { name: "Place pages" });

async function dialogReady(page: Page, description: string): Promise<void> {
  await dialog(page).locator(".paper-description").first().filter({ hasText: description }).waitFor();
}

async function choosePages(page: Page, selection: string): Promise<void> {
  await dialog(page).getByLabel("PDF pages", { exact: true }).fill(selection);
  await placeButton(page).click();
}

async function pick(h: Harness, files: DroppedFile[]): Promise<void> {
  const chooser = h.page.waitForEvent("filechooser");
  await h.page.evaluate(() => window.__qs.app!.chooseTool("image"));
  await (await chooser).setFiles(files);
}

describe("media intake", () => {
  let h: Harness;
  before(async () => {
    checkPdf(ten.buffer);
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
  });
  after(async () => {
    await h?.close();
  });

  test("two pictures, a text file and a PDF dropped: pictures at the drop point, then the PDF's pages by range at the same point", async () => {
    await openWorkspace(h);
    await drop(h, [await png(h, "a.png", 200, 100), notes, await png(h, "b.png", 120, 80), ten], 300, 200);
    await untilToast(h.page, "Inserted 2 images");
    const point = await sceneAt(h, 300, 200);
    let made = await pictures(h);
    assert.deepEqual(
      made.map((r) => (r.qsMedia as { name: string }).name),
      ["a.png", "b.png"],
    );
    assert.ok(Math.abs((made[0]!.left as number) - point[0]) < 1 && Math.abs((made[0]!.top as number) - point[1]) < 1, JSON.stringify([made[0], point]));

    await dialogReady(h.page, "ten.pdf · 10 pages");
    await dialog(h.page).getByRole("img", { name: "Preview of PDF page 1" }).waitFor();
    assert.equal(await dialog(h.page).getByLabel("PDF pages", { exact: true }).inputValue(), "1");
    await choosePages(h.page, "9, 2-4,3 ,6");
    await untilToast(h.page, "Placed 5 PDF pages");
    await dialog(h.page).waitFor({ state: "detached" });
    made = (await pictures(h)).slice(2);
    assert.deepEqual(
      made.map((r) => [(r.qsMedia as { name: string; page?: number }).name, (r.qsMedia as { page?: number }).page, r.width, r.height]),
      [2, 3, 4, 6, 9].map((n) => ["ten.pdf", n, TEN[n - 1]![1], TEN[n - 1]![2]]),
    );
    assert.ok(Math.abs((made[0]!.left as number) - point[0]) < 1 && Math.abs((made[0]!.top as number) - point[1]) < 1);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "select");
  });

  test("a text file dropped alone changes nothing and says what can come in", async () => {
    await openWorkspace(h);
    await drop(h, [notes], 400, 300);
    await untilToast(h.page, NOTHING_USABLE);
    assert.deepEqual(await records(h.page), []);
    assert.equal(await dialog(h.page).count(), 0);
    // The page still shows the workspace: the drop did not open the file.
    assert.match(h.page.url(), new RegExp(`^${h.origin}`));
  });

  test("a picture pasted from the clipboard comes in at its size", async () => {
    await openWorkspace(h);
    await h.page.evaluate(async () => {
      const canvas = new OffscreenCanvas(90, 60);
      canvas.getContext("2d")!.fillRect(0, 0, 90, 60);
      const blob = await canvas.convertToBlob({ type: "image/png" });
      await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
    });
    await h.page.locator(".workspace-host > canvas").first().click({ position: { x: 5, y: 400 } });
    await h.page.keyboard.press("Control+v");
    await untilToast(h.page, "Inserted 1 image");
    const [p] = await pictures(h);
    assert.deepEqual([p!.width, p!.height], [90, 60]);
  });

  test("a PDF pasted opens the page dialog and its chosen page is placed", async () => {
    await openWorkspace(h);
    await h.page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const data = new DataTransfer();
      data.items.add(new File([bytes], "pasted.pdf", { type: "application/pdf" }));
      window.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    }, ten.buffer.toString("base64"));
    await dialogReady(h.page, "pasted.pdf · 10 pages");
    await choosePages(h.page, "5");
    await untilToast(h.page, "Placed 1 PDF page");
    const [p] = await pictures(h);
    assert.deepEqual([(p!.qsMedia as { page?: number }).page, p!.width, p!.height], [5, 400, 200]);
  });

  test("wrong selections keep the dialog open with their message; Cancel and Escape close it", async () => {
    await openWorkspace(h);
    await pick(h, [ten]);
    await dialogReady(h.page, "ten.pdf · 10 pages");
    const cases: [string, string][] = [
      ["", "Use page numbers or ranges, such as 1, 3-5."],
      ["1;2", "Use page numbers or ranges, such as 1, 3-5."],
      ["3-1", "Choose pages from 1 to 10."],
      ["11", "Choose pages from 1 to 10."],
    ];
    for (const [selection, message] of cases) {
      await choosePages(h.page, selection);
      await dialog(h.page).getByRole("alert").filter({ hasText: message }).waitFor();
    }
    assert.deepEqual(await records(h.page), []);
    await dialog(h.page).getByRole("button", { name: "Cancel" }).click();
    await dialog(h.page).waitFor({ state: "detached" });
    await pick(h, [ten]);
    await dialogReady(h.page, "ten.pdf · 10 pages");
    await h.page.keyboard.press("Escape");
    await dialog(h.page).waitFor({ state: "detached" });
    assert.deepEqual(await records(h.page), []);
  });

  test("a document of more pages than one import takes asks for a range", async () => {
    await openWorkspace(h);
    const long = { name: "long.pdf", mimeType: "application/pdf", buffer: writePdf(Array.from({ length: 60 }, () => ({ width: 100, height: 100 }))) };
    await pick(h, [long]);
    await dialogReady(h.page, "long.pdf · 60 pages");
    await choosePages(h.page, "1-60");
    await dialog(h.page).getByRole("alert").filter({ hasText: "Import up to 50 pages at a time." }).waitFor();
    await choosePages(h.page, "11-60");
    await untilToast(h.page, "Placed 50 PDF pages");
    assert.equal((await pictures(h)).length, 50);
  });

  test("protected and broken PDFs show their message, can only be cancelled and insert nothing", async () => {
    await openWorkspace(h);
    const cases: [DroppedFile, string][] = [
      [{ name: "locked.pdf", mimeType: "application/pdf", buffer: encryptPdf(ten.buffer) }, PASSWORD],
      [{ name: "broken.pdf", mimeType: "", buffer: Buffer.from("%PDF-1.7\nthis is no PDF at all") }, UNREADABLE],
    ];
    for (const [file, message] of cases) {
      await drop(h, [file], 200, 200);
      await dialog(h.page).getByRole("alert").filter({ hasText: message }).waitFor();
      assert.equal(await placeButton(h.page).isDisabled(), true, file.name);
      await dialog(h.page).getByRole("button", { name: "Cancel" }).click();
      await dialog(h.page).waitFor({ state: "detached" });
    }
    assert.deepEqual(await records(h.page), []);
    assert.deepEqual((await toastTexts(h.page)).filter((t) => t.startsWith("Inserted") || t.startsWith("Placed")), []);
  });

  test("two PDFs: the second gets its dialog after the first is placed", async () => {
    await openWorkspace(h);
    const one = { name: "one.pdf", mimeType: "application/pdf", buffer: writePdf([{ width: 200, height: 100 }]) };
    await drop(h, [ten, one], 100, 100);
    await dialogReady(h.page, "ten.pdf · 10 pages");
    await choosePages(h.page, "5");
    await untilToast(h.page, "Placed 1 PDF page");
    await dialogReady(h.page, "one.pdf · 1 page");
    await placeButton(h.page).click();
    await dialog(h.page).waitFor({ state: "detached" });
    await until(async () => (await pictures(h)).length === 2, "both pages");
    assert.deepEqual(
      (await pictures(h)).map((r) => (r.qsMedia as { name: string }).name),
      ["ten.pdf", "one.pdf"],
    );
  });

  for (const theme of ["dark", "light"] as const) {
    test(`screenshot of the PDF dialog in the ${theme} theme`, async () => {
      await openWorkspace(h);
      await setTheme(h.page, theme);
      await pick(h, [ten]);
      await dialog(h.page).getByRole("img", { name: "Preview of PDF page 1" }).waitFor();
      await choosePages(h.page, "12");
      await dialog(h.page).getByRole("alert").waitFor();
      mkdirSync(SHOTS, { recursive: true });
      await settledLook(h.page);
      await h.page.screenshot({ path: path.join(SHOTS, `pdf-dialog-${theme}.png`) });
      await h.page.keyboard.press("Escape");
      await dialog(h.page).waitFor({ state: "detached" });
    });
  }
});
