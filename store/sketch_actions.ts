// Saving the scene as a sketch file and opening sketch files as new
// scenes: downloads and the file picker in a browser, the native dialogs
// inside the desktop program, whose launch file and forwarded files open
// here too.
//
// An opened file is read and checked whole (readSketchText) before
// anything else happens; a text that is no sketch file shows the import
// toast and changes nothing. Opening waits for the session start, so that
// a file handed over early joins the stored scenes instead of replacing
// them.
import { randomId, showToast } from "../workspace/ui";
import { desktopOpenSketchFile, desktopSaveSketchFile, isDesktopShell, isHandedText, type HandedSketch } from "./desktop";
import { LIST_FULL_FOR_FILE, MAX_SCENE_BYTES, MAX_STORED_LIST_BYTES, SKETCH_FILE_TOO_LARGE, measureList, recordSize, sceneSize, sketchFileTooLargeToSave } from "./limits";
import { sceneThumbnail, type SceneRecord } from "./scene_storage";
import { commitSceneList, currentSceneRecord, flushActiveScene, loadSceneRecord, type StoreHost } from "./session";
import { sharedSketchRecord } from "./share_text";
import {
  IMPORTED_SKETCH,
  IMPORT_FAILED,
  MAX_SKETCH_FILE_BYTES,
  SKETCH_FILE_NAME,
  SKETCH_FILE_TYPE,
  SKETCH_SAVED,
  SKETCH_SAVE_CANCELLED,
  passesSketchFileCap,
  readSketchText,
  refusedFileText,
  sketchFileText,
  sketchTextOf,
} from "./sketch_file";

// How a browser page starts a download of a text; the desktop program's
// dialogs are used instead inside it.
export type DownloadText = (text: string, name: string, type: string) => void;

export function downloadText(text: string, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken the data by the next turn; a minute is ample.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// The record a sketch file is saved from. In the read-only view no stored
// scene belongs to the drawing shown, so the file carries the drawing as
// a shared sketch of its own instead of the name and keys of the stored
// scene the session chose.
function recordToSave(host: StoreHost): SceneRecord | null {
  const engine = host.engine();
  if (!engine) return null;
  if (!engine.viewOnly) return currentSceneRecord(host);
  return { ...sharedSketchRecord(engine.toSceneJSON(), engine, randomId(10)), scale: engine.scale, thumb: sceneThumbnail(engine) };
}

// Saves the scene as it is now as "Quilora Sketch.quilorasketch". Changes
// nothing in the workspace: neither the list nor the save state. A file
// of more than `maxBytes` bytes, which no opening would take, is not
// written: its toast names the limit.
export async function saveSketchFile(host: StoreHost, download: DownloadText = downloadText, maxBytes = MAX_SKETCH_FILE_BYTES): Promise<void> {
  const record = recordToSave(host);
  if (!record) return;
  const text = sketchFileText(record);
  if (passesSketchFileCap(text, maxBytes)) {
    showToast(host.state, sketchFileTooLargeToSave(maxBytes));
    return;
  }
  if (host.isDesktop()) {
    showToast(host.state, (await desktopSaveSketchFile(text, SKETCH_FILE_NAME)) ? SKETCH_SAVED : SKETCH_SAVE_CANCELLED);
    return;
  }
  download(text, SKETCH_FILE_NAME, SKETCH_FILE_TYPE);
  showToast(host.state, SKETCH_SAVED);
}

// Opens a sketch file: the native dialog inside the desktop program (a
// cancelled or failed dialog does nothing), else the page's hidden file
// picker.
export async function openSketchFile(host: StoreHost, picker: HTMLInputElement | null): Promise<void> {
  if (!isDesktopShell()) {
    picker?.click();
    return;
  }
  const handed = await desktopOpenSketchFile();
  if (handed !== null) await openHandedSketch(host, handed);
}

// A sketch file the desktop program handed over: its text opens under its
// name; a file it could not read, or whose text is no sketch file, shows
// the toast that names it and why, and changes nothing.
export function openHandedSketch(host: StoreHost, handed: HandedSketch): Promise<void> {
  if (isHandedText(handed)) return openSketchText(host, handed.text, handed.name, true);
  showToast(host.state, refusedFileText(handed));
  return Promise.resolve();
}

// The picker's choice: its first file is opened, and the picker is
// cleared at once so that the same file can be chosen again.
export function takeChosenSketchFile(host: StoreHost, picker: HTMLInputElement): Promise<void> {
  const file = picker.files?.[0];
  picker.value = "";
  return file ? openSketchFileObject(host, file) : Promise.resolve();
}

// Reads a picked file as every sketch file is read (sketchTextOf) and
// opens it under its name; a file that cannot be read, or whose bytes are
// not UTF-8, shows the toast that names it.
export async function openSketchFileObject(host: StoreHost, file: Blob & { name?: string }): Promise<void> {
  const name = file.name || SKETCH_FILE_NAME;
  if (file.size > MAX_SKETCH_FILE_BYTES) {
    showToast(host.state, refusedFileText({ name, problem: "too-large" }));
    return;
  }
  let bytes: ArrayBuffer;
  try {
    bytes = await file.arrayBuffer();
  } catch {
    showToast(host.state, refusedFileText({ name, problem: "unreadable" }));
    return;
  }
  const text = sketchTextOf(bytes);
  if (text === null) {
    showToast(host.state, refusedFileText({ name, problem: "not-text" }));
    return;
  }
  await openSketchText(host, text, file.name);
}

// Openings of one workspace run one after another, so that no load
// overlaps another's and every opened scene joins the list.
const openings = new WeakMap<object, Promise<void>>();

// Opens the text of a sketch file as a new scene in front of the list and
// makes it the active one. A text that is no sketch file, or whose drawing
// the engine cannot load, shows the import toast, or with `byName` the
// toast that names the file; no record is added then.
export function openSketchText(host: StoreHost, text: string, fileName?: string, byName = false): Promise<void> {
  const read = readSketchText(text, { fileName });
  if (read.ok && sceneSize(read.record) > MAX_SCENE_BYTES) {
    showToast(host.state, SKETCH_FILE_TOO_LARGE);
    return Promise.resolve();
  }
  const failed = byName && fileName ? refusedFileText({ name: fileName, problem: "not-sketch" }) : IMPORT_FAILED;
  if (!read.ok) {
    showToast(host.state, byName ? failed : read.message);
    return Promise.resolve();
  }
  const previous = openings.get(host.refs) ?? Promise.resolve();
  const opening = previous.catch(() => {}).then(() => openRecord(host, read.record, failed));
  openings.set(host.refs, opening);
  return opening;
}

async function openRecord(host: StoreHost, record: SceneRecord, failed: string): Promise<void> {
  // Nothing is added to the list before the stored list has been read.
  await host.refs.sessionStart.promise;
  const engine = host.engine();
  if (!engine) return;
  const { refs } = host;
  // A scene the list has no room for is not opened.
  if (measureList(refs.sceneRecords).total + recordSize(record) > MAX_STORED_LIST_BYTES) {
    showToast(host.state, LIST_FULL_FOR_FILE);
    return;
  }
  // The scene left behind is written back first (nothing in the read-only
  // view).
  if (refs.sceneRecords.some((r) => r.id === refs.activeSceneId)) void flushActiveScene(host);
  engine.setViewOnly(false);
  host.state.update({ viewOnly: false });
  try {
    await loadSceneRecord(host, record);
  } catch {
    showToast(host.state, failed);
    return;
  }
  // A failed write shows its own toast; the scene is open all the same.
  await commitSceneList(host, [record, ...refs.sceneRecords.filter((r) => r.id !== record.id)]);
  host.state.update({ homeOpen: false });
  showToast(host.state, IMPORTED_SKETCH);
}
