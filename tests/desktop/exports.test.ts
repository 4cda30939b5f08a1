// Exports from inside the desktop program: every format of the export
// dialog and the frame exports go through the native save dialog, land at
// the path chosen there and pass the judges of their formats; a cancelled
// save writes nothing and says so; a failed write says which file and why.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { judgeDxf, judgeFramePictures, judgePdf, judgePng, judgeSvg, judgeZip } from "./judge";
import { Profile, ROOT, start, until, type Program } from "./shell";
import {
  answerFileDialog,
  choose,
  clickButton,
  dialogError,
  dialogIdle,
  exportDialogShown,
  openExportDialog,
  screenShot,
  showsToast,
  sketch,
  toastTexts,
  untilFileDialog,
  untilToast,
  usePaper,
  writeSketch,
  type ShownWindow,
} from "./workspace";

const NAME = "Q3 Plän";
const SCENE = JSON.parse(readFileSync(path.join(ROOT, "tests/e2e/fixtures/exports.json"), "utf8")) as { objects: unknown[] };

interface Case {
  what: string;
  // Sets the dialog up and starts the export.
  run: (program: Program) => Promise<void>;
  file: string;
  filter: { name: string; patterns: string[] };
  toast: string;
  judge: (file: string) => void;
}

const pattern = (ext: string) => `*.${[...ext].map((c) => `[${c}${c.toUpperCase()}]`).join("")}`;

const exportAs = (format: string, paper: boolean | null, extra: (program: Program) => Promise<void> = async () => {}) => async (program: Program) => {
  await openExportDialog(program);
  await choose(program, "Export format", format);
  if (paper !== null) await usePaper(program, paper);
  await extra(program);
  await clickButton(program, `Export ${format.toUpperCase()}`);
};

const framesAs = (kind: string) => async (program: Program) => {
  await openExportDialog(program);
  await clickButton(program, kind);
};

const CASES: Case[] = [
  {
    what: "PDF of the drawing",
    run: exportAs("pdf", false),
    file: `${NAME}.pdf`,
    filter: { name: "PDF document", patterns: [pattern("pdf")] },
    toast: `Exported ${NAME}.pdf`,
    judge: (file) => assert.equal(judgePdf(file).pages, 1),
  },
  {
    what: "PDF on Letter paper",
    run: exportAs("pdf", true),
    file: `${NAME}.pdf`,
    filter: { name: "PDF document", patterns: [pattern("pdf")] },
    toast: `Exported ${NAME}.pdf`,
    judge: (file) => assert.deepEqual(judgePdf(file), { pages: 1, sizes: ["792 x 612"] }),
  },
  {
    what: "PNG at 4×",
    run: exportAs("png", false, (p) => choose(p, "Image resolution", "4")),
    file: `${NAME}.png`,
    filter: { name: "PNG image", patterns: [pattern("png")] },
    toast: `Exported ${NAME}.png`,
    judge: (file) => {
      const png = judgePng(file);
      assert.equal(png.dpi, null, "no resolution chunk");
      assert.ok(png.width > 3000, `${png.width} pixels wide`);
    },
  },
  {
    what: "PNG on Letter paper at 150 DPI",
    run: exportAs("png", true),
    file: `${NAME}.png`,
    filter: { name: "PNG image", patterns: [pattern("png")] },
    toast: `Exported ${NAME}.png`,
    judge: (file) => {
      const png = judgePng(file);
      assert.deepEqual([png.width, png.height, png.dpi, png.chunks[1]], [1650, 1275, 150, "pHYs"]);
    },
  },
  {
    what: "SVG",
    run: exportAs("svg", null),
    file: `${NAME}.svg`,
    filter: { name: "SVG vector", patterns: [pattern("svg")] },
    toast: `Exported ${NAME}.svg`,
    judge: (file) => assert.ok(judgeSvg(file).fonts >= 1, "the lettering's font embedded"),
  },
  {
    what: "DXF",
    run: exportAs("dxf", null),
    file: `${NAME}.dxf`,
    filter: { name: "DXF drawing", patterns: [pattern("dxf")] },
    toast: "Exported",
    judge: (file) => {
      const dxf = judgeDxf(file);
      assert.equal(dxf.version, "AC1021");
      assert.equal(dxf.errors, 0);
      assert.ok(dxf.layers.length >= 3, dxf.layers.join());
    },
  },
  {
    what: "the frames as PNG pictures",
    run: framesAs("PNG"),
    file: `${NAME}-frames.zip`,
    filter: { name: "ZIP archive", patterns: [pattern("zip")] },
    toast: "Exported 3 PNG frames",
    judge: (file) => assert.equal(judgeFramePictures(judgeZip(file).data), 3),
  },
  {
    what: "the frames as a PDF",
    run: framesAs("PDF"),
    file: `${NAME}-slides.pdf`,
    filter: { name: "PDF document", patterns: [pattern("pdf")] },
    toast: "Exported 3 PDF slides",
    judge: (file) => assert.equal(judgePdf(file).pages, 3),
  },
  {
    what: "the frames as a presentation",
    run: framesAs("PPTX"),
    file: `${NAME}-slides.pptx`,
    filter: { name: "PowerPoint presentation", patterns: [pattern("pptx")] },
    toast: "Exported 3 PPTX slides",
    judge: (file) => {
      const entries = judgeZip(file).entries;
      assert.ok(entries.includes("ppt/presentation.xml"), entries.join());
      assert.equal(entries.filter((e) => /^ppt\/slides\/slide\d+\.xml$/.test(e)).length, 3);
    },
  },
];

describe("exports inside the desktop program", () => {
  const profile = new Profile();
  const out = mkdtempSync(path.join(profile.dir, "out-"));
  let program: Program;

  before(async () => {
    program = start(profile, [writeSketch(profile, "plan.quilorasketch", sketch(NAME, SCENE))]);
    await program.ready();
    await until(() => program.eval<boolean>(`return window.__qs.engine.count() === ${SCENE.objects.length}`), "the drawing opened");
  });
  after(async () => {
    program.kill();
    await program.exited;
    profile.remove();
  });

  // Waits until the toasts of the earlier export have gone, so that each
  // case reads its own.
  async function noToasts(): Promise<void> {
    await until(async () => (await toastTexts(program)).length === 0, "the earlier toasts gone");
  }

  test("Ctrl+Shift+C puts the whole drawing on the system's clipboard as a picture", async () => {
    await program.eval(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "C", code: "KeyC", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true })); return true`);
    await untilToast(program, "Copied as PNG");
    const picture = await (await program.connect()).request<{ width: number; height: number } | null>({ op: "clipboard" });
    assert.ok(picture && picture.width > 1000 && picture.height > 500, JSON.stringify(picture));
  });

  for (const [i, c] of CASES.entries()) {
    test(`${c.what}: the save dialog offers "${c.file}", the file lands where it was chosen and is sound`, async () => {
      await noToasts();
      await c.run(program);
      const dialog: ShownWindow = await untilFileDialog(program);
      assert.equal(dialog.action, "save");
      assert.equal(dialog.name, c.file, "the export's name");
      assert.deepEqual(dialog.filters, [c.filter], "the export's filter, and only it");
      assert.equal(dialog.forMain && dialog.modal, true, "modal over the window");
      assert.equal(dialog.overwriteConfirmation, true, "asks before replacing a file");
      assert.equal(await showsToast(program, c.toast), false, "nothing reported before the file is written");
      if (i === 0) await screenShot(program, "export-save-dialog");
      const target = path.join(out, `${i}-${c.file}`);
      await answerFileDialog(program, { path: target });
      const toast = await until(async () => (await toastTexts(program)).find((t) => t.startsWith(c.toast)), `the toast ${c.toast}`);
      assert.ok(existsSync(target), "the file is where the user chose");
      assert.equal(await exportDialogShown(program), false, "the dialog closed");
      if (i === 0) await screenShot(program, "export-done");
      if (c.what === "DXF") assert.match(toast, /^Exported \d+ shapes to DXF/);
      c.judge(target);
    });
  }

  test("a cancelled save writes nothing, says so and leaves the dialog open", async () => {
    await noToasts();
    const before = readdirSync(out).length;
    await exportAs("svg", null)(program);
    await untilFileDialog(program);
    await answerFileDialog(program, { cancel: true });
    await untilToast(program, "Save cancelled");
    await until(() => dialogIdle(program), "the dialog's action ended");
    assert.equal(await exportDialogShown(program), true);
    assert.equal(await dialogError(program), "");
    assert.ok(!(await toastTexts(program)).some((t) => t.startsWith("Exported")));
    assert.equal(readdirSync(out).length, before, "no file written");
    await screenShot(program, "export-cancelled");
  });

  test("a write that fails names the file and why in the dialog, and reports no export", async () => {
    await noToasts();
    // The dialog the cancelled save left open.
    assert.equal(await exportDialogShown(program), true);
    await choose(program, "Export format", "pdf");
    await usePaper(program, false);
    await clickButton(program, "Export PDF");
    await untilFileDialog(program);
    // Nobody, not even the superuser, makes files in /sys.
    await answerFileDialog(program, { path: `/sys/${NAME}.pdf` });
    const error = await until(async () => (await dialogError(program)) || null, "the dialog's alert line");
    assert.equal(error, `Could not write ${NAME}.pdf: permission denied.`);
    await until(() => dialogIdle(program), "the dialog's action ended");
    assert.ok(!(await toastTexts(program)).some((t) => t.startsWith("Exported")));
    await screenShot(program, "export-write-failed");
  });
});
