// The exports of the workspace as the page runs them: pictures, SVG, PDF,
// DXF, pages laid on paper, the frames as an archive, a PDF or a
// presentation, the print window and the picture on the clipboard. Each
// file is made from the drawing as stored (ExportRunner: in the exports'
// worker, export_jobs.ts), the page giving the fonts and pictures of an
// SVG, and handed back with its name (`ExportFile`), which the caller
// hands to the user. Every failure is an error whose message is the
// sentence shown to the user; no file is made then.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { pictureStore } from "../workspace/engine/picture_store";
import { bytesToBase64 } from "./bytes";
import { exportModule } from "./drawing_copy";
import { exportRunner, pageExportWriters, type ExportSource } from "./export_client";
import type { FileOutput, FileParts } from "./export_jobs";
import { NO_PAGE, OUTPUT_FAILED, type ExportTask, type Progress, type RectOf, type SceneRect } from "./export_protocol";
import type { PrintSettings } from "./print_settings";
import { pageFontFetch, type FontFetch } from "./svg_fonts";

export { NO_PAGE, OUTPUT_FAILED, type Progress } from "./export_protocol";
export type { RectOf } from "./export_protocol";

export const FALLBACK_BASE_NAME = "Quilora Sketch";
export const NO_PRINT_WINDOW = "Allow the print window to open, then try again.";
export const PRINT_PAGE_FAILED = "Could not load the print page.";

// --- downloads ---

// The bytes of a data URL as a binary object of its type.
export function dataUrlToBlob(url: string): Blob {
  const comma = url.indexOf(",");
  const header = comma < 0 ? url : url.slice(0, comma);
  const payload = comma < 0 ? "" : url.slice(comma + 1);
  const type = /^data:([^;,]*)/.exec(header)?.[1] || "application/octet-stream";
  if (header.includes(";base64")) {
    const text = atob(payload);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return new Blob([bytes], { type });
  }
  return new Blob([decodeURIComponent(payload)], { type });
}

// A file an export made, with the name it is offered under and the filter
// of a save dialog for it.
export interface ExportFile {
  data: Blob;
  name: string;
  filter: FileKind;
}

export interface FileKind {
  name: string;
  extensions: readonly string[];
}

export const FILE_KINDS = {
  png: { name: "PNG image", extensions: ["png"] },
  svg: { name: "SVG vector", extensions: ["svg"] },
  pdf: { name: "PDF document", extensions: ["pdf"] },
  dxf: { name: "DXF drawing", extensions: ["dxf"] },
  zip: { name: "ZIP archive", extensions: ["zip"] },
  pptx: { name: "PowerPoint presentation", extensions: ["pptx"] },
} as const satisfies Record<string, FileKind>;

function exportFile(data: Blob, name: string, kind: keyof typeof FILE_KINDS): ExportFile {
  return { data, name, filter: FILE_KINDS[kind] };
}

// Clicks a download link of the data; an object URL made for it is
// released a second later.
export function downloadFile(data: Blob | string, name: string): void {
  const blob = typeof data === "string" && data.startsWith("data:") ? dataUrlToBlob(data) : data;
  const url = typeof blob === "string" ? blob : URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  if (typeof blob !== "string") setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// How a browser page hands an export to the user: as a download, which it
// cannot see being refused.
export function downloadExport(file: ExportFile): Promise<boolean> {
  downloadFile(file.data, file.name);
  return Promise.resolve(true);
}

// The file as a binary object of the type (the same bytes, not copied).
function typed(file: Blob, type: string): Blob {
  return file.type === type ? file : new Blob([file], { type });
}

// --- making the files ---

function sourceOf(engine: DrawingEngine): ExportSource {
  return {
    writers: pageExportWriters,
    sceneBytes: () => engine.storedSceneBytes(),
    canvasWidth: engine.host.clientWidth,
    canvasHeight: engine.host.clientHeight,
  };
}

// The page's parts of a file: the font files an SVG embeds and the data of
// the pictures its text names by their keys.
function pageParts(fetchFont: FontFetch = pageFontFetch()): FileParts {
  return { fetchFont, pictureUrls: async (keys) => keys.map((key) => pictureStore.urlOf(key)) };
}

function make(engine: DrawingEngine, task: ExportTask, progress?: Progress, parts: FileParts = pageParts()): Promise<FileOutput> {
  return exportRunner().run(sourceOf(engine), task, parts, progress);
}

// The task's file as a binary object of the type.
async function madeFile(engine: DrawingEngine, task: ExportTask, type: string, progress?: Progress): Promise<Blob> {
  const output = await make(engine, task, progress);
  if (!output.file) throw new Error(OUTPUT_FAILED);
  return typed(output.file, type);
}

async function bytesOf(engine: DrawingEngine, task: ExportTask, progress?: Progress): Promise<Uint8Array> {
  return new Uint8Array(await (await madeFile(engine, task, "image/png", progress)).arrayBuffer());
}

export const wholeDrawing: RectOf = { kind: "drawing" };

// The selection's bounds, or the whole drawing without a selection.
export function selectionOrDrawing(ids: string[]): RectOf {
  return { kind: "selection", ids };
}

export function fixedRect(rect: SceneRect): RectOf {
  return { kind: "fixed", rect };
}

// --- single files ---

export async function exportPng(engine: DrawingEngine, rectOf: RectOf, multiplier: number, name: string, paper: string, progress?: Progress): Promise<ExportFile> {
  const png = await madeFile(engine, { kind: "png", rect: rectOf, multiplier, paper }, "image/png", progress);
  return exportFile(png, `${name}.png`, "png");
}

export async function exportSvg(
  engine: DrawingEngine,
  rectOf: RectOf,
  name: string,
  paper: string,
  fetchFont: FontFetch = pageFontFetch(),
  progress?: Progress,
): Promise<ExportFile> {
  const output = await make(engine, { kind: "svg", rect: rectOf, paper }, progress, pageParts(fetchFont));
  if (!output.file) throw new Error(OUTPUT_FAILED);
  return exportFile(typed(output.file, "image/svg+xml"), `${name}.svg`, "svg");
}

export async function exportPdf(engine: DrawingEngine, rectOf: RectOf, name: string, paper: string, progress?: Progress): Promise<ExportFile> {
  const pdf = await madeFile(engine, { kind: "pdf", rect: rectOf, paper }, "application/pdf", progress);
  return exportFile(pdf, `${name}.pdf`, "pdf");
}

export async function exportDxf(engine: DrawingEngine, name: string, progress?: Progress): Promise<{ file: ExportFile; exported: number; skipped: number }> {
  const r = await make(engine, { kind: "dxf" }, progress);
  if (!r.file) throw new Error(OUTPUT_FAILED);
  return { file: exportFile(typed(r.file, "application/dxf"), `${name}.dxf`, "dxf"), exported: r.exported, skipped: r.skipped };
}

// --- paper ---

export async function exportPage(
  engine: DrawingEngine,
  rectOf: RectOf,
  settings: PrintSettings,
  name: string,
  format: "png" | "pdf",
  paper: string,
  progress?: Progress,
): Promise<ExportFile> {
  const sheet = await madeFile(engine, { kind: "page", rect: rectOf, settings, format, paper }, format === "png" ? "image/png" : "application/pdf", progress);
  return exportFile(sheet, `${name}.${format}`, format);
}

// --- printing ---

function inchText(n: number): string {
  return String(n);
}

export function printPageHtml(url: string, widthIn: number, heightIn: number): string {
  const w = inchText(widthIn);
  const h = inchText(heightIn);
  return (
    `<!doctype html><html><head><title>Quilora Sketch — print</title><style>@page{size:${w}in ${h}in;margin:0}` +
    `*{box-sizing:border-box}html,body{margin:0;padding:0}img{display:block;width:${w}in;height:${h}in;max-width:none;` +
    "print-color-adjust:exact;-webkit-print-color-adjust:exact}@media screen{body{background:#ddd;padding:20px}" +
    `img{box-shadow:0 2px 20px #999;max-width:100%;height:auto}}</style></head><body><img alt="Sketch print page" src="${url}"></body></html>`
  );
}

// Opens the print window at once (while the user's click is being
// handled), lays the rectangle on the sheet, writes the print page into
// the window and asks it to print. The window stays open afterwards; on a
// failure it is closed.
// `beforePrint` learns the sheet's size in inches just before the window is
// asked to print (the desktop program lays the print on it).
export async function printDrawing(
  engine: DrawingEngine,
  rectOf: RectOf,
  settings: PrintSettings,
  paper: string,
  progress?: Progress,
  beforePrint: (widthIn: number, heightIn: number) => Promise<void> = () => Promise.resolve(),
): Promise<void> {
  const win = window.open("", "_blank");
  if (!win) throw new Error(NO_PRINT_WINDOW);
  try {
    win.document.write("<!doctype html><title>Preparing print…</title><p>Preparing your page…</p>");
    const png = await bytesOf(engine, { kind: "page", rect: rectOf, settings, format: "png", paper }, progress);
    const geometry = exportModule(engine.module).exportPageGeometry(settings);
    const doc = win.document;
    doc.open();
    doc.write(printPageHtml(`data:image/png;base64,${bytesToBase64(png)}`, geometry.width, geometry.height));
    doc.close();
    const img = doc.querySelector("img");
    if (!img) throw new Error(PRINT_PAGE_FAILED);
    if (!img.complete || img.naturalWidth === 0) {
      await new Promise<void>((resolve, reject) => {
        img.addEventListener("load", () => resolve(), { once: true });
        img.addEventListener("error", () => reject(new Error(PRINT_PAGE_FAILED)), { once: true });
        if (img.complete && img.naturalWidth > 0) resolve();
      });
    }
    await beforePrint(geometry.width, geometry.height);
    win.focus();
    win.print();
  } catch (e) {
    win.close();
    throw e;
  }
}

// --- the clipboard ---

// The whole drawing at 2x on the clipboard; false on any failure. The
// clipboard is asked at once, with the picture to come.
// `toClipboard`, where given, puts the picture's bytes on the clipboard in
// place of the page's clipboard (the desktop program's own clipboard).
export async function copyPng(engine: DrawingEngine, paper: string, toClipboard?: (png: Uint8Array) => Promise<boolean>): Promise<boolean> {
  try {
    if (toClipboard) return await toClipboard(await bytesOf(engine, { kind: "png", rect: wholeDrawing, multiplier: 2, paper }));
    if (typeof ClipboardItem !== "function" || !navigator.clipboard?.write) return false;
    const picture = madeFile(engine, { kind: "png", rect: wholeDrawing, multiplier: 2, paper }, "image/png");
    // A failed picture must not be left unhandled while the clipboard
    // waits for it.
    picture.catch(() => {});
    await navigator.clipboard.write([new ClipboardItem({ "image/png": picture })]);
    await picture;
    return true;
  } catch {
    return false;
  }
}

// --- frames ---

// The file and the number of frames in it; nothing without frames.
export interface FramesFile {
  file: ExportFile;
  count: number;
}

async function framesOf(engine: DrawingEngine, format: "png" | "pdf" | "pptx", name: string, multiplier: number, paper: string, type: string, progress?: Progress): Promise<{ file: Blob; count: number } | null> {
  const output = await make(engine, { kind: "frames", format, name, multiplier, paper, now: Date.now() }, progress);
  return output.file && output.count > 0 ? { file: typed(output.file, type), count: output.count } : null;
}

export async function exportFramesPng(engine: DrawingEngine, name: string, multiplier: number, paper: string, progress?: Progress): Promise<FramesFile | null> {
  const archive = await framesOf(engine, "png", name, multiplier, paper, "application/zip", progress);
  if (!archive) return null;
  return { file: exportFile(archive.file, `${name}-frames.zip`, "zip"), count: archive.count };
}

export async function exportFramesPdf(engine: DrawingEngine, name: string, paper: string, progress?: Progress): Promise<FramesFile | null> {
  const pdf = await framesOf(engine, "pdf", name, 2, paper, "application/pdf", progress);
  if (!pdf) return null;
  return { file: exportFile(pdf.file, `${name}-slides.pdf`, "pdf"), count: pdf.count };
}

export async function exportFramesPptx(engine: DrawingEngine, name: string, paper: string, progress?: Progress): Promise<FramesFile | null> {
  const deck = await framesOf(engine, "pptx", name, 2, paper, "application/vnd.openxmlformats-officedocument.presentationml.presentation", progress);
  if (!deck) return null;
  return { file: exportFile(deck.file, `${name}-slides.pptx`, "pptx"), count: deck.count };
}
