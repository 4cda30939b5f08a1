// The scene-list writer: a worker that stores the page's scene list in the
// workspace database away from the page's thread. Each write copies and
// stores the whole list, which for a large workspace takes far longer than
// a frame; here the page only hands over the records that changed since
// its last write, and goes on taking input.
//
// The worker holds the page's latest copy of every record. It writes
// through the same BrowserSceneStorage as the page would, so the order of
// writes, the merge with what other pages stored and the refusal of an
// unreadable stored list are the same; it tells the page of records other
// pages stored.
import { BrowserSceneStorage, isSceneRecord, type SceneRecord } from "./scene_storage";
import { orderedRecords, takenOver, type WorkerReply, type WorkerRequest } from "./scene_writer";

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  onmessageerror: ((event: MessageEvent) => void) | null;
  postMessage(message: WorkerReply): void;
}

const scope = self as unknown as WorkerScope;

// No string store in a worker: the page keeps the active scene id and the
// string-store form.
const storage = new BrowserSceneStorage({ strings: null });
// The page's latest copy of each record of its list.
const mine = new Map<string, SceneRecord>();
// The records of other pages already reported, by their `modified` time.
const reported = new Map<string, number>();

let ready: Promise<boolean> | null = null;

function start(): Promise<boolean> {
  ready ??= storage.loadScenes().then(
    (stored) => {
      for (const entry of stored) if (isSceneRecord(entry)) mine.set(entry.id, entry);
      return true;
    },
    () => false,
  );
  return ready;
}

function modifiedOf(record: SceneRecord | undefined): number {
  return typeof record?.modified === "number" ? record.modified : 0;
}

// Records another page stored that this page lacks, or wrote back later
// than this page's copy: each is reported once and becomes the copy the
// worker holds, as the page takes it in.
storage.onStoredList((stored) => {
  const others: SceneRecord[] = [];
  for (const entry of stored) {
    if (!isSceneRecord(entry)) continue;
    const held = mine.get(entry.id);
    if (held === entry || (held && modifiedOf(entry) <= modifiedOf(held))) continue;
    if (reported.get(entry.id) === modifiedOf(entry)) continue;
    reported.set(entry.id, modifiedOf(entry));
    mine.set(entry.id, entry);
    others.push(entry);
  }
  if (others.length > 0) scope.postMessage({ type: "stored", records: others });
});

async function save(request: Extract<WorkerRequest, { type: "save" }>): Promise<void> {
  let ok = false;
  try {
    if (await start()) {
      request.records.forEach((record, i) => mine.set(record.id, takenOver(record, request.scenes?.[i], mine.get(record.id))));
      const list = orderedRecords(mine, request.order);
      storage.setDeletedScenes(request.deleted);
      ok = await storage.saveScenes(list, { shown: request.shown });
    }
  } catch {
    ok = false;
  }
  scope.postMessage({ type: "saved", seq: request.seq, ok });
}

// Held for as long as this worker runs: the page is given it once the
// worker has ended.
function holdLock(name: string): void {
  const locks = (navigator as { locks?: LockManager }).locks;
  if (!locks) return;
  locks
    .request(
      name,
      () =>
        new Promise<void>(() => {
          scope.postMessage({ type: "holding" });
        }),
    )
    .catch(() => {});
}

// A request that could not be read (too large to copy, say) carried writes
// that are not made: the page makes them itself.
scope.onmessageerror = () => scope.postMessage({ type: "lost" });

scope.onmessage = (event) => {
  const request = event.data;
  if (request.type === "start") {
    if (typeof request.lock === "string") holdLock(request.lock);
    void start().then((ok) => scope.postMessage({ type: "started", ok }));
  } else if (request.type === "save") {
    void save(request);
  }
};
