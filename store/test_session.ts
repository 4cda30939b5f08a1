// For the tests of the session's flows: an engine that only remembers the
// drawing it was given, a scene list in memory, and the root's store
// recording every toast it shows.
import { createStore, stopToastTimers, type Store } from "../workspace/ui";
import type { EngineChange } from "../workspace/engine/types";
import { copyDefaultPreferences } from "./preferences";
import { MemorySceneStorage, type SceneRecord } from "./scene_storage";
import { initialRootRefs, startSession, type SaveState, type SceneEngine, type SessionSlots, type StoreHost } from "./session";
import type { PageAddress } from "./share_link";

export const TEST_THUMB = "data:image/png;base64,iVBORw0KGgo=";

// A scene whose text holds "broken" fails to load.
export class FakeEngine {
  gridMode = "dot";
  gridSize = 20;
  background = "quilora";
  scale: { rx: number; ry: number } | null = null;
  viewOnly = false;
  host = { clientWidth: 800, clientHeight: 600 } as unknown as HTMLElement;
  drawing: Record<string, unknown> = { objects: [] };
  loads = 0;
  setViewOnly(on: boolean) {
    this.viewOnly = on;
  }
  setGrid(mode: string, size: number) {
    this.gridMode = mode;
    this.gridSize = size;
  }
  setBackground(id: string) {
    this.background = id;
    return { strokeSwitched: false };
  }
  async loadSceneJSON(text: string) {
    await Promise.resolve();
    if (text.includes("broken")) throw new Error("the scene could not be read");
    this.drawing = JSON.parse(text) as Record<string, unknown>;
    this.loads++;
  }
  async loadBlankScene() {
    await Promise.resolve();
    this.drawing = { objects: [] };
    this.loads++;
  }
  toSceneJSON() {
    return structuredClone(this.drawing) as { objects: Record<string, unknown>[] };
  }
  count() {
    return Array.isArray(this.drawing.objects) ? this.drawing.objects.length : 0;
  }
  resize() {}
  contentBounds(): [number, number, number, number] | null {
    return null;
  }
  renderRegionPng() {
    return TEST_THUMB;
  }
  draw(label: string) {
    this.drawing = { objects: [{ label }] };
  }
  listeners = new Set<(changes: ReadonlySet<EngineChange>) => void>();
  subscribe(listener: (changes: ReadonlySet<EngineChange>) => void) {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }
  // A change notification, as the engine sends after every change.
  notify() {
    for (const listener of this.listeners) listener(new Set());
  }
}

export interface SessionRig {
  host: StoreHost;
  engine: FakeEngine;
  storage: MemorySceneStorage;
  store: Store<SessionSlots>;
  toasts: string[];
  // Every save state and home-screen flag the session wrote, in order.
  states: SaveState[];
  home: boolean[];
  summaries(): string[];
  stored(): SceneRecord[];
}

const rigStores: Store<SessionSlots>[] = [];

// Ends the toast timers of every rig made so far.
export function endRigs(): void {
  for (const store of rigStores.splice(0)) stopToastTimers(store);
}

export function sessionRig(stored: unknown[] = [], options: { storage?: MemorySceneStorage; desktop?: boolean } = {}): SessionRig {
  const engine = new FakeEngine();
  const storage = options.storage ?? new MemorySceneStorage(structuredClone(stored));
  const toasts: string[] = [];
  const states: SaveState[] = [];
  const home: boolean[] = [];
  const base = createStore<SessionSlots>({
    preferences: copyDefaultPreferences(),
    sceneSummaries: [],
    activeId: "",
    saveState: "saved",
    homeOpen: false,
    viewOnly: false,
    paperWindow: null,
    toasts: [],
  });
  const shown = new Set<string>();
  const store: Store<SessionSlots> = {
    ...base,
    update(change) {
      const patch = typeof change === "function" ? change(base.read()) : change;
      if (patch.saveState !== undefined) states.push(patch.saveState);
      if (patch.homeOpen !== undefined) home.push(patch.homeOpen);
      for (const t of patch.toasts ?? []) {
        if (!shown.has(t.id)) toasts.push(t.msg);
        shown.add(t.id);
      }
      base.update(patch);
    },
  };
  rigStores.push(store);
  const host: StoreHost = {
    refs: initialRootRefs("unlisted00", Date.now()),
    state: store,
    storage,
    engine: () => engine as unknown as SceneEngine,
    isDesktop: () => options.desktop === true,
  };
  return {
    host,
    engine,
    storage,
    store,
    toasts,
    states,
    home,
    summaries: () => base.read().sceneSummaries.map((s) => s.name),
    stored: () => storage.list as SceneRecord[],
  };
}

// A page address whose replacements are recorded.
export function testAddress(hash: string, pathname = "/app/"): PageAddress & { replaced: string[] } {
  const replaced: string[] = [];
  return { hash, pathname, replaced, replace: (path) => void replaced.push(path) };
}

export function startRig(r: SessionRig, address: PageAddress | null = null): Promise<void> {
  return startSession(r.host, copyDefaultPreferences(), () => false, address);
}

export function storedScene(id: string, name: string, modified: number, extra: Record<string, unknown> = {}): SceneRecord {
  return { id, name, created: 1, modified, scene: { objects: [{ type: "Rect", label: id }] }, gridMode: "line", gridSize: 10, background: "white", scale: null, ...extra };
}

// Lets the queued writes of the in-memory store settle.
export const settle = (): Promise<void> => new Promise<void>((resolve) => setImmediate(resolve));
