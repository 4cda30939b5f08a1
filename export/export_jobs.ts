// The exports as made from a copy of the drawing: pictures, SVG, PDF, DXF,
// pages laid on paper and the frames as an archive, a PDF or a
// presentation. They run in the exports' worker (or on the page where it
// has none): each reads its own copy of the drawing, asks the engine's
// writers for the file and makes it into the file handed to the user (an
// SVG with the fonts and pictures the page gives). Every failure is an
// error whose message is the sentence shown to the user.
import type { EngineModule } from "../workspace/engine/types";
import { DrawingCopy, type FrameInfo, type PdfPageInput } from "./drawing_copy";
import { NO_PAGE, OUTPUT_FAILED, type ExportJob, type ExportOutput, type PictureService, type Progress, type RectOf, type SceneRect } from "./export_protocol";
import type { PrintSettings } from "./print_settings";
import { displaySource, rasterPdfImage, rasterPng, RasterMemory, type RasterOptions, type RasterSource } from "./raster";
import { svgFile, type PictureUrls } from "./svg_file";
import type { FontFetch } from "./svg_fonts";
import { framesArchive, presentationPackage } from "./zip_archive";

export { NO_PAGE, OUTPUT_FAILED, type Progress } from "./export_protocol";

// The paper colours are opaque hex colours; anything else may let the
// transparent canvas show.
function isOpaqueColour(colour: string): boolean {
  return /^#[0-9a-f]{6}$/i.test(colour);
}

export function rectOf(copy: DrawingCopy, rect: RectOf): SceneRect {
  if (rect.kind === "fixed") return rect.rect;
  if (rect.kind === "selection") return copy.selectionBounds(rect.ids) ?? copy.drawingBounds();
  return copy.drawingBounds();
}

// The region's picture at `multiplier`, refused before anything is drawn
// when it would be too large (or too small) to make.
async function regionSource(copy: DrawingCopy, rect: SceneRect, multiplier: number, background: string, withoutFrames = false): Promise<RasterSource> {
  const picture = await copy.picture(rect, multiplier, background, withoutFrames);
  const problem = copy.sizeProblem(picture.width, picture.height);
  if (problem) throw new Error(problem);
  return displaySource(picture, isOpaqueColour(background));
}

function pdfBytes(copy: DrawingCopy, pages: PdfPageInput[]): Uint8Array {
  const r = copy.module.exportImagePdf(pages, Date.now());
  if (!r.bytes || r.error) throw new Error(r.error || OUTPUT_FAILED);
  return r.bytes;
}

export interface PageSheet {
  source: RasterSource;
  width: number;
  height: number;
  dpi: number;
  limited: boolean;
}

// The rectangle laid on the sheet of the settings: the page colour over
// the whole sheet, the region fitted into the printable area, drawn once
// at the size it takes there; its ink is drawn to read on the page colour.
export async function pageSheet(copy: DrawingCopy, rect: SceneRect, settings: PrintSettings, canvasColour: string): Promise<PageSheet> {
  const m = copy.module;
  const budget = m.exportPagePixelBudget(settings);
  const geometry = m.exportPageGeometry(settings);
  const white = settings.background === "white";
  const pageColour = white ? "#ffffff" : canvasColour || "#ffffff";
  const marginPx = geometry.margin * budget.dpi;
  const fit = m.exportContainFit(rect, budget.width - 2 * marginPx, budget.height - 2 * marginPx);
  const multiplier = fit.width / Math.max(1, rect.width);
  const region = await copy.picture(rect, multiplier, pageColour);
  const x = marginPx + fit.x;
  const y = marginPx + fit.y;
  const draw = displaySource(region).draw;
  return {
    width: budget.width,
    height: budget.height,
    dpi: budget.dpi,
    limited: budget.limited,
    source: {
      width: budget.width,
      height: budget.height,
      opaque: isOpaqueColour(pageColour),
      draw: (ctx) => {
        ctx.fillStyle = pageColour;
        ctx.fillRect(0, 0, budget.width, budget.height);
        ctx.save();
        ctx.translate(x, y);
        ctx.beginPath();
        ctx.rect(0, 0, fit.width, fit.height);
        ctx.clip();
        draw(ctx);
        ctx.restore();
      },
    },
  };
}

// The sheet as a PNG that states its resolution.
export async function sheetPng(copy: DrawingCopy, sheet: PageSheet, options: RasterOptions = {}): Promise<Uint8Array> {
  const png = await rasterPng(sheet.source, { ...options, noSurface: NO_PAGE });
  const withDpi = copy.module.exportSetPngDpi(png, sheet.dpi);
  if (!withDpi) throw new Error(NO_PAGE);
  return withDpi;
}

function frameRect(f: FrameInfo): SceneRect {
  return { left: f.left, top: f.top, width: f.width, height: f.height };
}

async function framesFile(
  copy: DrawingCopy,
  frames: FrameInfo[],
  format: "png" | "pdf" | "pptx",
  multiplier: number,
  paper: string,
  now: number,
  step: () => void,
  memory: RasterMemory,
): Promise<ExportOutput> {
  if (frames.length === 0) return { kind: "frames", bytes: null, count: 0 };
  if (format === "png") {
    const entries: { entryName: string; png: Uint8Array }[] = [];
    for (const f of frames) {
      entries.push({ entryName: f.entryName, png: await rasterPng(await regionSource(copy, frameRect(f), multiplier, paper, true), { memory }) });
      step();
    }
    return { kind: "frames", bytes: framesArchive(entries, new Date(now)), count: frames.length };
  }
  if (format === "pdf") {
    const pages: PdfPageInput[] = [];
    for (const f of frames) {
      pages.push({ width: f.width, height: f.height, image: await rasterPdfImage(await regionSource(copy, frameRect(f), 2, paper, true), { memory }) });
      step();
    }
    return { kind: "frames", bytes: pdfBytes(copy, pages), count: frames.length };
  }
  const media: Uint8Array[] = [];
  for (const f of frames) {
    media.push(await rasterPng(await regionSource(copy, frameRect(f), 2, paper, true), { memory }));
    step();
  }
  const parts = copy.module.exportPptxParts(
    frames.map((f) => ({ frameWidth: f.width, frameHeight: f.height, name: f.name })),
    paper,
    now,
  );
  return { kind: "frames", bytes: presentationPackage(parts, media, (i) => copy.module.exportPptxMediaPath(i), new Date(now)), count: frames.length };
}

// Makes the job's file from its own copy of the drawing. The first step is
// reading the copy; frames add one step each, and a single picture one
// step, told in parts as its strips are made.
export async function runJob(module: EngineModule, job: ExportJob, pictures: PictureService, progress: Progress = () => {}): Promise<ExportOutput> {
  let total = 2;
  let done = 0;
  const step = () => progress(++done, total);
  progress(0, total);
  const copy = await DrawingCopy.read(module, pictures, job.scene, job.canvasWidth, job.canvasHeight);
  // The surfaces and buffers the job draws with, kept from one picture to
  // the next.
  const memory = new RasterMemory();
  // The step of a single picture, in parts.
  const picture: RasterOptions = { memory, progress: (made, parts) => progress(done + made / parts, total) };
  try {
    const task = job.task;
    // Frames add a step each, a single picture one.
    const frames = task.kind === "frames" ? copy.frames(task.name) : [];
    total += task.kind === "frames" ? frames.length : task.kind === "svg" || task.kind === "dxf" ? 0 : 1;
    step();
    let output: ExportOutput;
    if (task.kind === "svg") {
      const svg = copy.svg(rectOf(copy, task.rect), task.paper);
      if (svg.error) throw new Error(svg.error);
      output = { kind: "svg", text: svg.text, fontInsertAt: svg.fontInsertAt, fontFamilies: svg.fontFamilies };
    } else if (task.kind === "dxf") {
      const r = copy.dxf();
      if (r.error) throw new Error(r.error);
      output = { kind: "dxf", text: r.text, exported: r.exported, skipped: r.skipped };
    } else if (task.kind === "png") {
      output = { kind: "bytes", bytes: await rasterPng(await regionSource(copy, rectOf(copy, task.rect), task.multiplier, task.paper), picture) };
    } else if (task.kind === "pdf") {
      const rect = rectOf(copy, task.rect);
      const image = await rasterPdfImage(await regionSource(copy, rect, 2, task.paper), picture);
      output = { kind: "bytes", bytes: pdfBytes(copy, [{ width: rect.width, height: rect.height, image }]) };
    } else if (task.kind === "page") {
      const sheet = await pageSheet(copy, rectOf(copy, task.rect), task.settings, task.paper);
      if (task.format === "png") {
        output = { kind: "bytes", bytes: await sheetPng(copy, sheet, picture) };
      } else {
        const geometry = copy.module.exportPageGeometry(task.settings);
        const image = await rasterPdfImage(sheet.source, { ...picture, noSurface: NO_PAGE });
        output = { kind: "bytes", bytes: pdfBytes(copy, [{ width: geometry.width * 72, height: geometry.height * 72, image }]) };
      }
    } else {
      output = await framesFile(copy, frames, task.format, task.multiplier, task.paper, task.now, step, memory);
    }
    done = total - 1;
    step();
    return output;
  } finally {
    memory.release();
    copy.release();
  }
}

// What making the file needs of the page: the font files an SVG embeds and
// the data of the pictures it names by their keys.
export interface FileParts {
  fetchFont: FontFetch;
  pictureUrls: PictureUrls;
}

export type FileOutput = Extract<ExportOutput, { kind: "file" }>;

function bytesFile(bytes: Uint8Array): Blob {
  return new Blob([bytes as Uint8Array<ArrayBuffer>]);
}

// The output made into the file handed to the user (its type is the
// page's to give).
export async function fileOf(output: ExportOutput, parts: FileParts): Promise<FileOutput> {
  const file = (blob: Blob | null, exported = 0, skipped = 0, count = 0): FileOutput => ({ kind: "file", file: blob, exported, skipped, count });
  if (output.kind === "file") return output;
  if (output.kind === "bytes") return file(bytesFile(output.bytes));
  if (output.kind === "svg") return file(await svgFile(output, parts.fetchFont, parts.pictureUrls));
  if (output.kind === "dxf") return file(new Blob([output.text]), output.exported, output.skipped);
  return file(output.bytes && output.count > 0 ? bytesFile(output.bytes) : null, 0, 0, output.count);
}
