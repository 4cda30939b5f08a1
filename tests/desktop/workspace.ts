// Helpers that drive the workspace inside the desktop program through its
// probe: sketch files on disk, the stored scene list, toasts, the export
// dialog, and the native dialogs the program shows.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { until, type Profile, type Program } from "./shell";

// A sketch file's text: one scene record.
export function sketch(name: string, scene: unknown = null): string {
  return JSON.stringify({ id: "abcdefghij", name, created: 1, modified: 2, scene, gridMode: "off", gridSize: 20, background: "quilora", scale: null });
}

export function writeSketch(p: Profile, relative: string, bytes: string | Buffer): string {
  const file = path.join(p.dir, relative);
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, bytes);
  return file;
}

// The same under a name given as bytes (which need not be UTF-8 text); the
// path as bytes.
export function writeSketchNamed(p: Profile, folder: string, name: Buffer, bytes: string | Buffer): Buffer {
  mkdirSync(path.join(p.dir, folder), { recursive: true });
  const file = Buffer.concat([Buffer.from(path.join(p.dir, folder) + "/"), name]);
  writeFileSync(file, bytes);
  return file;
}

// The stored scene list of the page's origin, or null when none is stored.
export const STORED_SCENES = `
  const known = await indexedDB.databases();
  if (!known.some((d) => d.name === "quilora-sketch")) return null;
  return await new Promise((resolve, reject) => {
    const open = indexedDB.open("quilora-sketch");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("workspace")) { db.close(); resolve(null); return; }
      const get = db.transaction("workspace", "readonly").objectStore("workspace").get("scenes");
      get.onsuccess = () => { db.close(); resolve(get.result ?? null); };
      get.onerror = () => reject(get.error);
    };
  });`;

// The names of the scenes the page opened from the sketch files it was
// handed, oldest first (the stored list keeps the newest first). The names
// are taken in the page: a scene of tens of megabytes sent back through the
// probe at every ask took a busy machine minutes.
export async function opened(program: Program): Promise<string[]> {
  const names = await program.eval<string[]>(`const list = await (async () => {${STORED_SCENES}})(); return (list ?? []).map((s) => s.name)`);
  return names.reverse();
}

// The texts of the toasts shown now, oldest first.
export function toastTexts(program: Program): Promise<string[]> {
  return program.eval<string[]>(`return [...document.querySelectorAll(".toast")].map((t) => t.textContent)`);
}

// The texts of every toast the page has shown since it was loaded, oldest
// first, whether or not it is still shown.
export function shownToasts(program: Program): Promise<string[]> {
  return program.eval<string[]>(`return window.__qsProbe.toasts`);
}

export async function showsToast(program: Program, text: string): Promise<boolean> {
  return (await toastTexts(program)).includes(text);
}

export function untilToast(program: Program, text: string, timeoutMs = 120_000): Promise<true> {
  return until(async () => (await showsToast(program, text)) || null, `the toast "${text}"`, timeoutMs).then(() => true);
}

// --- the export dialog ---

const DIALOG = `document.querySelector('[role="dialog"][aria-label="Export & print"]')`;

export async function openExportDialog(program: Program): Promise<void> {
  await program.eval(`document.querySelector(".export-trigger").click(); return true`);
  await until(() => program.eval<boolean>(`return !!${DIALOG}`), "the export dialog");
}

// Sets a list of the dialog by its label, as a user's choice does.
export async function choose(program: Program, label: string, value: string): Promise<void> {
  await program.eval(`
    const list = ${DIALOG}.querySelector('select[aria-label=${JSON.stringify(label)}]');
    list.value = ${JSON.stringify(value)};
    list.dispatchEvent(new Event("change", { bubbles: true }));
    return true`);
  await until(() => program.eval<boolean>(`return ${DIALOG}.querySelector('select[aria-label=${JSON.stringify(label)}]').value === ${JSON.stringify(value)}`), `${label} set`);
}

export async function usePaper(program: Program, on: boolean): Promise<void> {
  await program.eval(`
    const box = ${DIALOG}.querySelector(".paper-check input");
    if (box.checked !== ${on}) box.click();
    return true`);
  await until(() => program.eval<boolean>(`return ${DIALOG}.querySelector(".paper-check input").checked === ${on}`), "the paper box");
}

// Clicks a button of the dialog by its text.
export async function clickButton(program: Program, text: string): Promise<void> {
  const clicked = await program.eval<boolean>(`
    const button = [...${DIALOG}.querySelectorAll("button")].find((b) => b.textContent === ${JSON.stringify(text)} && !b.disabled);
    if (!button) return false;
    button.click();
    return true`);
  if (!clicked) throw new Error(`no enabled button "${text}" in the export dialog`);
}

export function exportDialogShown(program: Program): Promise<boolean> {
  return program.eval<boolean>(`return !!${DIALOG}`);
}

// The dialog's alert line, or "" without one.
export function dialogError(program: Program): Promise<string> {
  return program.eval<string>(`return ${DIALOG}?.querySelector(".paper-error")?.textContent ?? ""`);
}

// Whether the dialog's action has ended (its buttons are enabled again).
export function dialogIdle(program: Program): Promise<boolean> {
  return program.eval<boolean>(`const d = ${DIALOG}; return !!d && !d.querySelector(".paper-actions .btn-primary").disabled`);
}

// --- the native dialogs ---

export interface FileFilter {
  name: string;
  patterns: string[];
}

export interface ShownWindow {
  title: string;
  modal: boolean;
  forMain: boolean;
  kind: "file" | "print" | "window";
  action?: "save" | "open" | "folder";
  name?: string | null;
  multiple?: boolean;
  overwriteConfirmation?: boolean;
  filters?: FileFilter[];
  filter?: FileFilter | null;
}

export interface PrintRecord {
  view: "print" | "main";
  page: { title: string; alt: string | null; width: number } | null;
  to: string;
  outcome: string;
}

export async function prints(program: Program): Promise<PrintRecord[]> {
  return (await program.connect()).request<PrintRecord[]>({ op: "prints" });
}

export async function refused(program: Program): Promise<Array<{ view: string; uri: string }>> {
  return (await program.connect()).request({ op: "refused" });
}

export async function shownWindows(program: Program): Promise<ShownWindow[]> {
  return (await program.connect()).request<ShownWindow[]>({ op: "dialogs" });
}

// The file dialog the program shows, once it is there.
export function untilFileDialog(program: Program): Promise<ShownWindow> {
  return until(async () => (await shownWindows(program)).find((w) => w.kind === "file") ?? null, "the native file dialog");
}

export async function answerFileDialog(program: Program, answer: { path: string } | { cancel: true }): Promise<void> {
  await (await program.connect()).request({ op: "answer-file", ...answer });
  await until(async () => !(await shownWindows(program)).some((w) => w.kind === "file"), "the file dialog closed");
}

// Pictures for a person to look at, when QS_DESKTOP_SHOTS names a folder:
// the whole screen with the native dialogs (the pages on it may show a frame
// or two late), and each page as it is now. A page held by the print dialog
// cannot be pictured: `pages` false leaves them out.
export async function screenShot(program: Program, name: string, pages: Array<"main" | "print"> | false = ["main"]): Promise<void> {
  const dir = process.env.QS_DESKTOP_SHOTS;
  if (!dir) return;
  mkdirSync(dir, { recursive: true });
  const probe = await program.connect();
  await probe.request({ op: "screen", path: path.join(dir, `${name}-screen.png`) });
  for (const view of pages || []) await probe.request({ op: "snapshot", view, path: path.join(dir, `${name}-${view}.png`) });
}
