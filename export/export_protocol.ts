// What the page and the exports' worker say to each other. The page hands
// the worker the drawing as stored (its pictures named by their keys) and
// what it asks for; the worker reads its own copy of the drawing, makes the
// file and hands it back, asking the page on the way for what only the page
// has: its pictures, decoded, and copies of them at the sizes the file
// draws them, and for an SVG the font files and the pictures' data.
import type { FontSource } from "../workspace/engine/sliced_raster";
import type { PrintSettings } from "./print_settings";

export const NO_PAGE = "Could not prepare a page.";
export const OUTPUT_FAILED = "Could not create this output.";

// Told how far an export has come: `done` of `total` steps (`done` may
// end within a step).
export type Progress = (done: number, total: number) => void;

export interface SceneRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Where an export's rectangle comes from, answered by the copy of the
// drawing: the whole drawing, the selection's bounds (the whole drawing
// without a selection) or a rectangle given.
export type RectOf = { kind: "drawing" } | { kind: "selection"; ids: string[] } | { kind: "fixed"; rect: SceneRect };

// What an export makes: one of the single files, the sheet of a page, or
// the frames.
export type ExportTask =
  | { kind: "png"; rect: RectOf; multiplier: number; paper: string }
  | { kind: "svg"; rect: RectOf; paper: string }
  | { kind: "pdf"; rect: RectOf; paper: string }
  | { kind: "dxf" }
  | { kind: "page"; rect: RectOf; settings: PrintSettings; format: "png" | "pdf"; paper: string }
  | { kind: "frames"; format: "png" | "pdf" | "pptx"; name: string; multiplier: number; paper: string; now: number };

// What an export gives back.
export type ExportOutput =
  | { kind: "bytes"; bytes: Uint8Array }
  // The SVG as the engine wrote it, its pictures named by their keys and
  // its fonts still to be embedded at `fontInsertAt`.
  | { kind: "svg"; text: string; fontInsertAt: number; fontFamilies: string[] }
  | { kind: "dxf"; text: string; exported: number; skipped: number }
  // The frames' file, or nothing without frames.
  | { kind: "frames"; bytes: Uint8Array | null; count: number }
  // Any of these made into the file in the worker, so that its bytes never
  // pass through the page's thread: with the shapes a DXF exported and
  // skipped, and the frames in a frames' file (nothing without frames).
  | { kind: "file"; file: Blob | null; exported: number; skipped: number; count: number };

export interface ExportJob {
  id: number;
  task: ExportTask;
  // The drawing as stored, in UTF-8 (given over, not copied).
  scene: Uint8Array;
  // The drawing surface's size in canvas pixels.
  canvasWidth: number;
  canvasHeight: number;
  fonts: FontSource[];
}

// A picture the page decoded for the copy: its number, by which the worker
// asks for copies of it, and its own size; null when it could not be
// decoded.
export type DecodedSize = { picture: number; width: number; height: number } | null;

export type PageToWorker =
  | { type: "job"; job: ExportJob }
  | { type: "decoded"; job: number; request: number; size: DecodedSize }
  // The copies asked for: a bitmap and its scale of the picture's own
  // size, by picture (a picture that gave none is left out).
  | { type: "copies"; job: number; request: number; copies: [number, ImageBitmap, number][] }
  // A font file asked for, or null when it could not be had.
  | { type: "font"; job: number; request: number; bytes: Uint8Array | null }
  // The data URLs of the picture keys asked for, in their order.
  | { type: "urls"; job: number; request: number; urls: string[] };

export type WorkerToPage =
  // Whether the worker can make exports at all (a worker without offscreen
  // canvases or font faces leaves them to the page).
  | { type: "ready"; able: boolean }
  | { type: "decode"; job: number; request: number; src: string }
  | { type: "copy"; job: number; request: number; wanted: [number, number][] }
  | { type: "font"; job: number; request: number; fileName: string }
  | { type: "urls"; job: number; request: number; keys: string[] }
  // `done` of `total` steps made.
  | { type: "progress"; job: number; done: number; total: number }
  | { type: "done"; job: number; output: ExportOutput }
  | { type: "failed"; job: number; message: string };

// A copy of a picture made for an export, let go with close().
export interface PictureCopyOf {
  picture: number;
  image: CanvasImageSource;
  scale: number;
  close(): void;
}

// The page's side of a copy's pictures, as the copy reaches it: in the
// worker through messages, on the page directly.
export interface PictureService {
  // Decodes a picture of the drawing (a key of the page's picture store or
  // a data URL).
  decode(src: string): Promise<DecodedSize>;
  // Copies of pictures at least as large as each scale of its own size asks
  // (at most its own size, and as large as it is shown when that is
  // larger); the caller closes them.
  copies(wanted: [number, number][]): Promise<PictureCopyOf[]>;
}
