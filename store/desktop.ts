// The desktop bridge: what the workspace asks of the desktop program's
// host. Inside a browser every function here is inert.
import { isRecordObject } from "./scene_storage";
import { SKETCH_FILE_FILTER, SKETCH_FILE_NAME, isRefusedFile, sketchTextOf, type FileProblem, type RefusedFile } from "./sketch_file";

export { SKETCH_FILE_NAME };

// The script bridge object that the desktop shell injects into every page
// it serves.
export const SHELL_BRIDGE = "__quiloraShell";

// What the host's bridge object offers: its commands, answered with a JSON
// value (a missing value as null; bytes as a Uint8Array), and its events.
export interface ShellEvent {
  event: string;
  payload: unknown;
}
export interface ShellBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (e: ShellEvent) => void): Promise<() => Promise<void>>;
}

// The host's events of native file drops over the page's view.
export const DRAG_EVENTS = {
  enter: "quilora://drag-enter",
  over: "quilora://drag-over",
  drop: "quilora://drag-drop",
  leave: "quilora://drag-leave",
} as const;

export const SKETCH_FILTER = SKETCH_FILE_FILTER;
export const MEDIA_FILTER = { name: "Images and PDFs", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "pdf"] };

// A file read through the host for media intake.
export interface DesktopFile {
  bytes: Uint8Array;
  name: string;
  type: string;
}

export interface DropPoint {
  x: number;
  y: number;
}

function bridge(): ShellBridge | null {
  if (typeof window === "undefined") return null;
  const found = (window as unknown as Record<string, unknown>)[SHELL_BRIDGE];
  return found != null ? (found as ShellBridge) : null;
}

// Whether the page runs inside the desktop program; evaluated on each call.
export function isDesktopShell(): boolean {
  return bridge() !== null;
}

// A sketch file the program was handed, read as text: its name and text.
export interface HandedText {
  name: string;
  text: string;
}

// A sketch file the program was handed: its name with its text, or with
// why it could not be read as one.
export type HandedSketch = HandedText | RefusedFile;

export function isHandedText(value: unknown): value is HandedText {
  return isRecordObject(value) && typeof value.name === "string" && typeof value.text === "string";
}

function handedSketch(value: unknown): HandedSketch | null {
  return isHandedText(value) || isRefusedFile(value) ? value : null;
}

// The file the desktop program was started with, once: its name and text,
// or its name and why it could not be read; null afterwards, without one,
// outside the program and on any failure of the call.
export async function desktopTakeLaunchFile(): Promise<HandedSketch | null> {
  const shell = bridge();
  if (!shell) return null;
  try {
    return handedSketch(await shell.invoke("take_launch_file", {}));
  } catch {
    return null;
  }
}

// Calls `handler` with every sketch file a later start of the program hands
// over (its name and text, or its name and why it could not be read); gives the
// function that ends the subscription (one that does nothing outside the
// program or when listening failed).
export async function desktopOnOpenSketchFile(handler: (handed: HandedSketch) => void): Promise<() => void> {
  const shell = bridge();
  if (!shell) return () => {};
  try {
    const stop = await shell.listen("open-sketch-file", (e) => {
      const handed = handedSketch(e.payload);
      if (handed !== null) handler(handed);
    });
    return () => void stop();
  } catch {
    return () => {};
  }
}

// Writes `text` to a file the user chooses in the native save dialog: true
// when written, false when cancelled, failed or outside the program.
export async function desktopSaveSketchFile(text: string, name: string = SKETCH_FILE_NAME): Promise<boolean> {
  const shell = bridge();
  if (!shell) return false;
  try {
    const path = await shell.invoke("plugin:dialog|save", { defaultPath: name, filters: [SKETCH_FILTER] });
    if (typeof path !== "string" || path === "") return false;
    await shell.invoke("plugin:fs|write_text_file", { path, contents: text });
    return true;
  } catch {
    return false;
  }
}

// The sketch file the user chooses in the native open dialog: its name and
// text, read as every sketch file is (sketchTextOf), or its name and why it
// could not be read as one; null when cancelled, failed or outside the
// program.
export async function desktopOpenSketchFile(): Promise<HandedSketch | null> {
  const shell = bridge();
  if (!shell) return null;
  let path: unknown;
  try {
    path = await shell.invoke("plugin:dialog|open", { multiple: false, directory: false, filters: [SKETCH_FILTER] });
  } catch {
    return null;
  }
  if (typeof path !== "string") return null;
  const name = fileNameOf(path);
  let bytes: Uint8Array;
  try {
    bytes = asBytes(await shell.invoke("plugin:fs|read_text_file", { path }));
  } catch (e) {
    return { name, problem: readProblemOf(e, path) };
  }
  const text = sketchTextOf(bytes);
  return text === null ? { name, problem: "not-text" } : { name, text };
}

// The host says "failed to read <path>: <problem>".
function readProblemOf(e: unknown, path: string): FileProblem {
  const text = e instanceof Error ? e.message : String(e);
  const problem = text.startsWith(`failed to read ${path}: `) ? text.slice(`failed to read ${path}: `.length) : "";
  return problem === "not-a-file" || problem === "too-large" ? problem : "unreadable";
}

// Tells the desktop program the sheet, in inches, that the next print is
// laid on, so that its print dialog starts on that paper; nothing outside
// the program or when the call fails.
export async function desktopPrintSheet(widthIn: number, heightIn: number): Promise<void> {
  const shell = bridge();
  if (!shell) return;
  try {
    await shell.invoke("print_sheet", { width: widthIn, height: heightIn });
  } catch {
    // The dialog's own paper, then.
  }
}

// Puts a PNG picture on the system's clipboard through the desktop program:
// true once it is there; false on any failure or outside the program.
export async function desktopCopyPng(png: Uint8Array): Promise<boolean> {
  const shell = bridge();
  if (!shell) return false;
  try {
    await shell.invoke("copy_png", { contents: base64Of(png) });
    return true;
  } catch {
    return false;
  }
}

// A filter of the native dialogs: its name and extensions without the dot.
export interface DialogFilter {
  name: string;
  extensions: readonly string[];
}

// The sentence shown when the host could not write a file the user chose.
export function fileWriteFailed(name: string, reason: string): string {
  return `Could not write ${name}: ${reason}.`;
}

// The bytes of one part of a file written through the host.
export const WRITE_PART_BYTES = 4 * 1024 * 1024;

function base64Of(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// Offers `name` in the native save dialog, with `filter`, and writes the
// bytes where the user chose, replacing what is there: true once written,
// false when the user cancelled. A failed write fails with the sentence to
// show, naming the file and why. Only called inside the program.
export async function desktopSaveFile(data: Blob | Uint8Array, name: string, filter: DialogFilter): Promise<boolean> {
  const shell = bridge()!;
  const path = await shell.invoke("plugin:dialog|save", { defaultPath: name, filters: [filter] });
  if (typeof path !== "string" || path === "") return false;
  const bytes = data instanceof Uint8Array ? data : new Uint8Array(await data.arrayBuffer());
  try {
    // In parts, each as base64 text: the host's messages carry texts, and
    // no part makes a text of more than a few megabytes.
    const parts = Math.max(1, Math.ceil(bytes.length / WRITE_PART_BYTES));
    for (let part = 0; part < parts; part++) {
      const slice = bytes.subarray(part * WRITE_PART_BYTES, (part + 1) * WRITE_PART_BYTES);
      await shell.invoke("plugin:fs|write_file", { path, contents: base64Of(slice), part, last: part === parts - 1 });
    }
  } catch (e) {
    // The host says "failed to write <path>: <reason>".
    const text = e instanceof Error ? e.message : String(e);
    const prefix = `failed to write ${path}: `;
    throw new Error(fileWriteFailed(fileNameOf(path), text.startsWith(prefix) ? text.slice(prefix.length) : "the file could not be written"));
  }
  return true;
}

// The most bytes the page reads of a file, by its name; undefined for the
// host's own limit.
export type ReadLimit = (name: string) => number | undefined;

// A file the host did not read because it is larger than the page's limit
// for it (the host looks at its size first).
export class DesktopFileTooLarge extends Error {
  constructor(readonly fileName: string) {
    super(`${fileName} is larger than the page reads`);
  }
}

// Pictures and PDFs the user chooses in the native open dialog; empty when
// cancelled. Only called inside the program; failures go to the caller.
export async function desktopPickMediaFiles(limit?: ReadLimit): Promise<DesktopFile[]> {
  const shell = bridge()!;
  const answer = await shell.invoke("plugin:dialog|open", { multiple: true, directory: false, filters: [MEDIA_FILTER] });
  if (answer == null) return [];
  const paths = Array.isArray(answer) ? answer.map(String) : [String(answer)];
  return desktopReadFiles(paths, limit);
}

// The name after the last "/" or "\" of a path.
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

// The media type of a file by its extension.
export function mediaTypeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  const ext = (dot < 0 ? name : name.slice(dot + 1)).toLowerCase();
  if (ext === "pdf") return "application/pdf";
  if (ext === "svg") return "image/svg+xml";
  if (ext.includes("jpg") || ext.includes("jpeg")) return "image/jpeg";
  return `image/${ext}`;
}

// Reads files the host handed to the page, in the order of `paths`; fails
// as a whole when any read fails, with DesktopFileTooLarge for a file past
// its `limit`, which the host refuses by its size without reading it. Only
// called inside the program.
export async function desktopReadFiles(paths: readonly string[], limit: ReadLimit = () => undefined): Promise<DesktopFile[]> {
  const shell = bridge()!;
  return Promise.all(
    paths.map(async (path) => {
      const name = fileNameOf(path);
      const maxBytes = limit(name);
      let answer: unknown;
      try {
        answer = await shell.invoke("plugin:fs|read_file", maxBytes === undefined ? { path } : { path, maxBytes });
      } catch (e) {
        if (maxBytes !== undefined && readProblemOf(e, path) === "too-large") throw new DesktopFileTooLarge(name);
        throw e;
      }
      return { bytes: asBytes(answer), name, type: mediaTypeOf(name) };
    }),
  );
}

// Native file drops onto the page's view: `onFiles` gets the dropped files
// (read within `limit`) and the drop point in the page's pixels, `onError`
// a failed read. Gives
// the function that ends the subscriptions; outside the program one that
// does nothing. A failure to subscribe goes to the caller.
export async function desktopOnFileDrop(
  onFiles: (files: DesktopFile[], at: DropPoint) => void,
  onError: (error: unknown) => void,
  limit?: ReadLimit,
): Promise<() => void> {
  const shell = bridge();
  if (!shell) return () => {};
  const stops: Array<() => Promise<void>> = [];
  const stopAll = () => {
    for (const stop of stops.splice(0)) void stop();
  };
  try {
    for (const event of [DRAG_EVENTS.enter, DRAG_EVENTS.over, DRAG_EVENTS.leave]) stops.push(await shell.listen(event, () => {}));
    stops.push(
      await shell.listen(DRAG_EVENTS.drop, (e) => {
        const payload = e.payload as { paths?: unknown; position?: { x?: unknown; y?: unknown } } | null;
        const paths = Array.isArray(payload?.paths) ? payload.paths.map(String) : [];
        const ratio = window.devicePixelRatio || 1;
        const at = { x: Number(payload?.position?.x ?? 0) / ratio, y: Number(payload?.position?.y ?? 0) / ratio };
        desktopReadFiles(paths, limit).then((files) => onFiles(files, at), onError);
      }),
    );
  } catch (e) {
    stopAll();
    throw e;
  }
  return stopAll;
}

// The bytes of a file as the host gives them: base64 text in an object.
function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  const base64 = (value as { base64?: unknown } | null)?.base64;
  if (typeof base64 === "string") {
    const text = atob(base64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (Array.isArray(value)) return Uint8Array.from(value as number[]);
  throw new Error("The host gave no file content.");
}
