// Media intake: pictures and PDF files from the picker, drops and paste.
// Pictures are read as data URLs and handed to the engine, which decodes
// them in the page and adds them in rows; PDF files wait in the root's
// queue for the PDF page dialog.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { pictureReader } from "../workspace/engine/picture_reader";
import { pictureStore } from "../workspace/engine/picture_store";
import {
  DesktopFileTooLarge,
  MAX_PICTURE_FILE_BYTES,
  PICTURE_TOO_LARGE,
  dataUrlLength,
  desktopOnFileDrop,
  desktopPickMediaFiles,
  isDesktopShell,
  mediaTypeOf,
  type DesktopFile,
  type DropPoint,
} from "../store";

export const mediaAccept = "image/png,image/jpeg,image/gif,image/webp,image/svg+xml,image/avif,application/pdf,.pdf";

export interface ScenePoint {
  x: number;
  y: number;
}

// One PDF waiting for its page dialog: the file, where its pages go (the
// middle of the view when null) and the scene that was shown when it came.
export interface PdfImportRequest {
  file: File;
  at: ScenePoint | null;
  sceneId: string;
}

export interface MediaHost {
  engine: DrawingEngine | null;
  viewOnly: boolean;
  mediaInput: HTMLInputElement | null;
  // The id of the scene shown now: a batch read while it changed is dropped.
  activeScene(): string;
  // True while a scene is being loaded.
  loadingScene?(): boolean;
  // Appends PDF files to the queue of the PDF page dialog.
  queuePdfs?(requests: PdfImportRequest[]): void;
  selectTool?(id: "select"): void;
  showToast?(text: string): void;
  // Why pictures whose data URLs take `bytes` cannot go into the scene (it,
  // or the stored list with it, would pass its size), or null.
  roomFor?(bytes: number): string | null;
}

export { READ_CANCELLED, READ_FAILED } from "../workspace/engine/picture_reader";
export const IMPORT_FAILED = "Could not import these files.";
export const NOTHING_USABLE = "Choose a PNG, JPEG, WebP, GIF, SVG, AVIF, or PDF file.";

const PICTURE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp", "image/svg+xml", "image/avif"]);

// What the intake makes of a file: a PDF (tested first), a picture, or
// nothing, by its type and else its name.
export function mediaKind(file: { type: string; name: string }): "pdf" | "image" | null {
  if (file.type === "application/pdf" || /\.pdf$/i.test(file.name)) return "pdf";
  if (PICTURE_TYPES.has(file.type) || /\.(png|jpe?g|gif|webp|svg|avif)$/i.test(file.name)) return "image";
  return null;
}

// The toast after pictures were added.
export function insertedText(count: number): string {
  return `Inserted ${count} ${count === 1 ? "image" : "images"}`;
}

// The whole file as a data URL with its media type, read away from the
// page's thread where it can be; the picture store keeps the file to
// decode the picture from.
export async function readFileAsDataUrl(file: Blob): Promise<string> {
  const { url, plain } = await pictureReader().dataUrl(file);
  pictureStore.noteSource(url, file, plain);
  return url;
}

export const PICK_FAILED = "Could not read the selected files.";
export const DROP_READ_FAILED = "Could not read dropped files.";
export const DROP_UNAVAILABLE = "File drop is unavailable. Use Image / PDF to import.";

// A file the desktop bridge read, as the page holds files.
function pageFile(file: DesktopFile): File {
  return new File([file.bytes as Uint8Array<ArrayBuffer>], file.name, { type: file.type });
}

// The most bytes read of a file the desktop program hands over: a
// picture's limit for pictures (the host refuses a larger one by its size,
// before reading it), the host's own for the others.
function desktopReadLimit(name: string): number | undefined {
  return mediaKind({ name, type: mediaTypeOf(name) }) === "image" ? MAX_PICTURE_FILE_BYTES : undefined;
}

// The toast of a failed read in the desktop program.
function desktopReadFailed(e: unknown, otherwise: string): string {
  return e instanceof DesktopFileTooLarge ? PICTURE_TOO_LARGE : otherwise;
}

// Opens the picture and PDF picker: the desktop program's open dialog, or
// in a browser the hidden media input.
export function pickMedia(host: MediaHost): void {
  if (!host.engine || host.viewOnly) return;
  if (isDesktopShell()) {
    desktopPickMediaFiles(desktopReadLimit).then(
      (files) => insertMedia(host, files.map(pageFile)),
      (e) => host.showToast?.(desktopReadFailed(e, PICK_FAILED)),
    );
    return;
  }
  host.mediaInput?.click();
}

// The one entry of every road: pictures are inserted at `point` (scene
// units, the block's top-left) or in the middle of the view, PDF files
// queued for the page dialog. Shows its own toasts; never fails.
export async function insertMedia(host: MediaHost, files: readonly File[], point: ScenePoint | null = null): Promise<void> {
  const engine = host.engine;
  if (!engine || host.viewOnly || engine.viewOnly || host.loadingScene?.() || files.length === 0) return;
  const scene = host.activeScene();
  const pictures = files.filter((f) => mediaKind(f) === "image");
  const pdfs = files.filter((f) => mediaKind(f) === "pdf");
  try {
    if (pictures.length > 0) {
      // Sizes are checked before anything is read.
      if (pictures.some((file) => file.size > MAX_PICTURE_FILE_BYTES)) throw new Error(PICTURE_TOO_LARGE);
      const refusal = host.roomFor?.(pictures.reduce((sum, file) => sum + dataUrlLength(file.size, file.type || "image/png"), 0)) ?? null;
      if (refusal) throw new Error(refusal);
      const sources = await Promise.all(pictures.map(async (file) => ({ src: await readFileAsDataUrl(file), name: file.name })));
      if (host.activeScene() !== scene) return;
      const count = await engine.addImages(sources, point);
      if (count > 0) {
        host.selectTool?.("select");
        host.showToast?.(insertedText(count));
      }
    }
    if (pdfs.length > 0 && host.activeScene() === scene) host.queuePdfs?.(pdfs.map((file) => ({ file, at: point, sceneId: scene })));
    if (pictures.length === 0 && pdfs.length === 0) host.showToast?.(NOTHING_USABLE);
  } catch (e) {
    host.showToast?.(e instanceof Error && e.message ? e.message : IMPORT_FAILED);
  }
}

// The hidden media input's choice goes to insertMedia; the input is
// cleared so that the same file can be chosen again.
export function takeChosenMedia(host: MediaHost, input: HTMLInputElement): void {
  void insertMedia(host, Array.from(input.files ?? []));
  input.value = "";
}

// The canvas drop: every drag over the host is accepted, and a drop never
// lets the browser open the file in the page's place (also in the
// read-only view). Dropped files go to insertMedia at the scene point
// under the drop. Gives the function that removes the listeners.
export function listenForCanvasDrops(element: HTMLElement, host: () => MediaHost, sceneAt: (clientX: number, clientY: number) => ScenePoint): () => void {
  const over = (e: DragEvent) => e.preventDefault();
  const drop = (e: DragEvent) => {
    e.preventDefault();
    const h = host();
    const files = Array.from(e.dataTransfer?.files ?? []);
    if (!h.engine || h.viewOnly || files.length === 0) return;
    void insertMedia(h, files, sceneAt(e.clientX, e.clientY));
  };
  element.addEventListener("dragover", over);
  element.addEventListener("drop", drop);
  return () => {
    element.removeEventListener("dragover", over);
    element.removeEventListener("drop", drop);
  };
}

export const SCENE_CHANGED_MESSAGE = "The active scene changed. Import this PDF again.";

// The toast after PDF pages were placed.
export function placedText(count: number): string {
  return `Placed ${count} PDF ${count === 1 ? "page" : "pages"}`;
}

// Places the rendered pages of `request` where its file came in, in page
// order. Fails with the message to show when the scene changed since.
export async function placePdfPages(host: MediaHost, request: PdfImportRequest, pictures: readonly string[], pages: readonly number[]): Promise<void> {
  const engine = host.engine;
  if (!engine || host.activeScene() !== request.sceneId) throw new Error(SCENE_CHANGED_MESSAGE);
  const refusal = host.roomFor?.(pictures.reduce((sum, src) => sum + src.length, 0)) ?? null;
  if (refusal) throw new Error(refusal);
  const sources = pictures.map((src, i) => ({ src, name: request.file.name, page: pages[i]! }));
  const count = await engine.addImages(sources, request.at);
  // Nothing placed: the scene changed while the pictures were decoded.
  if (count === 0) throw new Error(SCENE_CHANGED_MESSAGE);
  host.selectTool?.("select");
  host.showToast?.(placedText(pages.length));
}

// The scene point of a native drop at `at` (page pixels), or null when it
// lies outside the canvas (its edges count as inside).
export function nativeDropPoint(engine: Pick<DrawingEngine, "canvas" | "viewport">, at: DropPoint): ScenePoint | null {
  const rect = engine.canvas.getBoundingClientRect();
  if (at.x < rect.left || at.x > rect.right || at.y < rect.top || at.y > rect.bottom) return null;
  const sx = rect.width / (engine.canvas.clientWidth || rect.width || 1);
  const sy = rect.height / (engine.canvas.clientHeight || rect.height || 1);
  const [a = 1, , , d = 1, e = 0, f = 0] = engine.viewport();
  return { x: ((at.x - rect.left) / sx - e) / a, y: ((at.y - rect.top) / sy - f) / d };
}

// Files dropped from the system onto the desktop program's window, for
// as long as the returned function is not called. Outside the desktop
// program there are none.
export function listenForNativeDrops(host: () => MediaHost): () => void {
  if (!isDesktopShell()) return () => {};
  let ended = false;
  let stop: (() => void) | null = null;
  desktopOnFileDrop(
    (files, at) => {
      const h = host();
      if (!h.engine || h.viewOnly) return;
      const point = nativeDropPoint(h.engine, at);
      if (point) void insertMedia(h, files.map(pageFile), point);
    },
    (e) => host().showToast?.(desktopReadFailed(e, DROP_READ_FAILED)),
    desktopReadLimit,
  ).then(
    (end) => {
      if (ended) end();
      else stop = end;
    },
    () => host().showToast?.(DROP_UNAVAILABLE),
  );
  return () => {
    ended = true;
    stop?.();
  };
}
