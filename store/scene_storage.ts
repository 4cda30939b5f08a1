// Scene storage: the ordered list of SceneRecords on the user's machine.
//
// The list lives in the workspace database ("quilora-sketch", version 1,
// object store `workspace`, the whole list as one structured value under
// the key `scenes`). The string store holds the list only where the
// platform has no database, and always the id of the scene loaded last.
// Two older forms are migrated on the first start: the string-store list
// "quilorasketch:scenes" and the single legacy sketch
// "quilorasketch:sketches".
//
// Every write stores the whole list. The rules that keep stored work safe:
// - Nothing is written before the stored list has been read once in this
//   page (`loadScenes`), so a list that could not be read is never
//   replaced.
// - Writes run in call order: each opens its transaction at once, and the
//   database runs overlapping read-write transactions in the order they
//   were made; a failed write does not stop the next.
// - Several pages of the workspace may be open at once. A write reads the
//   stored list inside its own transaction and keeps every record another
//   page stored that this page does not hold and has not deleted, and the
//   stored copy of a record that another page wrote back later than this
//   page's copy. Pages tell each other of their writes on a broadcast
//   channel, and take in what the others stored (`onStoredList`).
// - A deletion is recorded in the string store ("quilorasketch:
//   deletedScenes", the id and the time), so that no page writes the
//   scene back unless it changed the scene after the deletion. A page that
//   writes a scene back from its drawing clears the scene's deletion
//   (`reviveScene`), so a later edit never depends on the two clocks; and
//   no deletion ever drops the scene a page shows from that page's writes.
// - A write made while the page is being hidden or closed cannot wait for
//   the read: its callbacks would never run. It puts the list merged with
//   the stored list as this page last read or heard of it, in one request,
//   takes the place of earlier writes still waiting for their read, and
//   sends the records it stored on the channel at once, so that pages
//   still open hold them before they write.
import type { PaperColourId } from "../workspace/engine/paper";
import { storageKeys, stringStore } from "./preferences";

export interface SceneRecord {
  id: string;
  name: string;
  created: number;
  modified: number;
  // SceneJSON, or null for a blank scene never written back.
  scene: Record<string, unknown> | null;
  gridMode: string;
  gridSize: number;
  background: PaperColourId | string;
  scale: { rx: number; ry: number } | null;
  // PNG data URL, "" when rendering failed; absent until the record is
  // first written back from the engine.
  thumb?: string;
  // A record opened from a sketch file keeps every key of the file.
  [key: string]: unknown;
}

export interface SceneSummary {
  id: string;
  name: string;
  created: number;
  modified: number;
  thumb: string;
}

export const WORKSPACE_DB = "quilora-sketch";
export const WORKSPACE_DB_VERSION = 1;
export const WORKSPACE_STORE = "workspace";
export const SCENES_KEY = "scenes";
// The channel on which pages of the workspace announce their writes.
export const SCENES_CHANNEL = "quilora-sketch-scenes";

export const UNREADABLE_SCENES = "Stored scenes could not be read.";
export const DATABASE_BLOCKED = "Close other Quilora Sketch tabs and retry.";
export const WRITE_FAILED = "Could not save workspace.";
export const LEGACY_MIGRATED = "[quilorasketch] migrated legacy sketch → scenes[] (backup kept)";

export function isRecordObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// A stored entry the workspace can show and edit: an object with an id.
export function isSceneRecord(value: unknown): value is SceneRecord {
  return isRecordObject(value) && typeof value.id === "string" && value.id !== "";
}

export function summaryOf(record: SceneRecord): SceneSummary {
  return {
    id: record.id,
    name: typeof record.name === "string" ? record.name : "",
    created: typeof record.created === "number" ? record.created : 0,
    modified: typeof record.modified === "number" ? record.modified : 0,
    thumb: typeof record.thumb === "string" ? record.thumb : "",
  };
}

// Rewrites a legacy background "dark" to "quilora" in the record itself.
export function migrateBackground<T>(record: T): T {
  if (isRecordObject(record) && (record as Record<string, unknown>).background === "dark") (record as Record<string, unknown>).background = "quilora";
  return record;
}

function modifiedOf(entry: unknown): number {
  const m = isRecordObject(entry) ? entry.modified : undefined;
  return typeof m === "number" && Number.isFinite(m) ? m : 0;
}

// Deleted scenes: id → the time of the deletion.
export type DeletedScenes = ReadonlyMap<string, number>;

// A record deleted in some page and not changed since.
export function isDeleted(record: SceneRecord, deleted: DeletedScenes): boolean {
  const at = deleted.get(record.id);
  return at !== undefined && modifiedOf(record) <= at;
}

// The list a write stores: this page's list, where another page wrote a
// record back later than this page's copy the stored copy, then every
// stored entry this page does not hold (entries that are no scene record
// are kept as they are); records deleted and not changed since are left
// out, except this page's record of the scene it shows (`shown`).
export function keepOtherPagesScenes(list: readonly SceneRecord[], stored: readonly unknown[], deleted: DeletedScenes, shown: string | null = null): SceneRecord[] {
  const storedById = new Map<string, SceneRecord>();
  for (const entry of stored) if (isSceneRecord(entry)) storedById.set(entry.id, entry);
  const mine = new Set<string>();
  const merged: SceneRecord[] = [];
  for (const record of list) {
    mine.add(record.id);
    const theirs = storedById.get(record.id);
    const newest = theirs && modifiedOf(theirs) > modifiedOf(record) ? theirs : record;
    if (record.id === shown || !isDeleted(newest, deleted)) merged.push(newest);
  }
  for (const entry of stored) {
    if (!isSceneRecord(entry)) merged.push(entry as SceneRecord);
    else if (!mine.has(entry.id) && !isDeleted(entry, deleted)) {
      mine.add(entry.id);
      merged.push(entry);
    }
  }
  return merged;
}

// The most deletions the string store keeps, the oldest dropped first.
export const DELETED_SCENES_KEPT = 500;

// The deletions recorded in the string store; none when it cannot be read.
export function readDeletedScenes(strings: Storage | null): Map<string, number> {
  const out = new Map<string, number>();
  try {
    const text = strings?.getItem(storageKeys.deletedScenes) ?? null;
    const list: unknown = text === null ? [] : JSON.parse(text);
    if (!Array.isArray(list)) return out;
    for (const pair of list) {
      if (Array.isArray(pair) && typeof pair[0] === "string" && typeof pair[1] === "number") out.set(pair[0], pair[1]);
    }
  } catch {
    // Unreadable: nothing recorded.
  }
  return out;
}

// Records deletions in the string store; false when it cannot (the page
// then keeps them itself).
export function recordDeletedScenes(strings: Storage | null, ids: readonly string[], at: number): boolean {
  if (!strings) return false;
  if (ids.length === 0) return true;
  try {
    const all = readDeletedScenes(strings);
    for (const id of ids) {
      all.delete(id);
      all.set(id, at);
    }
    strings.setItem(storageKeys.deletedScenes, JSON.stringify([...all].slice(-DELETED_SCENES_KEPT)));
    return true;
  } catch {
    // A full or unavailable store.
    return false;
  }
}

// Takes a scene's deletion out of the string store; failures are ignored.
export function clearDeletedScene(strings: Storage | null, id: string): void {
  if (!strings) return;
  try {
    const all = readDeletedScenes(strings);
    if (!all.delete(id)) return;
    strings.setItem(storageKeys.deletedScenes, JSON.stringify([...all]));
  } catch {
    // A full or unavailable store.
  }
}

// --- the string store ---

// The scene list from the string store, with the legacy migration; an
// empty list on any failure.
export function loadScenesFromLocalStorage(strings: Storage | null = stringStore(), log: (line: string) => void = console.info): SceneRecord[] {
  try {
    if (!strings) return [];
    const text = strings.getItem(storageKeys.scenes);
    if (text !== null) {
      const list: unknown = JSON.parse(text);
      if (Array.isArray(list)) return list.map((r) => migrateBackground(r)) as SceneRecord[];
    }
    const legacy = strings.getItem(storageKeys.sketches);
    if (legacy === null) return [];
    const record: unknown = JSON.parse(legacy);
    if (!isRecordObject(record)) return [];
    migrateBackground(record);
    if (typeof record.name !== "string" || record.name === "" || record.name === "Sketch") record.name = "Untitled scene";
    const list = [record as SceneRecord];
    strings.setItem(storageKeys.scenesBackup, legacy);
    strings.setItem(storageKeys.scenes, JSON.stringify(list));
    strings.setItem(storageKeys.activeScene, String(record.id));
    strings.removeItem(storageKeys.sketches);
    log(LEGACY_MIGRATED);
    return list;
  } catch {
    return [];
  }
}

// Writes the list's JSON text under "quilorasketch:scenes"; false when the
// string store refuses.
export function saveScenesToLocalStorage(list: readonly unknown[], strings: Storage | null = stringStore()): boolean {
  try {
    if (!strings) return false;
    strings.setItem(storageKeys.scenes, JSON.stringify(list));
    return true;
  } catch {
    return false;
  }
}

function storedStringList(strings: Storage | null): unknown[] {
  try {
    const text = strings?.getItem(storageKeys.scenes) ?? null;
    const list: unknown = text === null ? [] : JSON.parse(text);
    return Array.isArray(list) ? list : [];
  } catch {
    return [];
  }
}

// --- thumbnails ---

export const THUMB_LONGEST_SIDE = 240;
// The margin around the drawing, in scene units.
export const THUMB_MARGIN = 24;

export interface ThumbnailSource {
  readonly host: { readonly clientWidth: number; readonly clientHeight: number };
  contentBounds(): [number, number, number, number] | null;
  renderRegionPng(region: { left: number; top: number; width: number; height: number }, multiplier: number, background?: string): string;
}

// The drawing bounds: everything drawn grown by 24 on every side, or the
// canvas's own size at the origin for an empty drawing.
export function thumbnailRegion(source: ThumbnailSource): { left: number; top: number; width: number; height: number } {
  const b = source.contentBounds();
  if (b) return { left: b[0] - THUMB_MARGIN, top: b[1] - THUMB_MARGIN, width: b[2] + 2 * THUMB_MARGIN, height: b[3] + 2 * THUMB_MARGIN };
  return { left: 0, top: 0, width: source.host.clientWidth, height: source.host.clientHeight };
}

// The drawing as a PNG data URL whose longest side is at most 240 pixels
// (a small drawing is not enlarged), on a transparent background; "" when
// rendering fails.
export function sceneThumbnail(source: ThumbnailSource): string {
  try {
    const multiplier = thumbnailMultiplier(source);
    if (multiplier === null) return "";
    return checkedThumbnail(source.renderRegionPng(thumbnailRegion(source), multiplier, "transparent"));
  } catch {
    return "";
  }
}

// The scale the thumbnail of `source`'s drawing is drawn at (its longest
// side at most THUMB_LONGEST_SIDE), or null when there is nothing to draw.
export function thumbnailMultiplier(source: ThumbnailSource): number | null {
  const region = thumbnailRegion(source);
  const longest = Math.max(region.width, region.height);
  if (!(longest > 0) || !Number.isFinite(longest)) return null;
  return Math.min(1, THUMB_LONGEST_SIDE / longest);
}

// `png` when it is a PNG data URL with content, else "".
export function checkedThumbnail(png: unknown): string {
  const prefix = "data:image/png;base64,";
  return typeof png === "string" && png.startsWith(prefix) && png.length > prefix.length ? png : "";
}

// --- the storage the session uses ---

export interface SaveOptions {
  // The page is being hidden or closed: the write must not wait for
  // anything.
  unloading?: boolean;
  // The id of the scene the page shows: no deletion drops its record.
  shown?: string | null;
}

// What pages of the workspace tell each other on the channel: a write has
// completed ("written": read the stored list again), or a write made as a
// page closes has stored these records.
export type SceneListNews = "written" | { records: SceneRecord[] };

export interface SceneStorage {
  // The stored list at start-up; fails when it cannot be read.
  loadScenes(): Promise<unknown[]>;
  // Queues a write of the whole list: true when it was stored.
  saveScenes(list: readonly SceneRecord[], options?: SaveOptions): Promise<boolean>;
  // Ids this page deleted: left out of every write unless a page changes
  // the scene again.
  forgetScenes(ids: Iterable<string>): void;
  // The scenes deleted in this page or another one.
  deletedScenes(): DeletedScenes;
  // The page wrote the scene back from its drawing: deletions recorded
  // before no longer apply to it.
  reviveScene(id: string): void;
  // Writes queued and not yet settled.
  pendingWrites(): number;
  // Whether a write reads the text a record's scene was written as when it
  // comes with the record (withSceneText), in place of the value; without
  // it, a write reads the values, as one of a storage saying false does.
  takesSceneText?(): boolean;
  getActiveSceneId(): string | null;
  setActiveSceneId(id: string): void;
  // Calls `handler` with the stored list after every write of this page
  // and whenever another page has written; gives the function that stops.
  onStoredList(handler: (stored: unknown[]) => void): () => void;
}

export interface BrowserSceneStorageOptions {
  indexedDB?: IDBFactory | null;
  strings?: Storage | null;
  // Writes are announced to other pages here; null for none.
  channel?: BroadcastChannel | null;
  // Whether this storage takes in what other pages announce on the
  // channel (false where a writer worker does that for the page).
  follow?: boolean;
  log?: (line: string) => void;
}

function platformDatabase(): IDBFactory | null {
  try {
    return typeof indexedDB === "undefined" ? null : indexedDB;
  } catch {
    return null;
  }
}

function platformChannel(): BroadcastChannel | null {
  try {
    return typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(SCENES_CHANNEL);
  } catch {
    return null;
  }
}

function errorOf(value: unknown, fallback: string): Error {
  if (value instanceof Error) return value;
  if (typeof DOMException !== "undefined" && value instanceof DOMException) return new Error(value.message || fallback);
  return new Error(fallback);
}

// A write still waiting for its read of the stored list.
interface ReadingWrite {
  tx: IDBTransaction;
  // Set when a later write takes its place; it settles with that one.
  replacedBy: Promise<boolean> | null;
}

export class BrowserSceneStorage implements SceneStorage {
  private readonly db: IDBFactory | null;
  private readonly strings: Storage | null;
  private readonly channel: BroadcastChannel | null;
  private readonly log: (line: string) => void;
  // The cached connection, or the pending open.
  private opening: Promise<IDBDatabase> | null = null;
  private connection: IDBDatabase | null = null;
  // Writes waiting for the connection, in call order.
  private waiting: Promise<unknown> = Promise.resolve();
  private waitingCount = 0;
  private unsettled = 0;
  private readonly reading = new Set<ReadingWrite>();
  private readDone = false;
  // Deletions the string store could not take, or that another page
  // without one told of.
  private deleted = new Map<string, number>();
  // The stored list as this page last read or wrote it, and records stored
  // since that this page has heard of (the newest copy of each).
  private known: unknown[] = [];
  private readonly heard = new Map<string, SceneRecord>();
  // The last list this page asked to store, with its options.
  private lastWrite: { list: readonly SceneRecord[]; options: SaveOptions } | null = null;
  private readonly handlers = new Set<(stored: unknown[]) => void>();

  constructor(options: BrowserSceneStorageOptions = {}) {
    this.db = options.indexedDB === undefined ? platformDatabase() : options.indexedDB;
    this.strings = options.strings === undefined ? stringStore() : options.strings;
    this.channel = options.channel === undefined ? platformChannel() : options.channel;
    this.log = options.log ?? ((line) => console.info(line));
    if (this.channel && options.follow !== false) this.channel.onmessage = (event: MessageEvent<unknown>) => this.news(event.data);
  }

  // Whether the platform offers the workspace database.
  hasDatabase(): boolean {
    return this.db !== null;
  }

  // --- the database ---

  // The shared connection to "quilora-sketch" version 1, opened on first
  // use and again after another page changed the version or an open
  // failed.
  openWorkspaceDb(): Promise<IDBDatabase> {
    if (this.opening) return this.opening;
    const factory = this.db;
    if (!factory) return Promise.reject(new Error("This browser has no workspace database."));
    let settled = false;
    const opening = new Promise<IDBDatabase>((resolve, reject) => {
      const forget = () => {
        if (this.opening === opening) this.opening = null;
      };
      let request: IDBOpenDBRequest;
      try {
        request = factory.open(WORKSPACE_DB, WORKSPACE_DB_VERSION);
      } catch (e) {
        settled = true;
        forget();
        reject(errorOf(e, WRITE_FAILED));
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        if (!db.objectStoreNames.contains(WORKSPACE_STORE)) db.createObjectStore(WORKSPACE_STORE);
      };
      request.onsuccess = () => {
        const db = request.result;
        if (settled) {
          // The open was given up as blocked; this late connection is not used.
          db.close();
          return;
        }
        settled = true;
        const drop = () => {
          if (this.connection === db) this.connection = null;
          forget();
        };
        db.onversionchange = () => {
          db.close();
          drop();
        };
        db.onclose = drop;
        this.connection = db;
        resolve(db);
      };
      request.onerror = () => {
        settled = true;
        forget();
        reject(errorOf(request.error, WRITE_FAILED));
      };
      request.onblocked = () => {
        settled = true;
        forget();
        reject(new Error(DATABASE_BLOCKED));
      };
    });
    this.opening = opening;
    // Callers see the failure; the cache itself must not raise it again.
    opening.catch(() => {});
    return opening;
  }

  // Without a list: the entry `scenes` (undefined when there is none). With
  // one: puts it under `scenes`. Settles when the transaction completes.
  async readOrWriteScenes(list?: readonly unknown[]): Promise<unknown> {
    const db = await this.openWorkspaceDb();
    return new Promise<unknown>((resolve, reject) => {
      let tx: IDBTransaction;
      try {
        tx = db.transaction(WORKSPACE_STORE, list ? "readwrite" : "readonly");
      } catch (e) {
        this.dropConnection(db);
        reject(errorOf(e, WRITE_FAILED));
        return;
      }
      let result: unknown;
      try {
        const store = tx.objectStore(WORKSPACE_STORE);
        if (list) store.put(list, SCENES_KEY);
        else {
          const get = store.get(SCENES_KEY);
          get.onsuccess = () => {
            result = get.result;
          };
        }
      } catch (e) {
        try {
          tx.abort();
        } catch {
          // Already over.
        }
        reject(errorOf(e, WRITE_FAILED));
        return;
      }
      tx.oncomplete = () => resolve(result);
      tx.onabort = () => reject(errorOf(tx.error, WRITE_FAILED));
    });
  }

  private dropConnection(db: IDBDatabase): void {
    if (this.connection !== db) return;
    this.connection = null;
    this.opening = null;
    try {
      db.close();
    } catch {
      // Closed already.
    }
  }

  // --- SceneStorage ---

  async loadScenes(): Promise<unknown[]> {
    if (!this.db) {
      const list = loadScenesFromLocalStorage(this.strings, this.log);
      this.readDone = true;
      this.known = list;
      return list;
    }
    const entry = await this.readOrWriteScenes();
    let list: unknown[];
    if (entry !== undefined) {
      if (!Array.isArray(entry)) throw new Error(UNREADABLE_SCENES);
      list = entry.map((r) => migrateBackground(r));
    } else {
      // First start with a database: the string store's list (or the
      // migrated legacy sketch), possibly empty, becomes the entry.
      list = loadScenesFromLocalStorage(this.strings, this.log);
      await this.readOrWriteScenes(list);
    }
    this.readDone = true;
    this.known = list;
    return list;
  }

  saveScenes(list: readonly SceneRecord[], options: SaveOptions = {}): Promise<boolean> {
    if (!this.readDone) return Promise.resolve(false);
    if (!options.unloading) this.lastWrite = { list, options };
    if (!this.db) return Promise.resolve(this.saveToStrings(list, options.shown ?? null));
    this.unsettled++;
    let written: Promise<boolean>;
    const db = this.connection;
    if (db && this.waitingCount === 0) {
      written = this.write(db, list, options);
    } else {
      // Behind the open, in call order.
      this.waitingCount++;
      written = this.waiting
        .then(() => this.openWorkspaceDb())
        .then(
          (db) => this.write(db, list, options),
          () => false,
        )
        .finally(() => this.waitingCount--);
      this.waiting = written;
    }
    return written.finally(() => this.unsettled--);
  }

  forgetScenes(ids: Iterable<string>): void {
    const at = Date.now();
    const list = [...ids];
    if (recordDeletedScenes(this.strings, list, at)) return;
    for (const id of list) this.deleted.set(id, at);
  }

  reviveScene(id: string): void {
    this.deleted.delete(id);
    clearDeletedScene(this.strings, id);
  }

  // The deletions the page holds now (for a storage without a string
  // store: the writer worker); they replace those given before.
  setDeletedScenes(deleted: Iterable<readonly [string, number]>): void {
    this.deleted = new Map(deleted);
  }

  // Records stored by another page, or by the writer worker, that this
  // page has heard of: a write made while the page closes keeps them.
  noteStored(records: readonly SceneRecord[]): void {
    for (const record of records) {
      const held = this.heard.get(record.id);
      if (!held || modifiedOf(record) >= modifiedOf(held)) this.heard.set(record.id, record);
    }
  }

  deletedScenes(): DeletedScenes {
    const all = readDeletedScenes(this.strings);
    for (const [id, at] of this.deleted) if (!((all.get(id) ?? -Infinity) >= at)) all.set(id, at);
    return all;
  }

  takesSceneText(): boolean {
    return false;
  }

  pendingWrites(): number {
    return this.unsettled;
  }

  getActiveSceneId(): string | null {
    return this.strings ? this.strings.getItem(storageKeys.activeScene) : null;
  }

  setActiveSceneId(id: string): void {
    try {
      this.strings?.setItem(storageKeys.activeScene, id);
    } catch {
      // A full or unavailable store keeps the id it had.
    }
  }

  onStoredList(handler: (stored: unknown[]) => void): () => void {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }

  private saveToStrings(list: readonly SceneRecord[], shown: string | null): boolean {
    const merged = keepOtherPagesScenes(list, storedStringList(this.strings), this.deletedScenes(), shown);
    if (!saveScenesToLocalStorage(merged, this.strings)) return false;
    this.stored(merged, true);
    return true;
  }

  // The stored list as this page knows it: the last one read or written,
  // with the records heard of since laid over it.
  private knownList(): unknown[] {
    if (this.heard.size === 0) return this.known;
    return keepOtherPagesScenes([...this.heard.values()], this.known, new Map());
  }

  private announce(news: SceneListNews): void {
    try {
      this.channel?.postMessage(news);
    } catch {
      // No page listens, or the records cannot be copied.
    }
  }

  private stored(list: unknown[], announce: boolean): void {
    this.known = list;
    // What the list holds in the same or a newer form is no news any more.
    if (this.heard.size > 0) {
      const byId = new Map<string, unknown>();
      for (const entry of list) if (isSceneRecord(entry)) byId.set(entry.id, entry);
      for (const [id, record] of this.heard) {
        const now = byId.get(id);
        if (now !== undefined && modifiedOf(now) >= modifiedOf(record)) this.heard.delete(id);
      }
    }
    if (announce) this.announce("written");
    this.handOn(list);
  }

  private handOn(stored: unknown[]): void {
    for (const handler of this.handlers) {
      try {
        handler(stored);
      } catch (e) {
        console.error(e);
      }
    }
  }

  // One write of the whole list in one transaction.
  private write(db: IDBDatabase, list: readonly SceneRecord[], options: SaveOptions): Promise<boolean> {
    const unloading = options.unloading === true;
    const shown = options.shown ?? null;
    let settle!: (ok: boolean) => void;
    const result = new Promise<boolean>((resolve) => (settle = resolve));
    if (unloading) {
      // Writes still waiting for their read would hold this one back until
      // the page is gone; this write carries their content and more.
      for (const w of this.reading) {
        w.replacedBy = result;
        try {
          w.tx.abort();
        } catch {
          // It has read already and writes on its own.
        }
      }
      this.reading.clear();
    }
    let tx: IDBTransaction;
    try {
      tx = db.transaction(WORKSPACE_STORE, "readwrite");
    } catch {
      this.dropConnection(db);
      settle(false);
      return result;
    }
    let written: SceneRecord[] | null = null;
    const reading: ReadingWrite = { tx, replacedBy: null };
    const put = (store: IDBObjectStore, stored: readonly unknown[]) => {
      const merged = keepOtherPagesScenes(list, stored, this.deletedScenes(), shown);
      store.put(merged, SCENES_KEY);
      written = merged;
      // The commit is asked for now, so it does not depend on this page
      // running any further.
      if (typeof tx.commit === "function") tx.commit();
      return merged;
    };
    tx.oncomplete = () => {
      this.reading.delete(reading);
      if (written) this.stored(written, true);
      settle(true);
    };
    tx.onabort = () => {
      this.reading.delete(reading);
      if (reading.replacedBy) reading.replacedBy.then(settle);
      else settle(false);
    };
    try {
      const store = tx.objectStore(WORKSPACE_STORE);
      if (unloading) {
        // This page may not run long enough to tell of the write once it
        // has completed: the records it stores that other pages may not
        // hold go out now.
        const known = this.knownList();
        const merged = put(store, known);
        const before = new Map<string, unknown>();
        for (const entry of known) if (isSceneRecord(entry)) before.set(entry.id, entry);
        const records = merged.filter((r) => isSceneRecord(r) && before.get(r.id) !== r);
        this.heard.clear();
        this.known = merged;
        if (records.length > 0) this.announce({ records });
      } else {
        this.reading.add(reading);
        const get = store.get(SCENES_KEY);
        get.onsuccess = () => {
          this.reading.delete(reading);
          const stored: unknown = get.result;
          try {
            // A stored entry that is no list is never replaced.
            if (stored !== undefined && !Array.isArray(stored)) throw new Error(UNREADABLE_SCENES);
            put(store, stored ?? []);
          } catch {
            try {
              tx.abort();
            } catch {
              // Over already.
            }
          }
        };
      }
    } catch {
      try {
        tx.abort();
      } catch {
        settle(false);
      }
    }
    return result;
  }

  // What another page told on the channel.
  private news(data: unknown): void {
    if (!this.readDone) return;
    if (data === "written") {
      void this.refresh();
      return;
    }
    const records = isRecordObject(data) && Array.isArray(data.records) ? data.records.filter(isSceneRecord) : [];
    if (records.length === 0) return;
    this.noteStored(records);
    this.handOn(records);
    // A page closing could not read the stored list before it wrote, so
    // what this page stored just before may be written over: its last
    // list is stored again, merged with what is stored now.
    if (this.lastWrite && this.db) void this.saveScenes(this.lastWrite.list, this.lastWrite.options);
  }

  // Another page has written: the stored list is read again and handed on.
  private async refresh(): Promise<void> {
    if (!this.readDone || !this.db) {
      if (this.readDone) this.stored(storedStringList(this.strings), false);
      return;
    }
    try {
      const entry = await this.readOrWriteScenes();
      if (Array.isArray(entry)) this.stored(entry, false);
    } catch {
      // The next write reads it again.
    }
  }
}

// A scene list held only in the page: the storage of a page opened on a
// `?scene=` file, which neither reads nor writes the stored workspace.
// `refuse` makes every write fail, for tests.
export class MemorySceneStorage implements SceneStorage {
  list: unknown[];
  activeId: string | null = null;
  refuse = false;
  writes = 0;
  private unsettled = 0;
  private readonly handlers = new Set<(stored: unknown[]) => void>();
  private readonly deleted = new Map<string, number>();

  constructor(initial: unknown[] = []) {
    this.list = initial;
  }

  loadScenes(): Promise<unknown[]> {
    return Promise.resolve(structuredClone(this.list));
  }

  saveScenes(list: readonly SceneRecord[], options: SaveOptions = {}): Promise<boolean> {
    this.unsettled++;
    return Promise.resolve().then(() => {
      this.unsettled--;
      this.writes++;
      if (this.refuse) return false;
      this.list = keepOtherPagesScenes(list, this.list, this.deleted, options.shown ?? null);
      for (const handler of this.handlers) handler(this.list);
      return true;
    });
  }

  forgetScenes(ids: Iterable<string>): void {
    const at = Date.now();
    for (const id of ids) this.deleted.set(id, at);
  }

  deletedScenes(): DeletedScenes {
    return this.deleted;
  }

  reviveScene(id: string): void {
    this.deleted.delete(id);
  }

  takesSceneText(): boolean {
    return false;
  }

  pendingWrites(): number {
    return this.unsettled;
  }

  getActiveSceneId(): string | null {
    return this.activeId;
  }

  setActiveSceneId(id: string): void {
    this.activeId = id;
  }

  onStoredList(handler: (stored: unknown[]) => void): () => void {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }
}

let pageStorage: BrowserSceneStorage | null = null;

// The page's one browser storage, made on first use.
export function browserSceneStorage(): BrowserSceneStorage {
  pageStorage ??= new BrowserSceneStorage();
  return pageStorage;
}
