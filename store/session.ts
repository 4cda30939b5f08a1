// The scene store's part of the workspace root: the session start, the
// autosave and the scene commands. They keep their working values in
// RootRefs and write what the root shows (the scene list, the save state,
// the home screen, toasts, ...) straight into the root's store; the
// session follows the engine's change notifications itself.
//
// A flush writes the engine's drawing back into the active scene's record
// and stores the whole list. Only a scene whose content the engine really
// holds is ever written: `loadedSceneId` names the scene that was loaded
// completely (or made new), and a flush under any other id does nothing.
// So a load that failed, or one still running, never puts an empty or
// foreign canvas over a stored scene.
//
// `?scene=<url>` (a test and development hook) opens that SceneJSON file
// in a page of its own: the stored workspace is neither read nor written,
// and the page keeps its scenes in memory only (MemorySceneStorage). So a
// page opened on a fixture leaves the stored scenes as they were. A file
// that cannot be fetched, is no scene file or cannot be loaded fails the
// start with a SceneFileError, whose toast says which.
import type { PaperWindow } from "../export";
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { knownPaper } from "../workspace/engine/paper";
import { randomId, showToast, type Store, type ToastSlot } from "../workspace/ui";
import { gridModeOf, gridSizeOf, gridModes, type PreferencesRecord } from "./preferences";
import {
  MemorySceneStorage,
  isDeleted,
  isRecordObject,
  isSceneRecord,
  sceneThumbnail,
  summaryOf,
  thumbnailRegion,
  checkedThumbnail,
  thumbnailMultiplier,
  type SceneRecord,
  type SceneStorage,
  type SceneSummary,
} from "./scene_storage";
import {
  LIST_FULL_FOR_PICTURES,
  SCENE_FULL_FOR_PICTURES,
  measureList,
  noteStoredSize,
  recordSize,
  roomRefusal,
  sceneSize,
  storedSize,
  writeRefusal,
  type ListSizes,
} from "./limits";
import { opensAsSceneText } from "./exchange_json";
import { readSceneInSlices } from "./scene_slices";
import { withSceneText, workspaceSceneStorage } from "./scene_writer";
import { SHARE_LINK_MARK, SHARE_LINK_TOO_LONG, SHARE_LINK_UNREADABLE, sharedSketchRecord, windowAddress, type AddressLink, type PageAddress, type SharedSketch } from "./share_text";
import { settleKeptScene } from "../workspace/engine/kept_scene";
import { nextTask, offThreadRaster, RasterLost, rasterizeInSlices } from "../workspace/engine/sliced_raster";

export type { SceneRecord, SceneSummary } from "./scene_storage";

export type SaveState = "saved" | "saving" | "error";

// What the session needs of the drawing engine.
export type SceneEngine = Pick<
  DrawingEngine,
  | "gridMode"
  | "gridSize"
  | "background"
  | "scale"
  | "viewOnly"
  | "host"
  | "setViewOnly"
  | "setGrid"
  | "setBackground"
  | "loadSceneJSON"
  | "loadBlankScene"
  | "toSceneJSON"
  | "resize"
  | "contentBounds"
  | "renderRegionPng"
  | "subscribe"
> &
  // What an autosave needs to be made in slices, without holding the
  // page's thread; without them it is made at once.
  Partial<Pick<DrawingEngine, "sceneVersion" | "sceneRevision" | "sceneBytes" | "sceneTextParts" | "withPictures" | "captureRegion" | "captureRegionInSlices" | "storedSceneSize" | "keptScene">>;

// The values of the root's state that the session writes.
export interface SessionSlots extends ToastSlot {
  // The preferences in use; a loaded scene's grid and paper are copied in
  // without being stored.
  preferences: PreferencesRecord;
  sceneSummaries: SceneSummary[];
  activeId: string;
  saveState: SaveState;
  homeOpen: boolean;
  viewOnly: boolean;
  // The window chosen for export, dropped when another scene loads.
  paperWindow: PaperWindow | null;
}

// What the root holds and reads without redrawing, for the session and
// the root code of the commands and the property memory.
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
  // The sizes of the list last handed to storage (or read at the start).
  storedSizes: ListSizes;
  // The pending autosave.
  autosaveTimer: ReturnType<typeof setTimeout> | null;
  // The autosave being made in slices, if any.
  autosaveRun: AutosaveRun | null;
  // Autosaves and flushes that have run to their end, whatever they
  // stored: what a test waits on to know the page got past one.
  saveRounds: number;
  // The engine's content as last written back into the list, and what it
  // was written as; a flush of the same content reuses them.
  writtenBack: WrittenBack | null;
  // How the newest write that settled went.
  lastWriteOk: boolean;
  lastChosenTool: string;
  // Time of the last plain T key-down, epoch ms.
  lastTPress: number;
}

// The start of the session's values, for the root's first render.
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
    storedSizes: { total: 0, large: new Map() },
    autosaveTimer: null,
    autosaveRun: null,
    saveRounds: 0,
    writtenBack: null,
    lastWriteOk: true,
    lastChosenTool: "select",
    lastTPress: 0,
  };
}

// An autosave in progress; `cancelled` stops it at its next step.
export interface AutosaveRun {
  key: string;
  cancelled: boolean;
}

export interface WrittenBack {
  id: string;
  // The content's key (contentKey) when it was written.
  key: string;
  scene: SceneRecord["scene"];
  thumb: string;
}

// Changes whenever the engine's content does (an edit, an undo, a load);
// a pan, a zoom or a selection leaves it. Null for an engine that cannot
// tell.
export function contentKey(engine: SceneEngine): string | null {
  if (typeof engine.sceneVersion !== "function" || engine.sceneRevision === undefined) return null;
  return `${engine.sceneRevision}:${engine.sceneVersion()}`;
}

// What the session works on: its values, the root's store, the scene
// storage and the engine.
export interface StoreHost {
  refs: RootRefs;
  state: Store<SessionSlots>;
  storage: SceneStorage;
  engine(): SceneEngine | null;
  isDesktop(): boolean;
}

export const AUTOSAVE_DELAY_MS = 800;
export const UNTITLED_SCENE = "Untitled scene";

export const SAVE_FAILED = "Changes could not be saved locally. Save a sketch file to keep your work.";
export const SCENE_NOT_FOUND = "Scene not found";
export const SCENE_LOAD_FAILED = "Could not open this scene. It is kept as it was.";

// The text of the save-state line for a state.
export function saveStatusText(state: SaveState, viewOnly: boolean): string {
  if (viewOnly) return "Read-only sketch";
  if (state === "error") return "Not saved — save a sketch file";
  if (state === "saved") return "All changes saved locally";
  return "Saving changes…";
}

// The `?scene=` address of the page, resolved against it, or null.
export function devSceneUrl(location: Location | URL): URL | null {
  const param = new URLSearchParams(location.search).get("scene");
  return param ? new URL(param, location.href) : null;
}

// The storage of a page at this address: in memory for a `?scene=` page,
// else the browser's.
export function sceneStorageFor(location: Location | URL | null): SceneStorage {
  return location && devSceneUrl(location) ? new MemorySceneStorage() : workspaceSceneStorage();
}

// Why a `?scene=` file could not be opened, with the toast that says so.
export class SceneFileError extends Error {
  constructor(
    readonly toast: string,
    detail: string,
  ) {
    super(detail);
    this.name = "SceneFileError";
  }
}

// The toasts of a `?scene=` file that could not be opened.
export function sceneFileUnreachable(status: number | null): string {
  return status === null ? "Could not fetch the scene file." : `Could not fetch the scene file (HTTP ${status}).`;
}
export const SCENE_FILE_INVALID = "This file is not a scene file.";
export const SCENE_FILE_UNLOADABLE = "Could not load the scene file.";

async function fetchScene(url: URL): Promise<string> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch (e) {
    throw new SceneFileError(sceneFileUnreachable(null), `The scene at ${url.href} could not be fetched: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (!response.ok) throw new SceneFileError(sceneFileUnreachable(response.status), `The scene at ${url.href} could not be fetched (${response.status} ${response.statusText}).`);
  try {
    return await response.text();
  } catch (e) {
    throw new SceneFileError(sceneFileUnreachable(null), `The scene at ${url.href} could not be read: ${e instanceof Error ? e.message : String(e)}`);
  }
}

// A scene file is the JSON text of an object that holds a list of
// elements; anything else (an error page, other JSON) is no scene file.
function notSceneFile(url: URL): SceneFileError {
  return new SceneFileError(SCENE_FILE_INVALID, `The file at ${url.href} is not a scene file.`);
}

// Whether a text the engine refused is a scene file at all: a JSON object
// with a list of objects. Parsed whole only then, to tell the two apart.
function isSceneText(text: string): boolean {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return false;
  }
  return isRecordObject(parsed) && Array.isArray(parsed.objects);
}

// --- records ---

function activeIsListed(refs: RootRefs): boolean {
  return refs.sceneRecords.some((r) => r.id === refs.activeSceneId);
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function scaleOf(value: unknown): { rx: number; ry: number } | null {
  if (!isRecordObject(value)) return null;
  const { rx, ry } = value;
  return typeof rx === "number" && typeof ry === "number" && Number.isFinite(rx) && Number.isFinite(ry) ? { rx, ry } : null;
}

// A record made without the engine's drawing: no thumbnail until its
// first flush.
function blankRecord(name: string, engine: SceneEngine): SceneRecord {
  const now = Date.now();
  return {
    id: randomId(10),
    name,
    created: now,
    modified: now,
    scene: null,
    gridMode: engine.gridMode,
    gridSize: engine.gridSize,
    background: engine.background,
    scale: null,
  };
}

// The active scene as the engine holds it, laid over its stored record so
// that keys the workspace does not know (from a sketch file) stay.
export function currentSceneRecord(host: StoreHost): SceneRecord | null {
  const engine = host.engine();
  if (!engine) return null;
  const { refs } = host;
  // The same content as written back last: its scene and thumbnail again.
  const key = contentKey(engine);
  const known = refs.writtenBack;
  if (key !== null && known && known.id === refs.activeSceneId && known.key === key) return recordOf(host, engine, known.scene, known.thumb);
  return recordOf(host, engine, sceneValueOf(engine), sceneThumbnail(engine));
}

// The engine's drawing as the value of its record: kept by the engine,
// which reads it out whenever the value is read (an engine that cannot
// keep it gives the value itself).
function sceneValueOf(engine: SceneEngine): SceneRecord["scene"] {
  const kept = engine.keptScene?.();
  if (!kept) return engine.toSceneJSON();
  noteStoredSize(kept.value, kept.bytes);
  return kept.value;
}

function recordOf(host: StoreHost, engine: SceneEngine, scene: SceneRecord["scene"], thumb: string, modified = Date.now()): SceneRecord {
  const { refs } = host;
  const stored = refs.sceneRecords.find((r) => r.id === refs.activeSceneId);
  return {
    ...stored,
    id: refs.activeSceneId,
    name: refs.activeSceneName,
    created: refs.activeSceneCreated,
    modified,
    scene,
    gridMode: engine.gridMode,
    gridSize: engine.gridSize,
    background: engine.background,
    scale: engine.scale,
    thumb,
  };
}

function publish(host: StoreHost): void {
  host.state.update({ sceneSummaries: host.refs.sceneRecords.map(summaryOf) });
}

function setSaveState(host: StoreHost, saveState: SaveState): void {
  host.state.update({ saveState });
}

// --- writing ---

// Makes `list` the scene list and stores it whole. Only the newest write
// decides the save state; every failed write shows the failure toast. A
// list that would grow past the sizes the workspace stores is not handed
// to storage: the write fails with the message that names the size, and
// the list stays in the page for a later write.
export function commitSceneList(host: StoreHost, list: SceneRecord[], options: { unloading?: boolean } = {}): Promise<boolean> {
  const { refs } = host;
  refs.sceneRecords = list;
  const generation = ++refs.saveGeneration;
  setSaveState(host, "saving");
  // A stored list that could not be read is never replaced: this page
  // stores nothing, and every write counts as failed.
  const sizes = refs.sceneStoreUnreadable ? null : measureList(list);
  const refusal = sizes ? writeRefusal(sizes, refs.storedSizes) : null;
  if (sizes && !refusal) refs.storedSizes = sizes;
  const written = !sizes || refusal ? Promise.resolve(false) : host.storage.saveScenes(list, { ...options, shown: refs.activeSceneId }).catch(() => false);
  publish(host);
  return written.then((ok) => {
    // A change made meanwhile still waits for its autosave.
    if (generation === refs.saveGeneration) {
      refs.lastWriteOk = ok;
      setSaveState(host, !ok ? "error" : refs.autosaveTimer !== null || refs.autosaveRun !== null ? "saving" : "saved");
    }
    if (!ok) showToast(host.state, refusal ?? SAVE_FAILED);
    return ok;
  });
}

// Writes the active scene back into the list (newest first) and stores
// the list. Nothing without an engine, in the read-only view, during a
// load, when the active scene is not in the list, or when the engine does
// not hold that scene's content.
export function flushActiveScene(host: StoreHost, options: { unloading?: boolean } = {}): Promise<boolean> | undefined {
  const start = performance.now();
  try {
    return writeBackActiveScene(host, options);
  } finally {
    // What a flush cost the page's thread, for the benchmarks.
    performance.measure(FLUSH_MEASURE, { start });
    host.refs.saveRounds++;
  }
}

// The name of the page's performance measure of each flush.
export const FLUSH_MEASURE = "qs-flush";

// The interval's flush: the whole list written again, the active scene's
// record with a new modified time. Content written back before is written
// again at once with the scene and thumbnail it was written as; content
// not written back yet (a scene just opened, a change whose autosave is
// still to come) is made in steps as the autosave makes it, so that the
// tick never holds the page while a large scene is read out and its
// thumbnail drawn. Either way the record is modified at the tick.
export function flushOnInterval(host: StoreHost): void {
  const { refs } = host;
  const engine = host.engine();
  const known = refs.writtenBack;
  // What may not be written back (no engine, a load, the read-only view)
  // is the flush's to refuse, as a round that writes nothing.
  if (!mayWriteBack(host, engine) || !engine.sceneBytes || !engine.captureRegion || contentKey(engine) === null || (known && known.id === refs.activeSceneId && known.key === contentKey(engine))) {
    void flushActiveScene(host);
    return;
  }
  void autosave(host, Date.now());
}

function writeBackActiveScene(host: StoreHost, options: { unloading?: boolean }): Promise<boolean> | undefined {
  const { refs } = host;
  const engine = host.engine();
  if (!mayWriteBack(host, engine)) return undefined;
  // Everything is written now: an autosave in progress is not needed.
  stopAutosaveRun(host);
  const key = contentKey(engine);
  const record = currentSceneRecord(host);
  if (!record) return undefined;
  if (key !== null) refs.writtenBack = { id: record.id, key, scene: record.scene, thumb: typeof record.thumb === "string" ? record.thumb : "" };
  return storeActiveRecord(host, record, options);
}

// Puts the active scene's record first among the records, newest first,
// and stores the list.
function storeActiveRecord(host: StoreHost, record: SceneRecord, options: { unloading?: boolean }): Promise<boolean> {
  const { refs } = host;
  // Written back from the drawing now: a deletion recorded before, even
  // under a clock that has gone back since, does not drop it.
  host.storage.reviveScene(record.id);
  const list = [record, ...refs.sceneRecords.filter((r) => r.id !== record.id)];
  list.sort((a, b) => numberOr(b.modified, 0) - numberOr(a.modified, 0));
  return commitSceneList(host, list, options);
}

// Why pictures of `added` bytes (their data URLs) cannot go into the active
// scene, or null: the scene, or the list with it, would pass its size.
export function pictureRoom(host: StoreHost, added: number): string | null {
  const { refs } = host;
  const engine = host.engine();
  const active = refs.sceneRecords.find((r) => r.id === refs.activeSceneId) ?? null;
  const kept = active ? sceneSize(active) : 0;
  // The drawing as the engine holds it now, with the record's other keys.
  const drawing = engine?.storedSceneSize ? engine.storedSceneSize() : active ? storedSize(active.scene) : 0;
  const scene = kept - (active ? storedSize(active.scene) : 0) + drawing;
  const list = measureList(refs.sceneRecords).total - (active ? recordSize(active) - scene : 0);
  return roomRefusal(scene, list, added, { scene: SCENE_FULL_FOR_PICTURES, list: LIST_FULL_FOR_PICTURES });
}

// Restarts the one 800 ms autosave.
export function scheduleAutosave(host: StoreHost): void {
  // A page whose stored list could not be read stores nothing.
  setSaveState(host, host.refs.sceneStoreUnreadable ? "error" : "saving");
  // An autosave in progress goes on: it checks the content at every step.
  if (host.refs.autosaveTimer !== null) clearTimeout(host.refs.autosaveTimer);
  host.refs.autosaveTimer = setTimeout(() => {
    host.refs.autosaveTimer = null;
    void autosave(host);
  }, AUTOSAVE_DELAY_MS);
}

function stopAutosaveRun(host: StoreHost): void {
  const run = host.refs.autosaveRun;
  if (run) run.cancelled = true;
  host.refs.autosaveRun = null;
}

// Whether a flush may write the engine's content under the active id.
function mayWriteBack(host: StoreHost, engine: SceneEngine | null): engine is SceneEngine {
  const { refs } = host;
  return !!engine && !engine.viewOnly && !refs.loadingScene && refs.loadedSceneId === refs.activeSceneId && activeIsListed(refs);
}

// The autosave: the flush of a change, doing only the work the change
// needs. Content that is already written back, with the same grid, paper
// and scale, writes nothing (a pan or a zoom); otherwise the scene text and
// the thumbnail's display list are taken from the engine in tasks of their
// own, and the thumbnail is drawn in a worker on an offscreen canvas (or,
// where there is none, in slices on the page), so that input goes on
// meanwhile. A change of the content during the work drops it and starts
// the autosave's timer again, so the newer content is what gets stored.
// Settles when the write is queued or nothing was to be written. The
// record is modified at `modified` (by default when it is made).
export async function autosave(host: StoreHost, modified?: number, drawer: "worker" | "page" = "worker"): Promise<void> {
  try {
    await autosaveContent(host, modified, drawer);
  } finally {
    host.refs.saveRounds++;
  }
}

async function autosaveContent(host: StoreHost, modified: number | undefined, drawer: "worker" | "page"): Promise<void> {
  const { refs } = host;
  const engine = host.engine();
  const start = performance.now();
  const measured = () => performance.measure(FLUSH_MEASURE, { start });
  if (!mayWriteBack(host, engine)) return void measured();
  const key = contentKey(engine);
  if (key === null || !engine.sceneBytes || !engine.captureRegion) {
    void flushActiveScene(host);
    return;
  }
  const id = refs.activeSceneId;
  const known = refs.writtenBack;
  if (known && known.id === id && known.key === key) {
    const stored = refs.sceneRecords.find((r) => r.id === id);
    if (stored && stored.scene === known.scene && samePaper(stored, engine)) {
      // Nothing changed that the record keeps.
      if (refs.autosaveRun === null && host.storage.pendingWrites() === 0) setSaveState(host, refs.lastWriteOk && !refs.sceneStoreUnreadable ? "saved" : "error");
      return void measured();
    }
    // Only the grid, the paper or the scale: the record again, at once.
    measured();
    void flushActiveScene(host);
    return;
  }
  // The same content is being written already.
  if (refs.autosaveRun && !refs.autosaveRun.cancelled && refs.autosaveRun.key === key) return void measured();
  stopAutosaveRun(host);
  const run: AutosaveRun = { key, cancelled: false };
  refs.autosaveRun = run;
  // Each step in its own task; between them the content must not change.
  let mark = start;
  const step = async (): Promise<boolean> => {
    performance.measure(FLUSH_MEASURE, { start: mark });
    await nextTask();
    mark = performance.now();
    if (run.cancelled) return false;
    if (!mayWriteBack(host, host.engine()) || refs.activeSceneId !== id || contentKey(engine) !== key) {
      stopAutosaveRun(host);
      // Changed meanwhile: the newer content is written after the delay.
      scheduleAutosave(host);
      return false;
    }
    return true;
  };
  try {
    // A storage that reads the record's value itself is handed no text, and
    // the value is the scene the engine keeps: no text is taken then.
    const textless = !!engine.keptScene && host.storage.takesSceneText?.() === false;
    // The text the last commit wrote, with where its records are, taken in
    // slices.
    const parts = !textless && engine.sceneTextParts ? await engine.sceneTextParts(() => run.cancelled || contentKey(engine) !== key) : undefined;
    mark = performance.now();
    if (!(await step())) return;
    if (parts === null) throw new Error("the scene text could not be taken in slices");
    const { bytes, ends } = parts ?? { bytes: textless ? null : engine.sceneBytes(), ends: null };
    const job = await thumbnailJobInSlices(engine, () => run.cancelled || contentKey(engine) !== key);
    mark = performance.now();
    if (!(await step())) return;
    // The record's value: the scene as the engine keeps it (the same content
    // as the text: no step ran since the last check), or else read from the
    // text in slices.
    const kept = engine.keptScene?.() ?? null;
    if (!kept && !bytes) throw new Error("the scene could not be kept");
    const read = kept ? kept.value : ((await readSceneInSlices(bytes!, ends, () => run.cancelled || contentKey(engine) !== key)) as SceneRecord["scene"] | null);
    // Pictures are read by their keys and stored with their data.
    const scene = !kept && read && parts?.pictures ? (engine.withPictures?.(read) ?? read) : read;
    // The slices were tasks of their own.
    mark = performance.now();
    if (!(await step())) return;
    if (!scene) throw new Error("the scene could not be read in slices");
    let thumb = "";
    if (job) {
      try {
        const changed = () => run.cancelled || contentKey(engine) !== key;
        thumb = checkedThumbnail(drawer === "page" ? await rasterizeInSlices(job, changed) : await offThreadRaster().rasterize(job, changed));
      } catch (e) {
        if (e instanceof RasterLost && !run.cancelled) {
          // The drawer stopped with the list: the autosave starts again,
          // drawing on the page's thread.
          if (refs.autosaveRun === run) refs.autosaveRun = null;
          scheduleAutosave(host);
          return;
        }
        thumb = "";
      }
      // The slices were tasks of their own.
      mark = performance.now();
    }
    if (!(await step())) return;
    // The text as stored, with the pictures' data, made in steps too, for
    // a storage that reads it in place of the value (a kept value is read
    // by any other when it writes).
    const withText = !kept || host.storage.takesSceneText?.() !== false;
    const stored = withText ? (parts ? await parts.full(() => run.cancelled || contentKey(engine) !== key) : bytes) : null;
    mark = performance.now();
    if (!(await step())) return;
    if (withText && !stored) throw new Error("the scene could not be written in slices");
    refs.autosaveRun = null;
    noteStoredSize(scene, stored ? stored.length : kept!.bytes);
    const made = recordOf(host, engine, scene, thumb, modified);
    const record = stored ? withSceneText(made, stored) : made;
    refs.writtenBack = { id, key, scene, thumb };
    void storeActiveRecord(host, record, {});
    performance.measure(FLUSH_MEASURE, { start: mark });
  } catch (e) {
    if (refs.autosaveRun === run) refs.autosaveRun = null;
    // What could not be made in slices is made at once.
    if (!run.cancelled) void flushActiveScene(host);
    if (typeof reportError === "function") reportError(e);
  }
}

function samePaper(record: SceneRecord, engine: SceneEngine): boolean {
  const scale = engine.scale;
  const kept = record.scale as { rx?: unknown; ry?: unknown } | null | undefined;
  const sameScale = scale === null ? kept === null : !!kept && kept.rx === scale.rx && kept.ry === scale.ry;
  return record.gridMode === engine.gridMode && record.gridSize === engine.gridSize && record.background === engine.background && sameScale;
}

// The thumbnail's display list, as sceneThumbnail would draw it.
function thumbnailJob(engine: SceneEngine) {
  try {
    const multiplier = thumbnailMultiplier(engine);
    if (multiplier === null) return null;
    return engine.captureRegion?.(thumbnailRegion(engine), multiplier, "transparent") ?? null;
  } catch {
    return null;
  }
}

// The same made in slices where the engine can.
async function thumbnailJobInSlices(engine: SceneEngine, cancelled: () => boolean) {
  if (!engine.captureRegionInSlices) return thumbnailJob(engine);
  try {
    const multiplier = thumbnailMultiplier(engine);
    if (multiplier === null) return null;
    return await engine.captureRegionInSlices(thumbnailRegion(engine), multiplier, "transparent", cancelled);
  } catch {
    return null;
  }
}

// Every change the engine reports restarts the autosave, except during a
// load and in the read-only view. Gives the function that stops it.
export function followEngineChanges(host: StoreHost): () => void {
  const engine = host.engine();
  if (!engine) return () => {};
  return engine.subscribe(() => {
    if (!host.refs.loadingScene && !engine.viewOnly) scheduleAutosave(host);
  });
}

// Drops a pending autosave without running it.
export function cancelAutosave(host: StoreHost): void {
  if (host.refs.autosaveTimer !== null) clearTimeout(host.refs.autosaveTimer);
  host.refs.autosaveTimer = null;
  stopAutosaveRun(host);
}

// The page is being hidden or closed: changes not stored yet (a pending
// autosave, or a write still running) are written now, in a way that does
// not need the page to live on.
export function flushBeforeHiding(host: StoreHost): void {
  if (host.refs.autosaveTimer === null && host.refs.autosaveRun === null && host.storage.pendingWrites() === 0) return;
  cancelAutosave(host);
  void flushActiveScene(host, { unloading: true });
}

// Scenes other pages stored: records this page lacks join the end of its
// list, and a record another page wrote back later than this page's copy
// replaces it (never the active one, whose truth is the engine). Scenes
// deleted in another page and not changed since leave the list (again
// never the active one). Called with no records when only deletions are
// news.
export function takeStoredScenes(host: StoreHost, stored: readonly unknown[]): void {
  const { refs } = host;
  if (!refs.sessionStarted) return;
  const deleted = host.storage.deletedScenes();
  const kept = (r: SceneRecord) => r.id === refs.activeSceneId || !isDeleted(r, deleted);
  const list = refs.sceneRecords.filter(kept);
  let changed = list.length !== refs.sceneRecords.length;
  // Where each record stands in the list.
  const at = new Map(list.map((r, i) => [r.id, i] as const));
  for (const entry of stored) {
    if (!isSceneRecord(entry) || !kept(entry)) continue;
    const i = at.get(entry.id);
    if (i === undefined) {
      at.set(entry.id, list.length);
      list.push(entry);
      changed = true;
    } else if (list[i] !== entry && entry.id !== refs.activeSceneId && numberOr(entry.modified, 0) > numberOr(list[i]!.modified, 0)) {
      list[i] = entry;
      changed = true;
    }
  }
  if (!changed) return;
  refs.sceneRecords = list;
  publish(host);
}

// --- loading ---

// Why a stored record's drawing could not be loaded when it is no drawing
// at all (a text, a number, a list).
export const SCENE_NOT_A_DRAWING = "The stored scene holds no drawing.";

// Loads a record's drawing: none (null, or no such key) gives a blank
// canvas; any value that is no object fails the load as a drawing the
// engine cannot read does, so that the record is kept as it is stored.
function loadContent(engine: SceneEngine, scene: unknown, text: string | null = null): Promise<void> {
  if (scene === null || scene === undefined) return engine.loadBlankScene();
  if (!isRecordObject(scene)) return Promise.reject(new Error(SCENE_NOT_A_DRAWING));
  return engine.loadSceneJSON(text ?? JSON.stringify(scene));
}

// The text a stored drawing is loaded from, made once: its length is also
// the drawing's size, so that the stored list is measured without walking
// it. Null for no drawing, or one that cannot be written as JSON (its load
// fails with the reason).
function storedSceneText(scene: unknown): string | null {
  if (!isRecordObject(scene)) return null;
  let text: string;
  try {
    text = JSON.stringify(scene);
  } catch {
    return null;
  }
  noteStoredSize(scene, text.length);
  return text;
}

// The record's grid and paper, each where the record has none the given
// fallback, set on the engine.
function applyScenePaper(engine: SceneEngine, record: SceneRecord, fallback: { gridMode: string; gridSize: number; background: string }): void {
  const mode = gridModes.includes(record.gridMode as never) ? record.gridMode : fallback.gridMode;
  const size = numberOr(record.gridSize, 0) > 0 ? record.gridSize : fallback.gridSize;
  engine.setBackground(typeof record.background === "string" ? knownPaper(record.background) : knownPaper(fallback.background));
  engine.setGrid(mode, size);
  engine.scale = scaleOf(record.scale);
}

// Copies the engine's grid and paper into the preferences in use, without
// storing them.
function takeScenePaper(host: StoreHost, engine: SceneEngine): void {
  const { gridMode, gridSize, background } = engine;
  host.state.update((s) => ({ preferences: { ...s.preferences, gridMode: gridMode as PreferencesRecord["gridMode"], gridSize, background } }));
}

// Loads a record into the engine and makes it the active scene. A failure
// leaves the active scene as it was and reaches the caller.
export async function loadSceneRecord(host: StoreHost, record: SceneRecord): Promise<void> {
  const engine = host.engine();
  if (!engine) return;
  const { refs } = host;
  cancelAutosave(host);
  // The scenes whose values the engine keeps read them in before it takes
  // another drawing.
  for (const r of refs.sceneRecords) settleKeptScene(r.scene);
  if (refs.writtenBack) settleKeptScene(refs.writtenBack.scene);
  refs.loadingScene = true;
  const before = refs.loadedSceneId;
  let replaced = false;
  refs.loadedSceneId = null;
  try {
    await loadContent(engine, record.scene);
    replaced = true;
    refs.activeSceneId = record.id;
    refs.activeSceneName = typeof record.name === "string" ? record.name : UNTITLED_SCENE;
    refs.activeSceneCreated = numberOr(record.created, Date.now());
    applyScenePaper(engine, record, { gridMode: engine.gridMode, gridSize: engine.gridSize, background: engine.background });
    takeScenePaper(host, engine);
    host.state.update({ activeId: record.id });
    host.storage.setActiveSceneId(record.id);
    host.state.update({ paperWindow: null });
    refs.loadedSceneId = record.id;
  } catch (e) {
    // A load that failed left the engine as it was; after a later step the
    // engine holds a scene that is not the active one.
    refs.loadedSceneId = replaced ? null : before;
    throw e;
  } finally {
    refs.loadingScene = false;
  }
}

// --- the scene commands ---

// Every command waits for the session start: the stored list is written
// only after it has been read.
function started(host: StoreHost): Promise<void> {
  return host.refs.sessionStart.promise;
}

function recordById(refs: RootRefs, id: string): SceneRecord | undefined {
  return refs.sceneRecords.find((r) => r.id === id);
}

function copyOf(record: SceneRecord): SceneRecord {
  const now = Date.now();
  return { ...record, id: randomId(10), name: `Copy of ${record.name}`, created: now, modified: now };
}

export async function switchScene(host: StoreHost, id: string): Promise<void> {
  await started(host);
  if (id === host.refs.activeSceneId) return;
  void flushActiveScene(host);
  const record = recordById(host.refs, id);
  if (record) await loadSceneRecord(host, record);
}

export async function newScene(host: StoreHost): Promise<void> {
  await started(host);
  const { refs } = host;
  if (activeIsListed(refs)) void flushActiveScene(host);
  const engine = host.engine();
  if (!engine) return;
  const record = blankRecord(`${UNTITLED_SCENE} ${refs.sceneRecords.length + 1}`, engine);
  void commitSceneList(host, [record, ...refs.sceneRecords]);
  await loadSceneRecord(host, record);
  showToast(host.state, "New scene");
}

// The scene panel's copy, placed right after the original and opened. The
// active scene, left for the copy, is written back first.
export async function duplicateAndOpenScene(host: StoreHost, id: string): Promise<void> {
  await started(host);
  const { refs } = host;
  if (activeIsListed(refs)) void flushActiveScene(host);
  const record = recordById(refs, id);
  if (!record) return;
  const copy = copyOf(record);
  const list = [...refs.sceneRecords];
  list.splice(list.indexOf(record) + 1, 0, copy);
  void commitSceneList(host, list);
  await loadSceneRecord(host, copy);
  showToast(host.state, "Scene duplicated");
}

// The home screen's copy: the engine keeps showing its scene.
export async function duplicateScene(host: StoreHost, id: string): Promise<void> {
  await started(host);
  const { refs } = host;
  if (id === refs.activeSceneId && activeIsListed(refs)) void flushActiveScene(host);
  const record = recordById(refs, id);
  if (!record) return;
  const list = [...refs.sceneRecords];
  list.splice(list.indexOf(record) + 1, 0, copyOf(record));
  void commitSceneList(host, list);
  showToast(host.state, "Scene duplicated");
}

// The new name is the text without blanks around it, "Untitled scene"
// for a text of blanks. `modified` stays.
export async function renameScene(host: StoreHost, id: string, text: string): Promise<void> {
  await started(host);
  const { refs } = host;
  const record = recordById(refs, id);
  if (!record) return;
  const name = text.trim() || UNTITLED_SCENE;
  if (id === refs.activeSceneId) refs.activeSceneName = name;
  void commitSceneList(
    host,
    refs.sceneRecords.map((r) => (r === record ? { ...r, name } : r)),
  );
}

// Removes a scene, never the last one; when it was the active scene, the
// one above it (or the new first one) is loaded. The deleted scene is not
// written back.
export async function deleteScene(host: StoreHost, id: string): Promise<void> {
  await started(host);
  const { refs } = host;
  if (refs.sceneRecords.length <= 1) return;
  const at = refs.sceneRecords.findIndex((r) => r.id === id);
  if (at < 0) return;
  const wasActive = id === refs.activeSceneId;
  host.storage.forgetScenes([id]);
  const list = refs.sceneRecords.filter((r) => r.id !== id);
  void commitSceneList(host, list);
  if (wasActive) await loadSceneRecord(host, list[Math.max(0, at - 1)]!);
  showToast(host.state, "Scene deleted");
}

function leaveReadOnly(host: StoreHost): void {
  host.engine()?.setViewOnly(false);
  host.state.update({ viewOnly: false });
}

// Opening the active scene again writes it back and loads it afresh, with
// a new undo history.
export async function openSceneFromHome(host: StoreHost, id: string): Promise<void> {
  await started(host);
  const { refs } = host;
  if (activeIsListed(refs)) void flushActiveScene(host);
  const record = recordById(refs, id);
  if (!record) {
    showToast(host.state, SCENE_NOT_FOUND);
    return;
  }
  leaveReadOnly(host);
  await loadSceneRecord(host, record);
  host.state.update({ homeOpen: false });
}

export async function newSceneFromHome(host: StoreHost): Promise<void> {
  leaveReadOnly(host);
  await newScene(host);
  host.state.update({ homeOpen: false });
}

export async function showHome(host: StoreHost): Promise<void> {
  await started(host);
  const engine = host.engine();
  if (engine && !engine.viewOnly && host.refs.activeSceneId) void flushActiveScene(host);
  host.state.update({ homeOpen: true });
}

// --- the session start ---

function makeActive(host: StoreHost, record: SceneRecord): void {
  const { refs } = host;
  refs.activeSceneId = record.id;
  refs.activeSceneName = typeof record.name === "string" ? record.name : UNTITLED_SCENE;
  refs.activeSceneCreated = numberOr(record.created, Date.now());
  host.state.update({ activeId: record.id });
  host.storage.setActiveSceneId(record.id);
}

// After the first scene could not be loaded, work goes on in a new blank
// scene in front of the stored ones, which stay as they were.
async function carryOnInNewScene(host: StoreHost, name: string): Promise<void> {
  const engine = host.engine();
  if (!engine) return;
  const record = blankRecord(name, engine);
  void commitSceneList(host, [record, ...host.refs.sceneRecords]);
  await loadSceneRecord(host, record);
}

// A link is read and checked whole before anything is made of it. An
// editable link is loaded into the engine first; only a drawing the engine
// took is stored as the new scene "Shared sketch", and only then is the
// link taken out of the address. A read-only link is shown in the
// read-only view and stored nowhere. A link that cannot be read opens
// nothing: the stored scenes open as without it, the fragment stays in the
// address, and a toast says so.
//
// openSharedSketch opens the drawing of a link as the session's first scene. Gives false
// when the engine could not load it: nothing was stored, the address keeps
// the link, and the caller opens the stored scenes instead.
export async function openSharedSketch(host: StoreHost, sketch: SharedSketch, address: PageAddress): Promise<boolean> {
  const engine = host.engine();
  if (!engine) return false;
  const { refs } = host;
  if (sketch.readonly) {
    refs.loadingScene = true;
    try {
      await engine.loadSceneJSON(JSON.stringify(sketch.scene));
    } catch {
      return false;
    } finally {
      refs.loadingScene = false;
    }
    // The engine holds no stored scene's content: nothing is flushed.
    refs.loadedSceneId = null;
    engine.setViewOnly(true);
    host.state.update({ viewOnly: true });
    address.replace(address.pathname);
    return true;
  }
  const record = sharedSketchRecord(sketch.scene, { gridMode: engine.gridMode, gridSize: engine.gridSize, background: engine.background }, randomId(10));
  try {
    await loadSceneRecord(host, record);
  } catch {
    return false;
  }
  void commitSceneList(host, [record, ...refs.sceneRecords]);
  address.replace(address.pathname);
  return true;
}

// The start-up load, once, 50 ms after the root created the engine. Stops
// at its next step once `cancelled` answers true. Rejects when the stored
// list cannot be read or the first scene cannot be loaded; the stored
// workspace is then kept as it was. A share link in the page address opens
// instead of the stored scenes.
export async function startSession(
  host: StoreHost,
  preferences: PreferencesRecord,
  cancelled: () => boolean,
  address: PageAddress | null = windowAddress(),
): Promise<void> {
  try {
    await runSessionStart(host, preferences, cancelled, address);
  } finally {
    host.refs.loadingScene = false;
    host.refs.sessionStarted = true;
    host.refs.sessionStart.resolve();
  }
}

async function runSessionStart(host: StoreHost, preferences: PreferencesRecord, cancelled: () => boolean, address: PageAddress | null): Promise<void> {
  const { refs } = host;
  const url = typeof location === "undefined" ? null : devSceneUrl(location);
  if (url) return startFromFile(host, url, cancelled);

  let stored: unknown[];
  try {
    stored = await host.storage.loadScenes();
  } catch (e) {
    refs.sceneStoreUnreadable = true;
    throw e;
  }
  if (cancelled()) return;
  refs.sceneRecords = stored.filter(isSceneRecord);
  const activeId = host.storage.getActiveSceneId();
  const chosen = refs.sceneRecords.find((r) => r.id === activeId) ?? refs.sceneRecords[0] ?? null;
  // The drawing to open, as text before the list is measured (an address
  // with a link may open another).
  const chosenText = chosen && !address?.hash.includes(SHARE_LINK_MARK) ? storedSceneText(chosen.scene) : null;
  refs.storedSizes = measureList(refs.sceneRecords);
  publish(host);
  if (chosen) makeActive(host, chosen);
  const engine = host.engine();
  if (!engine) return;
  engine.resize();
  // A link that cannot be opened opens the stored scenes as without it.
  // The links' codec is loaded only for an address that holds a link.
  const link: AddressLink = address?.hash.includes(SHARE_LINK_MARK) ? (await import("./share_link")).linkInAddress(address) : { kind: "none" };
  if (link.kind === "sketch" && (await openSharedSketch(host, link.sketch, address!))) return;
  if (cancelled()) return;
  if (link.kind !== "none") showToast(host.state, link.kind === "too-long" ? SHARE_LINK_TOO_LONG : SHARE_LINK_UNREADABLE);
  if (chosen) {
    refs.loadingScene = true;
    try {
      applyScenePaper(engine, chosen, { gridMode: gridModeOf(preferences), gridSize: gridSizeOf(preferences), background: preferences.background });
      await loadContent(engine, chosen.scene, chosenText);
    } catch (e) {
      refs.loadingScene = false;
      if (!cancelled()) await carryOnInNewScene(host, `${UNTITLED_SCENE} ${refs.sceneRecords.length + 1}`);
      throw e;
    }
    refs.loadingScene = false;
    if (cancelled()) return;
    refs.loadedSceneId = chosen.id;
    takeScenePaper(host, engine);
  } else if (host.isDesktop()) {
    host.state.update({ homeOpen: true });
  } else {
    const record = blankRecord(UNTITLED_SCENE, engine);
    void commitSceneList(host, [record, ...refs.sceneRecords]);
    await loadSceneRecord(host, record);
  }
}

// A `?scene=` page: the file becomes the one scene, in memory.
async function startFromFile(host: StoreHost, url: URL, cancelled: () => boolean): Promise<void> {
  const { refs } = host;
  let text: string;
  try {
    text = await fetchScene(url);
  } catch (e) {
    if (!cancelled()) await carryOnInNewScene(host, UNTITLED_SCENE);
    throw e;
  }
  const engine = host.engine();
  if (cancelled() || !engine) return;
  const id = randomId(10);
  refs.loadingScene = true;
  try {
    if (!opensAsSceneText(text)) throw notSceneFile(url);
    engine.resize();
    await engine.loadSceneJSON(text).catch((e: unknown) => {
      if (!isSceneText(text)) throw notSceneFile(url);
      throw new SceneFileError(SCENE_FILE_UNLOADABLE, `The scene at ${url.href} could not be loaded: ${e instanceof Error ? e.message : String(e)}`);
    });
  } catch (e) {
    refs.loadingScene = false;
    if (!cancelled()) await carryOnInNewScene(host, UNTITLED_SCENE);
    throw e;
  }
  refs.loadingScene = false;
  if (cancelled()) return;
  const record: SceneRecord = { ...blankRecord(UNTITLED_SCENE, engine), id };
  refs.sceneRecords = [record];
  makeActive(host, record);
  refs.loadedSceneId = id;
  // Written back as an autosave is, in steps: the load's own task does not
  // also draw the thumbnail of a large drawing. Its slices are drawn on the
  // page: a drawer started for the one thumbnail of a page that may never
  // change its drawing would hold its memory for nothing.
  setSaveState(host, "saving");
  void autosave(host, undefined, "page");
}
