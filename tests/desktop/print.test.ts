// Printing from inside the desktop program: "Open print dialog" opens the
// print window with the print page and hands that page to the toolkit's
// print operation (the probe prints it to a PDF file, or lets the system's
// print dialog open and cancels it); the popup message never shows, and
// the print window is the one second view the program allows.
import assert from "node:assert/strict";
import { existsSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { judgePdf } from "./judge";
import { Profile, ROOT, start, until, type Program } from "./shell";
import {
  clickButton,
  dialogError,
  dialogIdle,
  exportDialogShown,
  openExportDialog,
  prints,
  refused,
  screenShot,
  shownWindows,
  sketch,
  toastTexts,
  writeSketch,
} from "./workspace";

const SCENE = JSON.parse(readFileSync(path.join(ROOT, "tests/e2e/fixtures/exports.json"), "utf8")) as { objects: unknown[] };
const NO_PRINT_WINDOW = "Allow the print window to open, then try again.";

describe("printing inside the desktop program", () => {
  const profile = new Profile();
  let program: Program;

  before(async () => {
    program = start(profile, [writeSketch(profile, "plan.quilorasketch", sketch("Plan", SCENE))]);
    await program.ready();
    await until(() => program.eval<boolean>(`return window.__qs.engine.count() === ${SCENE.objects.length}`), "the drawing opened");
    await openExportDialog(program);
    await clickButton(program, "Print");
    await until(() => program.eval<boolean>(`return [...document.querySelectorAll('[role="dialog"] button')].some((b) => b.textContent === "Open print dialog")`), "the print tab");
  });
  after(async () => {
    program.kill();
    await program.exited;
    profile.remove();
  });

  test("the print page reaches the print operation and prints as one sheet of the chosen paper", async () => {
    const pdf = path.join(profile.dir, "printed.pdf");
    await (await program.connect()).request({ op: "print-to", path: pdf });
    await clickButton(program, "Open print dialog");
    const [printed] = await until(async () => {
      const list = await prints(program);
      return list.length === 1 && list[0]!.outcome !== "started" && list[0]!.page ? list : null;
    }, "the print operation finished");
    assert.deepEqual(printed, { view: "print", page: { title: "Quilora Sketch — print", alt: "Sketch print page", width: 1650 }, to: pdf, outcome: "finished" });
    await until(async () => existsSync(pdf) && statSync(pdf).size > 0, "the printed file");
    // Letter, landscape: the sheet of the Print tab.
    assert.deepEqual(judgePdf(pdf), { pages: 1, sizes: ["792 x 612"] });

    // The print window shows the print page with the sheet's picture.
    const page = await (await program.connect()).request<{ images: number; src: string }>({
      op: "eval",
      view: "print",
      js: `const imgs = document.querySelectorAll("img"); return { images: imgs.length, src: imgs[0].src.slice(0, 22) };`,
    });
    assert.deepEqual(page, { images: 1, src: "data:image/png;base64," });
    const windows = await shownWindows(program);
    assert.ok(windows.some((w) => w.title === "Quilora Sketch — print"), JSON.stringify(windows));

    // The export dialog stays open, says nothing, and its action has ended.
    await until(() => dialogIdle(program), "the print action ended");
    assert.equal(await exportDialogShown(program), true);
    assert.equal(await dialogError(program), "");
    assert.ok(!(await toastTexts(program)).includes(NO_PRINT_WINDOW));
  });

  test("without a file to print to, the system's print dialog opens over the print window", async () => {
    await clickButton(program, "Open print dialog");
    const dialog = await until(async () => (await shownWindows(program)).find((w) => w.kind === "print"), "the print dialog");
    assert.equal(dialog.modal, true);
    await screenShot(program, "print-dialog", false);
    assert.equal((await prints(program)).length, 2);
    await (await program.connect()).request({ op: "answer-print", cancel: true });
    await until(async () => !(await shownWindows(program)).some((w) => w.kind === "print"), "the print dialog closed");
    const second = await until(async () => (await prints(program))[1]?.page, "the second print's page");
    assert.equal(second.title, "Quilora Sketch — print", "the print page, not its placeholder");
    await until(() => dialogIdle(program), "the print action ended");
    assert.equal(await dialogError(program), "", "a cancelled print is no failure");
    await screenShot(program, "print-window", ["main", "print"]);
  });

  test("nothing else opens a second view, and the print window goes nowhere", async () => {
    const before = (await shownWindows(program)).length;
    for (const uri of ["https://example.com/", "quilora://app/index.html", "file:///etc/passwd"]) {
      assert.equal(await program.eval(`return window.open(${JSON.stringify(uri)}) === null`), true, uri);
    }
    assert.equal((await shownWindows(program)).length, before);
    await (await program.connect()).request({ op: "eval", view: "print", js: `location.href = "quilora://app/index.html"; return true` });
    await until(async () => (await refused(program)).some((r) => r.view === "print" && r.uri === "quilora://app/index.html"), "the print window's navigation refused");
    const title = await (await program.connect()).request<string>({ op: "eval", view: "print", js: "return document.title" });
    assert.equal(title, "Quilora Sketch — print");
  });
});
