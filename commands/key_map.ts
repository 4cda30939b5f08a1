// The workspace key map: one key-down handler on the window for the root's
// whole life. Ctrl and Cmd count alike; letters are compared in lower case,
// so Caps Lock does not matter; Alt is never looked at (it draws shapes
// from their centre). It is silent while a dialog, a screen over the
// workspace or a field that takes text has the keys, and it comes after
// every other key handler (the engine's own handling of Escape, Enter,
// Space and the modifiers runs before it; an Escape that ended a gesture
// there is not seen again here). A slider, button, colour well or list
// that keeps the focus after a click does not silence it. Keys whose
// targets the workspace does not have yet are left unbound and keep the
// page's default.
import { isFieldTarget, textlessControlOf } from "../workspace/engine/drawing_engine";
import type { ToolId } from "../workspace/ui";

// What the key map reaches of the workspace root, read at each press.
export interface KeyMapHost {
  // True while a dialog or a screen over the workspace is open.
  silenced(): boolean;
  zoom(): number;
  // The tool switch with its style memory (the library panel stays open).
  chooseTool(id: ToolId): void;
  // The tool chosen now.
  tool(): string;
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
  // The picture and PDF picker.
  pickMedia(): void;
  // How many elements are selected, and the selection dropped.
  selectionSize(): number;
  dropSelection(): void;
  // The editing commands of the engine.
  copy(): void;
  cut(): void;
  duplicate(): void;
  selectAll(): void;
  group(): void;
  ungroup(): void;
  zorder(mode: "front" | "back" | "forward" | "backward"): void;
  deleteSelection(): void;
  nudge(dx: number, dy: number): void;
  // The export dialog: in the mode given, else in its last one.
  openExport?(mode?: "print"): void;
  // The whole drawing as a picture on the clipboard.
  copyPng?(): void;
  // The command palette, after the gesture in progress has ended.
  openPalette?(): void;
  // The shortcut help.
  openHelp?(): void;
}

export const ZOOM_KEY_STEP = 1.2;
// X within this time after T chooses the text tool.
export const TEXT_CHORD_MS = 800;
// The nudge of an arrow key, and with Shift held, in scene units.
export const NUDGE_STEP = 1;
export const NUDGE_STEP_SHIFT = 10;

// The tool letters, without a modifier. N chooses the n-gon tool, as the
// dock and the help show.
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

// Whether the key goes to a field that takes text, an element editable in
// place (however it became so) or a dialog: then it is theirs.
export function isKeyFieldTarget(target: EventTarget | null): boolean {
  return isFieldTarget(target) || (target as Partial<HTMLElement> | null)?.isContentEditable === true;
}

let lastT = -Infinity;

// The bracket keys count as themselves with Shift held, whatever
// character Shift makes of them.
function bracketOf(event: KeyboardEvent, key: string): "]" | "[" | null {
  if (key === "]" || key === "}" || event.code === "BracketRight") return "]";
  if (key === "[" || key === "{" || event.code === "BracketLeft") return "[";
  return null;
}

const ARROWS: Readonly<Record<string, readonly [number, number]>> = {
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
};

// Handles one key press. Command keys (Ctrl or Cmd) that act prevent the
// page's default, except copy, cut and paste, whose clipboard events
// follow; plain keys do only while a control that takes no text has the
// focus, so that it does not act on the same key.
export function handleWorkspaceKeyDown(event: KeyboardEvent, host: KeyMapHost, now: number = Date.now()): void {
  if (event.defaultPrevented || host.silenced() || isKeyFieldTarget(event.target)) return;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  // AltGr, which some systems report as Ctrl and Alt together, types a
  // character: no command.
  const altGraph = typeof event.getModifierState === "function" && event.getModifierState("AltGraph");
  const command = (event.ctrlKey || event.metaKey) && !altGraph;
  const take = (run: () => void) => {
    event.preventDefault();
    run();
  };
  if (command) {
    const shift = event.shiftKey;
    const bracket = bracketOf(event, key);
    if (key === "z") take(shift ? host.redo : host.undo);
    else if (key === "y") take(host.redo);
    else if (key === "c" && !shift) host.copy();
    else if (key === "x") host.cut();
    else if (key === "d") take(host.duplicate);
    else if (key === "a") take(host.selectAll);
    else if (key === "g") take(shift ? host.ungroup : host.group);
    else if (key === "s") take(host.saveSketchFile);
    else if (key === "o") take(host.openSketchFile);
    else if (key === "0") take(host.resetZoom);
    else if (key === "=" || key === "+") take(() => host.setZoom(host.zoom() * ZOOM_KEY_STEP));
    else if (key === "-" || key === "_") take(() => host.setZoom(host.zoom() / ZOOM_KEY_STEP));
    else if (bracket === "]") take(() => host.zorder(shift ? "forward" : "front"));
    else if (bracket === "[") take(() => host.zorder(shift ? "backward" : "back"));
    else if (key === "h" && shift) take(host.fitAll);
    else if (key === "e" && shift && host.openExport) take(() => host.openExport!());
    else if (key === "p" && host.openExport) take(() => host.openExport!("print"));
    else if (key === "c" && shift && host.copyPng) take(host.copyPng);
    else if (key === "k" && host.openPalette) take(host.openPalette);
    // Ctrl+V: the paste event that follows does the pasting.
    return;
  }
  // A slider, list or radio button with the focus moves by the arrow keys
  // itself; any other key the map takes is not also the control's (a list
  // would jump to an entry by its letter).
  const control = textlessControlOf(event.target);
  if (control && ARROWS[key] && control !== "control") return;
  const plain = (run: () => void) => {
    if (control) event.preventDefault();
    run();
  };
  if (key === "Escape") {
    if (host.selectionSize() > 0) host.dropSelection();
    else if (host.tool() !== "select") host.chooseTool("select");
    return;
  }
  if (key === "x" && now - lastT < TEXT_CHORD_MS) {
    lastT = -Infinity;
    plain(() => host.chooseTool("text"));
    return;
  }
  if (key === "t") lastT = now;
  const tool = toolKeys[key];
  if (key === "i") plain(host.pickMedia);
  else if (tool) plain(() => host.chooseTool(tool));
  else if (key === "g") plain(host.cycleGrid);
  else if (key === "m") plain(host.toggleLooseSnap);
  else if (key === "?" && host.openHelp) plain(host.openHelp);
  else if (key === "Delete" || key === "Backspace") {
    if (host.selectionSize() > 0) plain(host.deleteSelection);
  } else if (ARROWS[key]) {
    const [x, y] = ARROWS[key]!;
    const n = event.shiftKey ? NUDGE_STEP_SHIFT : NUDGE_STEP;
    plain(() => host.nudge(x * n, y * n));
  }
}
