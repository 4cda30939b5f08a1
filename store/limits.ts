// The sizes the workspace takes on purpose, and what it says about larger
// inputs. Everything larger is refused where it comes in, before anything
// is stored or changed:
// - a sketch file: at most 256 MB (MAX_SKETCH_FILE_BYTES), in the browser
//   as in the desktop program, read whole into one text, which stays well
//   within the longest text a browser holds (about 512 M characters).
// - a scene: at most 255 MB, counted as its sketch file's text without the
//   thumbnail (which every write makes again). The megabyte between the two
//   is the room its file needs for the thumbnail and the escapes of its
//   texts. A file holding a larger scene is not opened, and no picture, PDF
//   page or later change takes a scene past its size. Texts of other than
//   ASCII take more bytes in a file than characters in the scene: a scene
//   whose file would pass the file's size is not saved as one, so that no
//   file is written that cannot be opened again.
// - the stored scene list: at most 512 MB in all. Every write copies the
//   whole list (the page, the writer and the database each hold it), so
//   this keeps a write within a couple of gigabytes of memory.
// - a picture file: at most 32 MB (a photograph of a large camera is a
//   third of that).
// A list or scene stored larger by an earlier version is kept: a write is
// refused only when it would make something that is past its size larger
// still. Sizes are those of the stored JSON text in characters (one byte
// each for the ASCII of element records and picture data; escapes are not
// counted).
import { isRecordObject } from "./scene_storage";
import { MAX_SKETCH_FILE_BYTES } from "./sketch_file";

const MB = 1024 * 1024;

// A sketch file's bytes beyond the scene it holds: its thumbnail and the
// escapes of its texts.
export const SKETCH_FILE_ROOM = 1 * MB;
export const MAX_SCENE_BYTES = MAX_SKETCH_FILE_BYTES - SKETCH_FILE_ROOM;
export const MAX_STORED_LIST_BYTES = 512 * MB;
export const MAX_PICTURE_FILE_BYTES = 32 * MB;

// A size in the messages: whole megabytes.
export function sizeText(bytes: number): string {
  return `${Math.round(bytes / MB)} MB`;
}

export const SKETCH_FILE_TOO_LARGE = `This sketch file holds a scene of more than ${sizeText(MAX_SCENE_BYTES)}, the most a scene may hold. Nothing was imported.`;
export const LIST_FULL_FOR_FILE = `Opening this file would take the stored scenes past ${sizeText(MAX_STORED_LIST_BYTES)}, the most the workspace stores. Delete scenes you no longer need, then open it again.`;
export const SCENE_TOO_LARGE_TO_STORE = `This scene has grown past ${sizeText(MAX_SCENE_BYTES)}, the most a scene may hold, and is not stored. Remove pictures or copies of them, or save a sketch file to keep your work.`;
export const LIST_TOO_LARGE_TO_STORE = `The stored scenes would pass ${sizeText(MAX_STORED_LIST_BYTES)}, the most the workspace stores, so this change is not stored. Delete scenes you no longer need, or save a sketch file to keep your work.`;
// A scene whose sketch file would pass the size every opening refuses (its
// texts count one to four bytes a character in the file, one in the scene's
// size) is not saved: no file is written that cannot be opened again.
export function sketchFileTooLargeToSave(maxBytes: number = MAX_SKETCH_FILE_BYTES): string {
  return `This scene would make a sketch file of more than ${sizeText(maxBytes)}, the most a sketch file may hold, so it was not saved. Remove pictures or long texts, then save again.`;
}
export const PICTURE_TOO_LARGE = `A picture larger than ${sizeText(MAX_PICTURE_FILE_BYTES)} cannot be inserted. Choose a smaller picture.`;
export const SCENE_FULL_FOR_PICTURES = `These pictures would take the scene past ${sizeText(MAX_SCENE_BYTES)}, the most a scene may hold. Nothing was inserted.`;
export const LIST_FULL_FOR_PICTURES = `These pictures would take the stored scenes past ${sizeText(MAX_STORED_LIST_BYTES)}, the most the workspace stores. Nothing was inserted.`;

// The length of a picture file's data URL: its base64 text and a header.
export function dataUrlLength(fileBytes: number, type = "image/png"): number {
  return `data:${type};base64,`.length + 4 * Math.ceil(fileBytes / 3);
}

// Sizes of values already counted, or told (a scene whose stored text is
// known); values are replaced whole, never edited in place.
const known = new WeakMap<object, number>();

// The value was written as `bytes` of JSON text.
export function noteStoredSize(value: object, bytes: number): void {
  known.set(value, bytes);
}

function scalarSize(value: unknown): number {
  if (typeof value === "string") return value.length + 2;
  if (typeof value === "number") return Number.isFinite(value) ? String(value).length : 4;
  if (typeof value === "boolean") return value ? 4 : 5;
  // null, and what JSON leaves out or writes as null.
  return 4;
}

// Nesting walked by recursion; deeper values are walked with a stack of
// their own, so that nesting never runs out of stack.
const RECURSION_DEPTH = 500;

// About the length of the JSON text of `value` (escapes not counted),
// without making the text. A value given before (or told) is not walked
// again.
export function storedSize(value: unknown): number {
  if (typeof value !== "object" || value === null) return scalarSize(value);
  const cached = known.get(value);
  if (cached !== undefined) return cached;
  const total = walkedSize(value, 0);
  known.set(value, total);
  return total;
}

function walkedSize(value: unknown, depth: number): number {
  if (typeof value !== "object" || value === null) return scalarSize(value);
  if (depth > RECURSION_DEPTH) return stackedSize(value);
  let total = 2;
  let count = 0;
  if (Array.isArray(value)) {
    for (const entry of value) {
      total += walkedSize(entry, depth + 1);
      count++;
    }
  } else {
    for (const key in value) {
      if (!Object.hasOwn(value, key)) continue;
      total += key.length + 3 + walkedSize((value as Record<string, unknown>)[key], depth + 1);
      count++;
    }
  }
  return total + Math.max(0, count - 1);
}

// The same with a stack of its own.
function stackedSize(value: object): number {
  let total = 0;
  const stack: unknown[] = [value];
  while (stack.length > 0) {
    const item = stack.pop();
    if (typeof item !== "object" || item === null) {
      total += scalarSize(item);
      continue;
    }
    if (Array.isArray(item)) {
      total += 2 + Math.max(0, item.length - 1);
      for (const entry of item) stack.push(entry);
    } else {
      const entries = Object.entries(item as Record<string, unknown>);
      total += 2 + Math.max(0, entries.length - 1);
      for (const [key, entry] of entries) {
        total += key.length + 3;
        stack.push(entry);
      }
    }
  }
  return total;
}

// The stored size of a record, kept with it (records are replaced whole,
// never edited in place).
export function recordSize(record: unknown): number {
  if (!isRecordObject(record)) return storedSize(record);
  const cached = known.get(record);
  if (cached !== undefined) return cached;
  let total = 2;
  let count = 0;
  for (const key in record) {
    if (!Object.hasOwn(record, key)) continue;
    // Only the record's own size is kept: a drawing told before is taken
    // as told, any other value walked.
    const value = record[key];
    total += key.length + 3 + (typeof value === "object" && value !== null ? (known.get(value) ?? walkedSize(value, 1)) : scalarSize(value));
    count++;
  }
  total += Math.max(0, count - 1);
  known.set(record, total);
  return total;
}

export function listSize(list: readonly unknown[]): number {
  let total = 2 + Math.max(0, list.length - 1);
  for (const record of list) total += recordSize(record);
  return total;
}

// The size of a scene as its limit counts it: the record without its
// thumbnail.
export function sceneSize(record: unknown): number {
  const size = recordSize(record);
  if (!isRecordObject(record) || !Object.hasOwn(record, "thumb")) return size;
  const comma = Object.keys(record).length > 1 ? 1 : 0;
  return size - ("thumb".length + 3 + comma + storedSize(record.thumb));
}

// The sizes of a list as a write measures them: the whole list, and the
// scenes past their limit (stored so by an earlier version).
export interface ListSizes {
  total: number;
  large: Map<string, number>;
}

export function measureList(list: readonly unknown[]): ListSizes {
  const large = new Map<string, number>();
  let total = 2 + Math.max(0, list.length - 1);
  for (const record of list) {
    const size = recordSize(record);
    total += size;
    if (size <= MAX_SCENE_BYTES) continue;
    const scene = sceneSize(record);
    if (scene > MAX_SCENE_BYTES && isRecordObject(record) && typeof record.id === "string") large.set(record.id, scene);
  }
  return { total, large };
}

// Why a write of a list measured `now` is refused, given what was handed
// to storage `before`, or null: a scene that grows past its limit, or a
// list that does. Something already past its limit may stay as large, or
// shrink.
export function writeRefusal(now: ListSizes, before: ListSizes): string | null {
  for (const [id, size] of now.large) if (size > (before.large.get(id) ?? MAX_SCENE_BYTES)) return SCENE_TOO_LARGE_TO_STORE;
  return now.total > MAX_STORED_LIST_BYTES && now.total > before.total ? LIST_TOO_LARGE_TO_STORE : null;
}

// Why `added` more bytes cannot go into a scene of `scene` bytes in a list
// of `list` bytes (the scene included), or null.
export function roomRefusal(scene: number, list: number, added: number, messages: { scene: string; list: string }): string | null {
  if (scene + added > MAX_SCENE_BYTES) return messages.scene;
  if (list + added > MAX_STORED_LIST_BYTES) return messages.list;
  return null;
}
