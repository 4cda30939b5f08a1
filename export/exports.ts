// The exports of the workspace: pictures, SVG, PDF, DXF, pages laid on
// paper, the frames as an archive, a PDF or a presentation, the print
// window and the picture on the clipboard. Each reads its own copy of the
// drawing (DrawingCopy), asks the engine's writers for the file and hands
// it back as a file with its name (`ExportFile`), which the caller hands to
// the user. Every failure is an error whose message is the sentence shown
// to the user; no file is made then.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { bytesToBase64 } from "./bytes";
import { DrawingCopy, type FrameInfo, type PdfPageInput, type SceneRect } from "./drawing_copy";
import type { PrintSettings } from "./print_settings";
import { displaySource, rasterPdfImage, rasterPng, type RasterSource } from "./raster";
import { embedSvgFonts, pageFontFetch, type FontFetch } from "./svg_fonts";
import { framesArchive, presentationPackage } from "./zip_archive";

export const FALLBACK_BASE_NAME = "Quilora Sketch";
export const NO_PAGE = "Could not prepare a page.";
export const NO_PRINT_WINDOW = "Allow the print window to open, then try again.";
export const PRINT_PAGE_FAILED = "Could not load the print page.";
export const OUTPUT_FAILED = "Could not create this output.";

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

function bytesBlob(bytes: Uint8Array, type: string): Blob {
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type });
}

// --- pictures ---

// The region's picture at `multiplier`, refused before anything is drawn
// when it would be too large (or too small) to make.
async function regionSource(copy: DrawingCopy, rect: SceneRect, multiplier: number, background: string, withoutFrames = false): Promise<RasterSource> {
  const picture = await copy.picture(rect, multiplier, background, withoutFrames);
  const problem = copy.sizeProblem(picture.width, picture.height);
  if (problem) throw new Error(problem);
  return displaySource(picture, isOpaqueColour(background));
}

// The paper colours are opaque hex colours; anything else may let the
// transparent canvas show.
function isOpaqueColour(colour: string): boolean {
  return /^#[0-9a-f]{6}$/i.test(colour);
}

async function withCopy<T>(engine: DrawingEngine, run: (copy: DrawingCopy) => Promise<T> | T): Promise<T> {
  const copy = await DrawingCopy.read(engine);
  try {
    return await run(copy);
  } finally {
    copy.release();
  }
}

function pdfBytes(copy: DrawingCopy, pages: PdfPageInput[]): Uint8Array {
  const r = copy.module.exportImagePdf(pages, Date.now());
  if (!r.bytes || r.error) throw new Error(r.error || OUTPUT_FAILED);
  return r.bytes;
}

// Where an export's rectangle comes from: the drawing copy answers the
// whole drawing and the selection.
export type RectOf = (copy: DrawingCopy) => SceneRect;

export const wholeDrawing: RectOf = (copy) => copy.drawingBounds();

// The selection's bounds, or the whole drawing without a selection.
export function selectionOrDrawing(ids: string[]): RectOf {
  return (copy) => copy.selectionBounds(ids) ?? copy.drawingBounds();
}

export function fixedRect(rect: SceneRect): RectOf {
  return () => rect;
}

// --- single files ---

export async function exportPng(engine: DrawingEngine, rectOf: RectOf, multiplier: number, name: string, paper: string): Promise<ExportFile> {
  const png = await withCopy(engine, async (copy) => rasterPng(await regionSource(copy, rectOf(copy), multiplier, paper)));
  return exportFile(bytesBlob(png, "image/png"), `${name}.png`, "png");
}

export async function exportSvg(engine: DrawingEngine, rectOf: RectOf, name: string, paper: string, fetchFont: FontFetch = pageFontFetch()): Promise<ExportFile> {
  const text = await withCopy(engine, (copy) => {
    const svg = copy.svg(rectOf(copy), paper);
    if (svg.error) throw new Error(svg.error);
    return embedSvgFonts(svg, fetchFont);
  });
  return exportFile(new Blob([text], { type: "image/svg+xml" }), `${name}.svg`, "svg");
}

export async function exportPdf(engine: DrawingEngine, rectOf: RectOf, name: string, paper: string): Promise<ExportFile> {
  const bytes = await withCopy(engine, async (copy) => {
    const rect = rectOf(copy);
    const image = await rasterPdfImage(await regionSource(copy, rect, 2, paper));
    return pdfBytes(copy, [{ width: rect.width, height: rect.height, image }]);
  });
  return exportFile(bytesBlob(bytes, "application/pdf"), `${name}.pdf`, "pdf");
}

export async function exportDxf(engine: DrawingEngine, name: string): Promise<{ file: ExportFile; exported: number; skipped: number }> {
  const r = await withCopy(engine, (copy) => copy.dxf());
  if (r.error) throw new Error(r.error);
  return { file: exportFile(new Blob([r.text], { type: "application/dxf" }), `${name}.dxf`, "dxf"), exported: r.exported, skipped: r.skipped };
}

// --- paper ---

export interface PageSheet {
  source: RasterSource;
  width: number;
  height: number;
  dpi: number;
  limited: boolean;
}

// The rectangle laid on the sheet of the settings: the page colour over
// the whole sheet, the region fitted into the printable area, drawn once
// at the size it takes there; on white paper pale ink is drawn dark.
export async function pageSheet(copy: DrawingCopy, rect: SceneRect, settings: PrintSettings, canvasColour: string): Promise<PageSheet> {
  const m = copy.module;
  const budget = m.exportPagePixelBudget(settings);
  const geometry = m.exportPageGeometry(settings);
  const white = settings.background === "white";
  const pageColour = white ? "#ffffff" : canvasColour || "#ffffff";
  const marginPx = geometry.margin * budget.dpi;
  const fit = m.exportContainFit(rect, budget.width - 2 * marginPx, budget.height - 2 * marginPx);
  const multiplier = fit.width / Math.max(1, rect.width);
  if (white) copy.printableInk();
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
async function sheetPng(copy: DrawingCopy, sheet: PageSheet): Promise<Uint8Array> {
  const png = await rasterPng(sheet.source, NO_PAGE);
  const withDpi = copy.module.exportSetPngDpi(png, sheet.dpi);
  if (!withDpi) throw new Error(NO_PAGE);
  return withDpi;
}

export async function exportPage(
  engine: DrawingEngine,
  rectOf: RectOf,
  settings: PrintSettings,
  name: string,
  format: "png" | "pdf",
  paper: string,
): Promise<ExportFile> {
  const bytes = await withCopy(engine, async (copy) => {
    const sheet = await pageSheet(copy, rectOf(copy), settings, paper);
    if (format === "png") return sheetPng(copy, sheet);
    const geometry = copy.module.exportPageGeometry(settings);
    const image = await rasterPdfImage(sheet.source, NO_PAGE);
    return pdfBytes(copy, [{ width: geometry.width * 72, height: geometry.height * 72, image }]);
  });
  return exportFile(bytesBlob(bytes, format === "png" ? "image/png" : "application/pdf"), `${name}.${format}`, format);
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
export async function printDrawing(engine: DrawingEngine, rectOf: RectOf, settings: PrintSettings, paper: string): Promise<void> {
  const win = window.open("", "_blank");
  if (!win) throw new Error(NO_PRINT_WINDOW);
  try {
    win.document.write("<!doctype html><title>Preparing print…</title><p>Preparing your page…</p>");
    const { png, geometry } = await withCopy(engine, async (copy) => {
      const sheet = await pageSheet(copy, rectOf(copy), settings, paper);
      return { png: await sheetPng(copy, sheet), geometry: copy.module.exportPageGeometry(settings) };
    });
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
export async function copyPng(engine: DrawingEngine, paper: string): Promise<boolean> {
  try {
    if (typeof ClipboardItem !== "function" || !navigator.clipboard?.write) return false;
    const picture = withCopy(engine, async (copy) => rasterPng(await regionSource(copy, copy.drawingBounds(), 2, paper))).then((png) => bytesBlob(png, "image/png"));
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

export function listFrames(copy: DrawingCopy, baseName: string): FrameInfo[] {
  return copy.frames(baseName);
}

function frameRect(f: FrameInfo): SceneRect {
  return { left: f.left, top: f.top, width: f.width, height: f.height };
}

// The file and the number of frames in it; nothing without frames.
export interface FramesFile {
  file: ExportFile;
  count: number;
}

export async function exportFramesPng(engine: DrawingEngine, name: string, multiplier: number, paper: string): Promise<FramesFile | null> {
  const archive = await withCopy(engine, async (copy) => {
    const frames = copy.frames(name);
    if (frames.length === 0) return null;
    const entries: { entryName: string; png: Uint8Array }[] = [];
    for (const f of frames) entries.push({ entryName: f.entryName, png: await rasterPng(await regionSource(copy, frameRect(f), multiplier, paper, true)) });
    return { bytes: framesArchive(entries, new Date()), count: frames.length };
  });
  if (!archive) return null;
  return { file: exportFile(bytesBlob(archive.bytes, "application/zip"), `${name}-frames.zip`, "zip"), count: archive.count };
}

export async function exportFramesPdf(engine: DrawingEngine, name: string, paper: string): Promise<FramesFile | null> {
  const pdf = await withCopy(engine, async (copy) => {
    const frames = copy.frames(name);
    if (frames.length === 0) return null;
    const pages: PdfPageInput[] = [];
    for (const f of frames) pages.push({ width: f.width, height: f.height, image: await rasterPdfImage(await regionSource(copy, frameRect(f), 2, paper, true)) });
    return { bytes: pdfBytes(copy, pages), count: frames.length };
  });
  if (!pdf) return null;
  return { file: exportFile(bytesBlob(pdf.bytes, "application/pdf"), `${name}-slides.pdf`, "pdf"), count: pdf.count };
}

export async function exportFramesPptx(engine: DrawingEngine, name: string, paper: string): Promise<FramesFile | null> {
  const deck = await withCopy(engine, async (copy) => {
    const frames = copy.frames(name);
    if (frames.length === 0) return null;
    const media: Uint8Array[] = [];
    for (const f of frames) media.push(await rasterPng(await regionSource(copy, frameRect(f), 2, paper, true)));
    const now = Date.now();
    const parts = copy.module.exportPptxParts(
      frames.map((f) => ({ frameWidth: f.width, frameHeight: f.height, name: f.name })),
      paper,
      now,
    );
    return { bytes: presentationPackage(parts, media, (i) => copy.module.exportPptxMediaPath(i), new Date(now)), count: frames.length };
  });
  if (!deck) return null;
  return {
    file: exportFile(bytesBlob(deck.bytes, "application/vnd.openxmlformats-officedocument.presentationml.presentation"), `${name}-slides.pptx`, "pptx"),
    count: deck.count,
  };
}
