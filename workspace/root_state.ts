// The workspace root's state: one plain store that AppRoot reads through
// useRootState and that the scene session, the engine's change
// notifications and the root's handlers write to. Values the root reads
// and writes without redrawing are the session's RootRefs.
import { loadBlocks, type BlockCapture, type SavedBlock } from "../commands";
import { defaultPrintSettings, type ExportArea, type ExportMode, type PrintSettings } from "../export";
import type { PdfImportRequest } from "../import";
import { copyDefaultPreferences, type SceneSummary, type SessionSlots } from "../store";
import type { DrawingEngine } from "./engine/drawing_engine";
import type { ElementRef, EngineState } from "./engine/types";

export type { EngineState };
import { createStore, useStore, type Store } from "./ui";

// The engine's state now (the same object until a change notification
// brings a new one). The one place the root reads it.
export function engineStateOf(engine: DrawingEngine): EngineState {
  return engine.state();
}

// The engine's state before there is an engine.
export const noEngineState: EngineState = {
  tool: "select",
  zoom: 1,
  count: 0,
  selection: [],
  canUndo: false,
  canRedo: false,
  viewOnly: false,
  scaleSet: false,
  sceneRevision: 0,
  style: {},
};

// The open canvas context menu: window position and element.
export interface ContextMenuTarget {
  x: number;
  y: number;
  el: ElementRef;
}

// The hover-size label: its text at a window position.
export interface HoverLabel {
  label: string;
  x: number;
  y: number;
}

// Every slot of the root, also those whose dialogs, panels and menus are
// not part of the workspace yet.
export interface RootState extends SessionSlots {
  engineReady: boolean;
  splashRemoved: boolean;
  engine: EngineState;
  // Moves with every change notification and with geometry in motion, so
  // that the floating panels follow.
  tick: number;
  libraryOpen: boolean;
  // Export, print and import.
  exportOpen: boolean;
  exportMode: ExportMode;
  exportArea: ExportArea;
  printSettings: PrintSettings;
  windowChooserOpen: boolean;
  pdfQueue: PdfImportRequest[];
  // Dialogs and menus.
  sidesOpen: boolean;
  clearOpen: boolean;
  helpOpen: boolean;
  paletteOpen: boolean;
  contextMenu: ContextMenuTarget | null;
  scaleTarget: ElementRef | null;
  hoverLabel: HoverLabel | null;
  noteEditing: ElementRef | null;
  // Scenes.
  scenePanelOpen: boolean;
  sceneToDelete: SceneSummary | null;
  // Saved blocks.
  blocks: SavedBlock[];
  blockCapture: BlockCapture | null;
  removedBlock: SavedBlock | null;
}

export type RootStore = Store<RootState>;

// The root's state at its first render.
export function initialRootState(): RootState {
  return {
    engineReady: false,
    splashRemoved: false,
    engine: noEngineState,
    tick: 0,
    preferences: copyDefaultPreferences(),
    toasts: [],
    libraryOpen: false,
    viewOnly: false,
    homeOpen: false,
    exportOpen: false,
    exportMode: "export",
    exportArea: "full",
    printSettings: { ...defaultPrintSettings },
    paperWindow: null,
    windowChooserOpen: false,
    pdfQueue: [],
    sidesOpen: false,
    clearOpen: false,
    helpOpen: false,
    paletteOpen: false,
    contextMenu: null,
    scaleTarget: null,
    hoverLabel: null,
    noteEditing: null,
    sceneSummaries: [],
    activeId: "",
    scenePanelOpen: false,
    sceneToDelete: null,
    saveState: "saved",
    blocks: loadBlocks(),
    blockCapture: null,
    removedBlock: null,
  };
}

export function createRootStore(): RootStore {
  return createStore(initialRootState());
}

// The root's state in AppRoot, which renders again after each change.
export function useRootState(store: RootStore): RootState {
  return useStore(store);
}

// After every change notification the store takes the engine's state and
// the tick moves; geometry in motion moves only the tick. Gives the
// function that stops both.
export function followEngine(store: RootStore, engine: DrawingEngine): () => void {
  const stop = engine.subscribe(() => store.update((s) => ({ engine: engineStateOf(engine), tick: s.tick + 1 })));
  engine.onGeom = () => store.update((s) => ({ tick: s.tick + 1 }));
  return () => {
    stop();
    engine.onGeom = null;
  };
}

// The toast after a load whose scene holds records that could not be shown.
export function unshownElementsText(count: number): string {
  return count === 1
    ? "1 element could not be shown. It is kept in the scene."
    : `${count} elements could not be shown. They are kept in the scene.`;
}

export const SPLASH_REMOVAL_MS = 1900;
export const STARTUP_LOAD_DELAY_MS = 50;
export const FLUSH_INTERVAL_MS = 30_000;
