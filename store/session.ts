// The scene store's part of the workspace start-up and autosave.
//
// Until the scene store is built, no scene list is read or stored: the
// start-up load leaves the engine's empty scene as the one "Untitled
// scene", and an autosave stores nothing. As a test and development hook,
// a page address with `?scene=<url>` loads that SceneJSON file in place of
// the stored scenes.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { RootRefs } from "../workspace/root_state";
import type { PreferencesRecord } from "./preferences";

export type SaveState = "saved" | "saving" | "error";

export interface SceneRecord {
  id: string;
  name: string;
  created: number;
  modified: number;
  // SceneJSON, or null for a blank scene.
  scene: Record<string, unknown> | null;
  gridMode: string;
  gridSize: number;
  background: string;
  scale: { rx: number; ry: number } | null;
  thumb: string;
}

export interface SceneSummary {
  id: string;
  name: string;
  created: number;
  modified: number;
  thumb: string;
}

// What the scene store reaches of the workspace root.
export interface StoreHost {
  refs: RootRefs;
  engine(): DrawingEngine | null;
  showToast(msg: string): void;
}

export const AUTOSAVE_DELAY_MS = 800;

// The `?scene=` address of the page, resolved against it, or null.
export function devSceneUrl(location: Location | URL): URL | null {
  const param = new URLSearchParams(location.search).get("scene");
  return param ? new URL(param, location.href) : null;
}

async function fetchScene(url: URL): Promise<string> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(`The scene at ${url.href} could not be fetched.`);
  }
  if (!response.ok) throw new Error(`The scene at ${url.href} could not be fetched (${response.status} ${response.statusText}).`);
  return response.text();
}

// The start-up load: runs once, 50 ms after the root has mounted, and stops
// at its next step once `cancelled` answers true. Rejects with the reason
// when the scene could not be read.
export async function startSession(engine: DrawingEngine, _preferences: PreferencesRecord, cancelled: () => boolean, host: StoreHost): Promise<void> {
  const url = typeof location === "undefined" ? null : devSceneUrl(location);
  if (!url) return;
  const text = await fetchScene(url);
  if (cancelled()) return;
  host.refs.loadingScene = true;
  try {
    engine.resize();
    await engine.loadSceneJSON(text);
  } finally {
    host.refs.loadingScene = false;
  }
}

// Restarts the one autosave timer, which runs flushActiveScene.
export function scheduleAutosave(host: StoreHost): void {
  cancelAutosave(host);
  host.refs.autosaveTimer = setTimeout(() => {
    host.refs.autosaveTimer = null;
    flushActiveScene(host);
  }, AUTOSAVE_DELAY_MS);
}

// Drops a pending autosave without running it.
export function cancelAutosave(host: StoreHost): void {
  if (host.refs.autosaveTimer !== null) clearTimeout(host.refs.autosaveTimer);
  host.refs.autosaveTimer = null;
}

// Writes the active scene into the stored scene list. Nothing is stored
// until the scene store exists.
export function flushActiveScene(_host: StoreHost): void {}
