// Sketch files: ".quilorasketch", the compact JSON text of one scene
// record, UTF-8 without a byte-order mark and without a version key of its
// own (the drawing carries its version).
//
// A file is read whole into a new record before anything is done with it:
// any JSON object with the key `scene` (null for a blank scene, else a
// drawing the engine can load). The record takes every key of the file, so
// keys the workspace does not know are stored with the scene and written
// back on the next save; it gets a fresh id and `modified`, and keeps the
// file's `created`. Known keys whose values the workspace could not use are
// left out, so the engine's grid and paper stay for them; a thumbnail that
// is not a picture's data URL is left out too, so that no list ever makes
// the page fetch an address from a file.
import { gridModes } from "./preferences";
import { isLoadableScene, parseOutsideJson } from "./exchange_json";
import { isRecordObject, type SceneRecord } from "./scene_storage";
import { randomId } from "../workspace/ui";

// What the hidden sketch-file input accepts.
export const sketchFileAccept = ".quilorasketch,application/json";

// The name every saved file is offered under, whatever the scene is called.
export const SKETCH_FILE_NAME = "Quilora Sketch.quilorasketch";
export const SKETCH_FILE_TYPE = "application/json";
// The filter of the desktop program's save and open dialogs.
export const SKETCH_FILE_FILTER: Readonly<{ name: string; extensions: readonly string[] }> = Object.freeze({
  name: "Quilora Sketch",
  extensions: Object.freeze(["quilorasketch"]),
});

export const OPENED_SKETCH = "Opened sketch";
export const IMPORT_FAILED = "Could not import — not a valid Quilora Sketch file";
export const IMPORTED_SKETCH = "Imported sketch";
export const SKETCH_SAVED = "Saved .quilorasketch";
export const SKETCH_SAVE_CANCELLED = "Save cancelled";

// The largest sketch file the workspace reads, in the browser as in the
// desktop program.
export const MAX_SKETCH_FILE_BYTES = 256 * 1024 * 1024;

// Why a sketch file handed to the workspace could not be read as one: no
// regular file (a folder, a device, a pipe), over the size limit, not
// readable at all (missing, not allowed), bytes that are not UTF-8 text, a
// name that is not UTF-8 (the desktop program shows it with replacement
// characters), or a text that is no sketch file.
export type FileProblem = "not-a-file" | "too-large" | "unreadable" | "not-text" | "bad-name" | "not-sketch";

export interface RefusedFile {
  name: string;
  problem: FileProblem;
}

const REFUSALS: Record<FileProblem, string> = {
  "not-a-file": "is not a file",
  "too-large": `is larger than ${MAX_SKETCH_FILE_BYTES / (1024 * 1024)} MB, the most a sketch file may hold`,
  unreadable: "could not be read",
  "not-text": "is not a Quilora Sketch file",
  "bad-name": "cannot be opened: its name is not UTF-8 text",
  "not-sketch": "is not a Quilora Sketch file",
};

// The number of bytes of `text` as UTF-8, without encoding it. A lone
// surrogate counts as the three bytes of the replacement character it is
// written as.
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) bytes += 1;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 2; // the pair's four bytes, counted as two characters
      i++;
    } else bytes += 2;
  }
  return bytes;
}

// Whether `text`, written as a sketch file, holds more than `maxBytes`
// bytes: the size every opening refuses. Texts short enough to be within
// it whatever their characters are not counted.
export function passesSketchFileCap(text: string, maxBytes: number = MAX_SKETCH_FILE_BYTES): boolean {
  return text.length * 3 > maxBytes && (text.length > maxBytes || utf8Length(text) > maxBytes);
}

// The toast of a refused file, naming it.
export function refusedFileText(refused: RefusedFile): string {
  return `${refused.name} ${REFUSALS[refused.problem] ?? REFUSALS.unreadable}`;
}

export function isRefusedFile(value: unknown): value is RefusedFile {
  return isRecordObject(value) && typeof value.name === "string" && typeof value.problem === "string" && Object.hasOwn(REFUSALS, value.problem);
}

// A sketch file's bytes as its text: UTF-8, one leading byte-order mark
// dropped; null for bytes that are not UTF-8, which no sketch file holds.
// The browser and the desktop program read every sketch file this way.
export function sketchTextOf(bytes: Uint8Array | ArrayBuffer): string | null {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return null;
  }
}

// The keys of a sketch file, in the order they are written; any other keys
// of the record follow in their own order.
const FILE_KEYS = ["id", "name", "created", "modified", "scene", "gridMode", "gridSize", "background", "scale", "thumb"] as const;

// The text of the sketch file of a record.
export function sketchFileText(record: SceneRecord): string {
  const out: Record<string, unknown> = {};
  const put = (key: string) => {
    if (key !== "__proto__" && Object.hasOwn(record, key) && !Object.hasOwn(out, key)) out[key] = record[key];
  };
  for (const key of FILE_KEYS) put(key);
  for (const key of Object.keys(record)) put(key);
  return JSON.stringify(out);
}

// The name of a scene opened from a file that names none: the file's name
// without one ".quilorasketch" or ".json" (in any case), or "Opened sketch"
// when no file name is known or nothing is left of it.
export function sketchFallbackName(fileName?: string | null): string {
  if (!fileName) return OPENED_SKETCH;
  return fileName.replace(/\.(quilorasketch|json)$/i, "") || OPENED_SKETCH;
}

// The name of an opened scene: the file's `name`, unless it is not a
// text, empty, "Sketch" or "Untitled".
export function sketchSceneName(name: unknown, fallback: string): string {
  return typeof name === "string" && name !== "" && name !== "Sketch" && name !== "Untitled" ? name : fallback;
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

// Whether a known key holds a value the workspace reads; the others are
// left out of the record.
const usable: Record<string, (value: unknown) => boolean> = {
  gridMode: (v) => gridModes.includes(v as never),
  gridSize: (v) => isFiniteNumber(v) && v > 0,
  background: (v) => typeof v === "string",
  scale: (v) => v === null || (isRecordObject(v) && isFiniteNumber(v.rx) && isFiniteNumber(v.ry)),
  thumb: (v) => typeof v === "string" && (v === "" || /^data:image\//i.test(v)),
};

export interface SketchReadOptions {
  // The picked file's name, when it is known.
  fileName?: string | null;
  now?: number;
  newId?: () => string;
}

export type SketchFileRead = { ok: true; record: SceneRecord } | { ok: false; message: string };

// The new record a sketch file's text opens as, or the message to show
// when the text is no sketch file. Never throws.
export function readSketchText(text: string, options: SketchReadOptions = {}): SketchFileRead {
  const parsed = parseOutsideJson(text);
  if (!isRecordObject(parsed) || !Object.hasOwn(parsed, "scene")) return { ok: false, message: IMPORT_FAILED };
  if (parsed.scene !== null && !isLoadableScene(parsed.scene)) return { ok: false, message: IMPORT_FAILED };
  const now = options.now ?? Date.now();
  // A fresh object with the file's keys in the file's order; the parsed
  // value holds no "__proto__" key, and spreading defines, never assigns.
  const record: Record<string, unknown> = { ...parsed };
  for (const [key, ok] of Object.entries(usable)) if (Object.hasOwn(record, key) && !ok(record[key])) delete record[key];
  record.id = (options.newId ?? (() => randomId(10)))();
  record.name = sketchSceneName(parsed.name, sketchFallbackName(options.fileName));
  record.created = isFiniteNumber(parsed.created) ? parsed.created : now;
  record.modified = now;
  return { ok: true, record: record as SceneRecord };
}
