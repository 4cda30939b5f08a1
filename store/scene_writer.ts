// The page's side of the scene-list writer (scene_worker.ts). The page
// reads the stored list itself at start-up, keeps the active scene id and
// writes while it is being hidden or closed; every other write goes to the
// worker, which receives only the records that changed since the last
// write it was given (records are replaced whole, never edited in place,
// so a record the worker holds is known by its identity).
//
// When the worker cannot be started or fails, writes are made on the
// page's thread as before, and the writes the worker had not settled are
// made again there, in their order. A worker fails when it reports an
// error, cannot read a request or be handed one, or is gone: it holds a
// lock of its own for as long as it runs, which the page asks for too, so
// the page is given the lock the moment the worker ends (closed, crashed
// or stopped by the browser for want of memory), without waiting on a
// timer.
import type { DeletedScenes, SaveOptions, SceneRecord, SceneStorage } from "./scene_storage";
import { BrowserSceneStorage, browserSceneStorage, isSceneRecord } from "./scene_storage";

export type WorkerRequest =
  // `lock`: the name of the lock the worker holds while it runs.
  | { type: "start"; lock?: string }
  | {
      type: "save";
      seq: number;
      // The ids of the list in order.
      order: string[];
      // The records of the list the worker does not hold in this form.
      // A record whose scene comes in `scenes` carries null in its place.
      records: SceneRecord[];
      // For each of `records`: its scene as it is (null), as SceneJSON text
      // in UTF-8 to be read there, or "held" for the scene of the record
      // the worker holds under that id.
      scenes?: (null | Uint8Array | "held")[];
      // The scenes deleted in this page or another one, with their times.
      deleted: [string, number][];
      // The scene the page shows.
      shown: string | null;
    };

export type WorkerReply =
  | { type: "started"; ok: boolean }
  // The worker holds its lock.
  | { type: "holding" }
  // A request could not be read: the writes it had are not made.
  | { type: "lost" }
  | { type: "saved"; seq: number; ok: boolean }
  | { type: "stored"; records: SceneRecord[] };

// What the page needs of a worker; a test can give its own.
export interface WriterPort {
  postMessage(message: WorkerRequest, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerReply>) => void) | null;
  onmessageerror?: ((event: MessageEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

// What the page needs of the browser's locks; a test can give its own.
export interface WriterLocks {
  request(name: string, options: { signal: AbortSignal }, granted: () => void): Promise<unknown>;
}

function platformLocks(): WriterLocks | null {
  try {
    const locks = typeof navigator === "undefined" ? undefined : (navigator as { locks?: LockManager }).locks;
    return locks ? (locks as unknown as WriterLocks) : null;
  } catch {
    return null;
  }
}

function lockName(): string {
  const bytes = new Uint8Array(9);
  crypto.getRandomValues(bytes);
  return `quilora-sketch-writer-${Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("")}`;
}

// SceneJSON text in UTF-8 that a record's scene was read from, handed to
// the writer in place of the scene: reading it there is far cheaper for
// the page than the structured copy of the scene a message makes. The
// bytes go to the worker with the first write of the record.
const sceneTexts = new WeakMap<SceneRecord, Uint8Array>();

export function withSceneText<R extends SceneRecord>(record: R, bytes: Uint8Array): R {
  sceneTexts.set(record, bytes);
  return record;
}

// Records whose copy the worker took from this page's messages (sent, or
// reported by the worker): the worker holds exactly their scenes.
const knownToWorker = new WeakSet<SceneRecord>();

// What a write hands over of a record whose copy `held` the worker has.
function handOver(record: SceneRecord, held: SceneRecord | undefined, transfer: ArrayBuffer[]): { record: SceneRecord; scene: null | Uint8Array | "held" } {
  const scene = record.scene;
  if (scene === null || typeof scene !== "object") return { record, scene: null };
  // Keys keep their places: the worker puts the scene back where it was.
  if (held && held.scene === scene && knownToWorker.has(held)) return { record: { ...record, scene: null }, scene: "held" };
  const bytes = sceneTexts.get(record);
  if (!bytes) return { record, scene: null };
  sceneTexts.delete(record);
  transfer.push(bytes.buffer as ArrayBuffer);
  return { record: { ...record, scene: null }, scene: bytes };
}

// The record as the page wrote it, from what a write handed over.
export function takenOver(record: SceneRecord, scene: null | Uint8Array | "held" | undefined, held: SceneRecord | undefined): SceneRecord {
  if (scene === "held") record.scene = held?.scene ?? null;
  else if (scene instanceof Uint8Array) record.scene = JSON.parse(new TextDecoder().decode(scene)) as SceneRecord["scene"];
  return record;
}

interface PendingWrite {
  list: readonly SceneRecord[];
  options: SaveOptions;
  // The records handed to the worker with this write.
  records: SceneRecord[];
  settle: (ok: boolean) => void;
}

// The list of a write from the records the writer holds, in the page's
// order; records the page no longer lists are let go. Linear in the list.
export function orderedRecords(held: Map<string, SceneRecord>, order: readonly string[]): SceneRecord[] {
  const listed = new Set(order);
  for (const id of held.keys()) if (!listed.has(id)) held.delete(id);
  const list: SceneRecord[] = [];
  for (const id of order) {
    const record = held.get(id);
    if (record) list.push(record);
  }
  return list;
}

export class WorkerSceneStorage implements SceneStorage {
  private worker: WriterPort | null = null;
  private seq = 0;
  private readonly pending = new Map<number, PendingWrite>();
  // The copy of each record the worker holds.
  private readonly held = new Map<string, SceneRecord>();
  private readonly handlers = new Set<(stored: unknown[]) => void>();
  // The lock the worker holds while it runs, and the page's request for it.
  private readonly lock = lockName();
  private watch: AbortController | null = null;

  constructor(
    private readonly page: BrowserSceneStorage,
    private readonly makeWorker: () => WriterPort,
    private readonly locks: WriterLocks | null = platformLocks(),
  ) {}

  async loadScenes(): Promise<unknown[]> {
    const list = await this.page.loadScenes();
    try {
      const worker = this.makeWorker();
      worker.onmessage = (event) => this.received(event.data);
      worker.onmessageerror = () => this.fallBack();
      worker.onerror = (event) => {
        event.preventDefault?.();
        this.fallBack();
      };
      worker.postMessage(this.locks ? { type: "start", lock: this.lock } : { type: "start" });
      this.worker = worker;
      // The worker reads the same stored list.
      for (const entry of list) if (isSceneRecord(entry)) this.held.set(entry.id, entry);
    } catch {
      this.worker = null;
    }
    return list;
  }

  saveScenes(list: readonly SceneRecord[], options: SaveOptions = {}): Promise<boolean> {
    const worker = this.worker;
    if (!worker || options.unloading) return this.page.saveScenes(list, options);
    const records: SceneRecord[] = [];
    const sent: SceneRecord[] = [];
    const scenes: (null | Uint8Array | "held")[] = [];
    const transfer: ArrayBuffer[] = [];
    for (const record of list) {
      const held = this.held.get(record.id);
      if (held === record) continue;
      const given = handOver(record, held, transfer);
      records.push(record);
      sent.push(given.record);
      scenes.push(given.scene);
      this.held.set(record.id, record);
      knownToWorker.add(record);
    }
    const ids = new Set(list.map((r) => r.id));
    for (const id of [...this.held.keys()]) if (!ids.has(id)) this.held.delete(id);
    const seq = ++this.seq;
    const deleted = [...this.page.deletedScenes()];
    const shown = options.shown ?? null;
    return new Promise<boolean>((settle) => {
      this.pending.set(seq, { list, options, records, settle });
      try {
        worker.postMessage({ type: "save", seq, order: list.map((r) => r.id), records: sent, scenes, deleted, shown }, transfer);
      } catch {
        this.fallBack();
      }
    });
  }

  forgetScenes(ids: Iterable<string>): void {
    this.page.forgetScenes(ids);
  }

  deletedScenes(): DeletedScenes {
    return this.page.deletedScenes();
  }

  reviveScene(id: string): void {
    this.page.reviveScene(id);
  }

  // The worker reads the texts; the page's own writes read the values.
  takesSceneText(): boolean {
    return this.worker !== null;
  }

  pendingWrites(): number {
    return this.pending.size + this.page.pendingWrites();
  }

  getActiveSceneId(): string | null {
    return this.page.getActiveSceneId();
  }

  setActiveSceneId(id: string): void {
    this.page.setActiveSceneId(id);
  }

  onStoredList(handler: (stored: unknown[]) => void): () => void {
    this.handlers.add(handler);
    const stop = this.page.onStoredList(handler);
    return () => {
      this.handlers.delete(handler);
      stop();
    };
  }

  private received(reply: WorkerReply): void {
    if (reply.type === "saved") {
      const write = this.pending.get(reply.seq);
      if (!write) return;
      this.pending.delete(reply.seq);
      // What the worker stored is what a write made as the page closes
      // builds on.
      if (reply.ok) this.page.noteStored(write.records);
      write.settle(reply.ok);
    } else if (reply.type === "stored") {
      for (const record of reply.records) {
        this.held.set(record.id, record);
        knownToWorker.add(record);
      }
      this.page.noteStored(reply.records);
      for (const handler of this.handlers) {
        try {
          handler(reply.records);
        } catch (e) {
          console.error(e);
        }
      }
    } else if (reply.type === "holding") {
      this.watchWorker();
    } else if (reply.type === "lost" || !reply.ok) {
      this.fallBack();
    }
  }

  // Asks for the lock the worker holds: it is granted once the worker has
  // ended, however it ended.
  private watchWorker(): void {
    const locks = this.locks;
    if (!locks || this.watch || !this.worker) return;
    const watch = new AbortController();
    this.watch = watch;
    locks
      .request(this.lock, { signal: watch.signal }, () => {
        if (this.watch !== watch) return;
        this.watch = null;
        this.fallBack();
      })
      .catch(() => {
        // Given up by the page itself.
      });
  }

  // The worker is given up: what it had not settled is written here.
  private fallBack(): void {
    const worker = this.worker;
    if (!worker) return;
    this.worker = null;
    this.watch?.abort();
    this.watch = null;
    worker.onmessage = null;
    worker.onmessageerror = null;
    worker.onerror = null;
    try {
      worker.terminate();
    } catch {
      // Gone already.
    }
    const writes = [...this.pending.entries()].sort(([a], [b]) => a - b);
    this.pending.clear();
    for (const [, write] of writes) void this.page.saveScenes(write.list, write.options).then(write.settle);
  }
}

// The address of the worker's script in the built web root, set by the
// build; absent in builds without it.
declare const QS_SCENE_WORKER: string | undefined;

function workerUrl(): string | null {
  return typeof QS_SCENE_WORKER === "string" && QS_SCENE_WORKER !== "" ? QS_SCENE_WORKER : null;
}

let workspaceStorage: SceneStorage | null = null;

// The page's scene storage: writes go to the writer worker where the page
// has a workspace database and workers, else they are made on the page's
// thread.
export function workspaceSceneStorage(): SceneStorage {
  if (workspaceStorage) return workspaceStorage;
  const url = workerUrl();
  if (url === null || typeof Worker === "undefined") {
    workspaceStorage = browserSceneStorage();
  } else {
    // Other pages' writes are followed by the worker; the page only tells
    // of the writes it makes itself.
    const page = new BrowserSceneStorage({ follow: false });
    workspaceStorage = page.hasDatabase() ? new WorkerSceneStorage(page, () => new Worker(new URL(url, document.baseURI)) as unknown as WriterPort) : browserSceneStorage();
  }
  return workspaceStorage;
}
