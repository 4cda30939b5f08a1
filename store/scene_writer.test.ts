// The page's side of the scene-list writer: what it hands the worker, and
// how writes go on when the worker fails.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { BrowserSceneStorage, type SceneRecord } from "./scene_storage";
import { WorkerSceneStorage, orderedRecords, takenOver, withSceneText, type WorkerReply, type WorkerRequest, type WriterLocks, type WriterPort } from "./scene_writer";

function record(id: string, modified = 1): SceneRecord {
  return { id, name: id, created: 1, modified, scene: null, gridMode: "dot", gridSize: 20, background: "quilora", scale: null };
}

// A worker that keeps what it is sent and answers when told to.
class FakePort implements WriterPort {
  sent: WorkerRequest[] = [];
  onmessage: ((event: MessageEvent<WorkerReply>) => void) | null = null;
  onmessageerror: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  terminated = false;
  // Makes the next hand-over fail as a record that cannot be copied does.
  refuseCopies = false;
  postMessage(message: WorkerRequest) {
    if (this.refuseCopies && message.type === "save") throw new DOMException("The record could not be cloned.", "DataCloneError");
    this.sent.push(structuredClone(message));
  }
  terminate() {
    this.terminated = true;
  }
  reply(message: WorkerReply) {
    this.onmessage?.({ data: message } as MessageEvent<WorkerReply>);
  }
  saves() {
    return this.sent.filter((m): m is Extract<WorkerRequest, { type: "save" }> => m.type === "save");
  }
}

// Locks as the browser gives them: a request waits while another holds
// the lock; `end` lets go of what a worker held.
class FakeLocks implements WriterLocks {
  held = new Set<string>();
  waiting: { name: string; signal: AbortSignal; granted: () => void; resolve: () => void; reject: (e: Error) => void }[] = [];
  request(name: string, options: { signal: AbortSignal }, granted: () => void): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const wait = { name, signal: options.signal, granted, resolve: () => resolve(undefined), reject };
      options.signal.addEventListener("abort", () => {
        this.waiting = this.waiting.filter((w) => w !== wait);
        reject(new Error("AbortError"));
      });
      if (!this.held.has(name)) {
        granted();
        resolve(undefined);
      } else this.waiting.push(wait);
    });
  }
  end(name: string): void {
    this.held.delete(name);
    for (const w of this.waiting.filter((w) => w.name === name)) {
      this.waiting = this.waiting.filter((x) => x !== w);
      w.granted();
      w.resolve();
    }
  }
}

function rig(stored: SceneRecord[], locks: WriterLocks | null = null) {
  const items = new Map([["quilorasketch:scenes", JSON.stringify(stored)]]);
  const strings = {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  } as unknown as Storage;
  const page = new BrowserSceneStorage({ indexedDB: null, strings, channel: null, log: () => {} });
  const port = new FakePort();
  const storage = new WorkerSceneStorage(page, () => port, locks);
  const storedList = () => JSON.parse(items.get("quilorasketch:scenes")!) as SceneRecord[];
  return { port, storage, storedList };
}

describe("writes through the worker", () => {
  test("the worker is given only the records that changed since the last write", async () => {
    const { port, storage } = rig([record("a"), record("b")]);
    const list = (await storage.loadScenes()) as SceneRecord[];
    assert.deepEqual(port.sent, [{ type: "start" }]);

    const edited = { ...list[0]!, modified: 5 };
    const first = storage.saveScenes([edited, list[1]!]);
    port.reply({ type: "saved", seq: 1, ok: true });
    assert.equal(await first, true);

    const renamed = { ...list[1]!, name: "B" };
    storage.forgetScenes(["gone"]);
    const second = storage.saveScenes([renamed, edited], { shown: "a" });
    port.reply({ type: "saved", seq: 2, ok: false });
    assert.equal(await second, false);

    assert.deepEqual(
      port.saves().map(({ order, records, deleted, shown }) => ({ order, records: records.map((r) => r.name), deleted: deleted.map(([id]) => id), shown })),
      [
        { order: ["a", "b"], records: ["a"], deleted: [], shown: null },
        { order: ["b", "a"], records: ["B"], deleted: ["gone"], shown: "a" },
      ],
    );
  });

  test("records other pages stored reach the page and are not sent back", async () => {
    const { port, storage } = rig([record("a")]);
    const [a] = (await storage.loadScenes()) as SceneRecord[];
    const seen: unknown[][] = [];
    storage.onStoredList((list) => seen.push(list));
    port.onmessage!({ data: { type: "stored", records: [record("x", 9)] } } as MessageEvent<WorkerReply>);
    assert.deepEqual(seen, [[record("x", 9)]]);
    // The page keeps the object it was given.
    const x = seen[0]![0] as SceneRecord;
    void storage.saveScenes([a!, x]);
    assert.deepEqual(port.saves()[0]!.records, []);
  });

  test("writes made while the page is hidden or closed are made by the page itself", async () => {
    const { port, storage, storedList } = rig([record("a")]);
    await storage.loadScenes();
    assert.equal(await storage.saveScenes([record("a", 7)], { unloading: true }), true);
    assert.deepEqual(port.saves(), []);
    assert.equal(storedList()[0]!.modified, 7);
  });

  test("a failing worker is given up; the writes it had not settled are made by the page, in order", async () => {
    const { port, storage, storedList } = rig([record("a")]);
    await storage.loadScenes();
    const writes = [storage.saveScenes([record("a", 2)]), storage.saveScenes([record("b", 3), record("a", 2)])];
    port.reply({ type: "saved", seq: 1, ok: true });
    port.onerror!(new Event("error"));
    assert.deepEqual(await Promise.all(writes), [true, true]);
    assert.equal(port.terminated, true);
    assert.deepEqual(
      storedList().map((r) => r.id),
      ["b", "a"],
    );
    // Later writes go to the page at once.
    assert.equal(await storage.saveScenes([record("a", 4)]), true);
    assert.equal(port.saves().length, 2);
  });
});

describe("a worker that fails", () => {
  // Each way a worker fails: the writes it had not settled are made by the
  // page, in order, and later writes go to the page at once.
  const failures: { what: string; fail: (port: FakePort, locks: FakeLocks, lock: string) => void }[] = [
    { what: "it reports an error", fail: (port) => port.onerror!(new Event("error")) },
    { what: "a reply of it cannot be read", fail: (port) => port.onmessageerror!(new MessageEvent("messageerror")) },
    { what: "it could not read a request", fail: (port) => port.reply({ type: "lost" }) },
    { what: "it is gone (its lock is let go)", fail: (_port, locks, lock) => locks.end(lock) },
  ];
  for (const f of failures) {
    test(`${f.what}: it is given up and the page makes the writes it had not settled`, async () => {
      const locks = new FakeLocks();
      const { port, storage, storedList } = rig([record("a")], locks);
      await storage.loadScenes();
      const start = port.sent[0] as Extract<WorkerRequest, { type: "start" }>;
      assert.match(start.lock ?? "", /^quilora-sketch-writer-[0-9a-f]{18}$/);
      // The worker holds its lock and says so.
      locks.held.add(start.lock!);
      port.reply({ type: "holding" });
      assert.equal(locks.waiting.length, 1, "the page waits for the lock");
      const writes = [storage.saveScenes([record("a", 2)]), storage.saveScenes([record("b", 3), record("a", 2)])];
      port.reply({ type: "saved", seq: 1, ok: true });
      f.fail(port, locks, start.lock!);
      assert.deepEqual(await Promise.all(writes), [true, true]);
      assert.equal(port.terminated, true);
      assert.equal(locks.waiting.length, 0, "the page no longer waits for the lock");
      assert.deepEqual(
        storedList().map((r) => r.id),
        ["b", "a"],
      );
      assert.equal(await storage.saveScenes([record("a", 4)]), true);
      assert.equal(port.saves().length, 2);
      assert.equal(storage.pendingWrites(), 0);
    });
  }

  test("a record that cannot be handed to the worker is written by the page; when the page cannot write it either, the write fails", async () => {
    const { port, storage, storedList } = rig([record("a")]);
    await storage.loadScenes();
    port.refuseCopies = true;
    assert.equal(await storage.saveScenes([record("a", 2)]), true);
    assert.equal(port.terminated, true);
    assert.equal(storedList()[0]!.modified, 2);

    // A page whose own write fails too reports the failure.
    const items = new Map<string, string>();
    const full = {
      getItem: (k: string) => items.get(k) ?? null,
      setItem: () => {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      },
      removeItem: () => {},
    } as unknown as Storage;
    const refusing = new FakePort();
    const failing = new WorkerSceneStorage(new BrowserSceneStorage({ indexedDB: null, strings: full, channel: null, log: () => {} }), () => refusing, null);
    await failing.loadScenes();
    refusing.refuseCopies = true;
    assert.equal(await failing.saveScenes([record("a", 2)]), false);
    assert.equal(failing.pendingWrites(), 0);
  });

  test("without locks, the worker is started without one", async () => {
    const { port, storage } = rig([record("a")], null);
    await storage.loadScenes();
    assert.deepEqual(port.sent, [{ type: "start" }]);
  });
});

test("the writer's list follows the page's order and lets go of records the page no longer lists", () => {
  const held = new Map(["a", "b", "c", "d"].map((id) => [id, record(id)] as const));
  assert.deepEqual(
    orderedRecords(held, ["c", "a", "x"]).map((r) => r.id),
    ["c", "a"],
  );
  assert.deepEqual([...held.keys()], ["a", "c"]);
});

describe("scenes handed to the worker", () => {
  test("a scene read from text goes as that text, a scene the worker holds goes as a mark; the worker makes the same records", async () => {
    const { port, storage } = rig([record("a")]);
    await storage.loadScenes();
    const scene = { version: "7.4.0", objects: [{ type: "Rect", left: 1, qsId: "r1" }], background: "transparent" };
    const text = JSON.stringify(scene);
    const edited = withSceneText({ ...record("a", 5), scene: JSON.parse(text) as SceneRecord["scene"], thumb: "t" }, new TextEncoder().encode(text));
    void storage.saveScenes([edited]);
    const renamed = { ...edited, name: "A" };
    void storage.saveScenes([renamed]);
    const [first, second] = port.saves();
    assert.equal(first!.records[0]!.scene, null);
    assert.ok(first!.scenes![0] instanceof Uint8Array);
    assert.deepEqual(second!.scenes, ["held"]);
    // The worker's side: the records as the page holds them, keys in place.
    const madeFirst = takenOver(first!.records[0]!, first!.scenes![0], undefined);
    assert.deepEqual(madeFirst, edited);
    assert.deepEqual(Object.keys(madeFirst), Object.keys(edited));
    const madeSecond = takenOver(second!.records[0]!, second!.scenes![0], madeFirst);
    assert.deepEqual(madeSecond, renamed);
    assert.deepEqual(Object.keys(madeSecond), Object.keys(renamed));
  });

  test("a record the page read itself, not from the worker, goes whole", async () => {
    const stored = { ...record("a"), scene: { objects: [] } as SceneRecord["scene"] };
    const { port, storage } = rig([stored]);
    const list = (await storage.loadScenes()) as SceneRecord[];
    void storage.saveScenes([{ ...list[0]!, name: "A" }]);
    const [save] = port.saves();
    assert.deepEqual(save!.scenes, [null]);
    assert.deepEqual(save!.records[0]!.scene, { objects: [] });
  });
});
