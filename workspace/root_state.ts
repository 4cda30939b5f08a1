// What the workspace root holds besides its rendered state: the values it
// reads and writes without redrawing, shared with the root code of the
// scene store, the commands and the property memory.
import type { SceneRecord } from "../store/scene_storage";
import type { ElementRef } from "./engine/types";

export interface RootRefs {
  // The scene being edited.
  activeSceneId: string;
  activeSceneName: string;
  activeSceneCreated: number;
  // The full scene list as last committed.
  sceneRecords: SceneRecord[];
  // A scene record is being loaded into the engine.
  loadingScene: boolean;
  // The scene whose content the engine holds, loaded completely or made
  // new; flushes write only this scene.
  loadedSceneId: string | null;
  // The session start has run (whatever its outcome); the scene commands
  // wait for `sessionStart`.
  sessionStarted: boolean;
  sessionStart: { promise: Promise<void>; resolve: () => void };
  // The stored scene list could not be read: this page stores no scenes.
  sceneStoreUnreadable: boolean;
  // Counter of scene-list writes.
  saveGeneration: number;
  // The pending autosave.
  autosaveTimer: ReturnType<typeof setTimeout> | null;
  lastChosenTool: string;
  // Time of the last plain T key-down, epoch ms.
  lastTPress: number;
}

// The toast after a load whose scene holds records that could not be shown.
export function unshownElementsText(count: number): string {
  return count === 1
    ? "1 element could not be shown. It is kept in the scene."
    : `${count} elements could not be shown. They are kept in the scene.`;
}

// A toast: a random id of 6 characters and the text shown.
export interface Toast {
  id: string;
  msg: string;
}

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

// The start of the scene-store state, for the root's first render.
export function initialRootRefs(activeSceneId: string, now: number): RootRefs {
  let resolve: () => void = () => {};
  const promise = new Promise<void>((r) => (resolve = r));
  return {
    activeSceneId,
    activeSceneName: "Untitled scene",
    activeSceneCreated: now,
    sceneRecords: [],
    loadingScene: false,
    loadedSceneId: null,
    sessionStarted: false,
    sessionStart: { promise, resolve },
    sceneStoreUnreadable: false,
    saveGeneration: 0,
    autosaveTimer: null,
    lastChosenTool: "select",
    lastTPress: 0,
  };
}

export const TOAST_LIFETIME_MS = 2600;
export const SPLASH_REMOVAL_MS = 1900;
export const STARTUP_LOAD_DELAY_MS = 50;
export const FLUSH_INTERVAL_MS = 30_000;
