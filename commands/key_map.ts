// The workspace key map: one key-down handler on the window for the root's
// whole life. Ctrl and Cmd count alike. It is silent while a dialog, a
// screen over the workspace or a text field has the keys. Keys whose
// targets the workspace does not have yet are left unbound.
import type { ToolId } from "../workspace/ui";

// What the key map reaches of the workspace root.
export interface KeyMapHost {
  // True while a dialog or a screen over the workspace is open.
  silenced(): boolean;
  zoom(): number;
  chooseTool(id: ToolId): void;
  undo(): void;
  redo(): void;
  setZoom(factor: number): void;
  resetZoom(): void;
  fitAll(): void;
  cycleGrid(): void;
  toggleLooseSnap(): void;
  // The sketch file of the scene: saved, or one chosen and opened.
  saveSketchFile(): void;
  openSketchFile(): void;
  // The export dialog: in the mode given, else in its last one.
  openExport?(mode?: "print"): void;
  // The whole drawing as a picture on the clipboard.
  copyPng?(): void;
}

export const ZOOM_KEY_STEP = 1.2;
// X within this time after T chooses the text tool.
export const TEXT_CHORD_MS = 800;

// The tool letters, without a modifier.
export const toolKeys: Readonly<Record<string, ToolId>> = {
  v: "select",
  p: "pencil",
  l: "line",
  s: "spline",
  a: "arrow",
  q: "callout",
  r: "rect",
  c: "circle",
  t: "triangle",
  d: "diamond",
  y: "polygon",
  n: "ngon",
  f: "frame",
  e: "eraser",
  b: "bucket",
};

function isTextTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).closest !== "function") return false;
  const el = target as HTMLElement;
  return el.isContentEditable || el.closest("input, textarea, select, [contenteditable=''], [contenteditable='true']") !== null;
}

let lastT = -Infinity;

// Handles one key press; calls preventDefault on the keys it takes.
export function handleWorkspaceKeyDown(event: KeyboardEvent, host: KeyMapHost, now: number = Date.now()): void {
  if (event.defaultPrevented || host.silenced() || isTextTarget(event.target)) return;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const command = event.ctrlKey || event.metaKey;
  const take = (run: () => void) => {
    event.preventDefault();
    run();
  };
  if (command) {
    if (event.altKey) return;
    if (key === "z") take(event.shiftKey ? host.redo : host.undo);
    else if (key === "y") take(host.redo);
    else if (key === "0") take(host.resetZoom);
    else if (key === "=" || key === "+") take(() => host.setZoom(host.zoom() * ZOOM_KEY_STEP));
    else if (key === "-" || key === "_") take(() => host.setZoom(host.zoom() / ZOOM_KEY_STEP));
    else if (key === "h" && event.shiftKey) take(host.fitAll);
    else if (key === "s" && !event.shiftKey) take(host.saveSketchFile);
    else if (key === "o" && !event.shiftKey) take(host.openSketchFile);
    else if (key === "e" && event.shiftKey && host.openExport) take(() => host.openExport!());
    else if (key === "p" && !event.shiftKey && host.openExport) take(() => host.openExport!("print"));
    else if (key === "c" && event.shiftKey && host.copyPng) take(host.copyPng);
    return;
  }
  if (event.altKey || event.shiftKey) return;
  if (key === "x" && now - lastT <= TEXT_CHORD_MS) {
    lastT = -Infinity;
    take(() => host.chooseTool("text"));
    return;
  }
  if (key === "g") take(host.cycleGrid);
  else if (key === "m") take(host.toggleLooseSnap);
  else if (toolKeys[key]) {
    if (key === "t") lastT = now;
    const tool = toolKeys[key];
    take(() => host.chooseTool(tool));
  }
}
