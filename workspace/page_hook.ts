// window.__qs: the page's handle for tests and for the browser benchmark.
// It gives the drawing engine, its module and the root's handlers, and
// settles `ready` once the start-up load has run and been drawn (or the
// page has failed before its first render; `lastError` then says why).
import type { DrawingEngine } from "./engine/drawing_engine";
import type { EngineModule } from "./engine/types";
import type { SaveState, Theme } from "../store";
import type { ToolChoice } from "./tools";

// Handlers of the workspace root, as its children receive them.
export interface RootHandlers {
  showToast(msg: string): void;
  toggleTheme(): void;
  chooseTool(id: ToolChoice): void;
  cycleGrid(): void;
  setGridSize(size: number): void;
  setSnapRadius(reach: number): void;
  toggleLooseSnap(): void;
  setPaperColor(id: string): void;
  // The theme and paper in force.
  theme(): Theme;
  background(): string;
  // The scene commands of the command list.
  openScenePanel(): void;
  newScene(): void;
  showHome(): void;
  // "saved", "saving" or "error": how the last write of the scene list went.
  saveState(): SaveState;
  // How many autosaves and flushes have run to their end since the page
  // started, whatever they stored.
  saveRounds(): number;
  // Sketch files and share links.
  saveSketchFile(): void;
  openSketchFile(): void;
  copyShareLink(readonly: boolean): void;
}

export interface PageHandle {
  engine: DrawingEngine | null;
  module: EngineModule | null;
  ready: Promise<void>;
  lastError: string;
  app: RootHandlers | null;
}

declare global {
  interface Window {
    __qs: PageHandle;
  }
}

let settle: () => void = () => {};

export const page: PageHandle = {
  engine: null,
  module: null,
  ready: new Promise<void>((resolve) => {
    settle = resolve;
  }),
  lastError: "",
  app: null,
};

// Settles `ready` once the next animation frame has been drawn, so that
// what the start-up load changed is on the canvas by then.
export function settleReady(): void {
  requestAnimationFrame(() => settle());
}

export function reportError(error: unknown): void {
  page.lastError = error instanceof Error ? error.message : String(error);
}

// What the workspace shows once the engine module has aborted.
export const ENGINE_STOPPED = "The drawing engine stopped. Reload the page to go on; your stored scenes are kept.";

const abortListeners = new Set<() => void>();

// The engine module aborted (its onAbort): the start, or the page's state
// after it, is a failure from now on, and whoever listens stops using the
// engine.
export function engineAborted(what: unknown): void {
  const reason = what === undefined || what === null || what === "" ? "Aborted()" : String(what);
  page.lastError = `The drawing engine stopped: ${reason}`;
  for (const listener of [...abortListeners]) listener();
}

// Calls `listener` when the engine module aborts; gives the function that
// stops it.
export function onEngineAbort(listener: () => void): () => void {
  abortListeners.add(listener);
  return () => abortListeners.delete(listener);
}
