// The PDF reader, a script of its own that the page loads on first use:
// opens a document from its bytes, parsing in the reader's worker module
// that lies beside this script, and draws pages as PNG pictures on white.
// The reader's character maps, standard fonts and WebAssembly decoders come
// from ./pdfreader/ beside the page; nothing is fetched from elsewhere.
import { GlobalWorkerOptions, getDocument, type PDFDocumentProxy } from "pdfjs-dist";

import type { MediaSource } from "./media_source";
import { parsePageRanges } from "./page_ranges";
import { PDF_IMPORT_MESSAGE, PDF_UNREADABLE_MESSAGE, pdfOpenMessage } from "./pdf_messages";
import { PLACED_PAGE_SIDE, pageRaster } from "./pdf_page_size";

// The worker module's file name, set by the build.
declare const QS_PDF_WORKER: string;

GlobalWorkerOptions.workerSrc = new URL(QS_PDF_WORKER, import.meta.url).href;

const RESOURCES = "./pdfreader/";

function resourceUrl(folder: string): string {
  return new URL(RESOURCES + folder, document.baseURI).href;
}

export type PdfDocument = PDFDocumentProxy;

// Opens the document in `bytes` (left as they are: the reader is given a
// copy). If opening fails, the loading task is destroyed and the reader's
// failure passed on; a password protection fails with the name
// "PasswordException".
export async function openPDF(bytes: ArrayBuffer | Uint8Array): Promise<PdfDocument> {
  const task = getDocument({
    data: bytes instanceof Uint8Array ? bytes.slice() : new Uint8Array(bytes.slice(0)),
    cMapUrl: resourceUrl("cmaps/"),
    cMapPacked: true,
    standardFontDataUrl: resourceUrl("standard_fonts/"),
    wasmUrl: resourceUrl("wasm/"),
    // Fonts that a document names without embedding them come from the
    // reader's standard fonts, not from whatever this machine has, so a
    // page gives the same picture everywhere.
    useSystemFonts: false,
  });
  try {
    return await task.promise;
  } catch (error) {
    await task.destroy().catch(() => {});
    throw error;
  }
}

// The surface as a PNG data URL. The encoding runs off the page's thread
// (toBlob), so a large page does not hold up the workspace.
async function surfacePng(canvas: HTMLCanvasElement): Promise<string> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!blob) throw new Error(PDF_IMPORT_MESSAGE);
  return new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(PDF_IMPORT_MESSAGE)));
    reader.onerror = () => reject(new Error(PDF_IMPORT_MESSAGE));
    reader.readAsDataURL(blob);
  });
}

// Page `pageNumber` (from 1) as a PNG data URL, drawn on white at
// min(2, longest / its longer side in points). The page's resources are
// released in every case, and the drawing surface is shrunk to one pixel
// once its picture is taken.
export async function renderPDFPage(doc: PdfDocument, pageNumber: number, longest: number = PLACED_PAGE_SIDE): Promise<string> {
  let page;
  try {
    page = await doc.getPage(pageNumber);
  } catch {
    throw new Error(PDF_UNREADABLE_MESSAGE);
  }
  const canvas = document.createElement("canvas");
  try {
    const atOne = page.getViewport({ scale: 1 });
    const raster = pageRaster(atOne.width, atOne.height, longest);
    canvas.width = raster.width;
    canvas.height = raster.height;
    try {
      await page.render({ canvas, viewport: page.getViewport({ scale: raster.scale }), background: "#ffffff" }).promise;
    } catch {
      throw new Error(PDF_UNREADABLE_MESSAGE);
    }
    return await surfacePng(canvas);
  } finally {
    canvas.width = 1;
    canvas.height = 1;
    page.cleanup();
  }
}

export interface ReadPdfOptions {
  // The longest side of each picture; 3000 pixels when not given.
  longest?: number;
  // Called before each chosen page is drawn: its number, its place in the
  // selection from 1, and the number of chosen pages.
  onPage?: (page: number, place: number, total: number) => void;
  // Stops the reading before the next page; the call then fails with the
  // signal's reason.
  signal?: AbortSignal;
}

// The pages that `selection` chooses of the PDF in `bytes`, one picture
// each, in ascending page order, as pictures for the engine named `name`
// with their page numbers. All or nothing: any failure ends the call with
// the message to show, and no picture is given.
export async function readPdfPages(bytes: ArrayBuffer | Uint8Array, name: string, selection: string, options: ReadPdfOptions = {}): Promise<MediaSource[]> {
  let doc: PdfDocument;
  try {
    doc = await openPDF(bytes);
  } catch (error) {
    throw new Error(pdfOpenMessage(error));
  }
  try {
    const pages = parsePageRanges(selection, doc.numPages);
    const sources: MediaSource[] = [];
    for (const [i, page] of pages.entries()) {
      options.signal?.throwIfAborted();
      options.onPage?.(page, i + 1, pages.length);
      sources.push({ src: await renderPDFPage(doc, page, options.longest), name, page });
    }
    options.signal?.throwIfAborted();
    return sources;
  } finally {
    await doc.loadingTask.destroy().catch(() => {});
  }
}
