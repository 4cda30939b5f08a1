// The session's scene commands over a scene list held in memory and an
// engine that only remembers what it was given.
import assert from "node:assert/strict";
import { afterEach, beforeEach, describe, mock, test } from "node:test";

import { endRigs, FakeEngine, sessionRig, TEST_THUMB, type SessionRig as Rig } from "./test_session";
import { copyDefaultPreferences } from "./preferences";
import { LIST_FULL_FOR_PICTURES, LIST_TOO_LARGE_TO_STORE, MAX_SCENE_BYTES, MAX_STORED_LIST_BYTES, SCENE_FULL_FOR_PICTURES, noteStoredSize, sceneSize } from "./limits";
import { MemorySceneStorage, type SceneRecord } from "./scene_storage";
import {
  autosave,
  cancelAutosave,
  commitSceneList,
  currentSceneRecord,
  deleteScene,
  duplicateAndOpenScene,
  duplicateScene,
  flushActiveScene,
  flushOnInterval,
  flushBeforeHiding,
  followEngineChanges,
  newScene,
  openSceneFromHome,
  pictureRoom,
  renameScene,
  saveStatusText,
  scheduleAutosave,
  startSession,
  switchScene,
  takeStoredScenes,
  type SaveState,
  type SceneEngine,
} from "./session";

const PNG = TEST_THUMB;

class RefusingStorage extends MemorySceneStorage {
  override loadScenes(): Promise<unknown[]> {
    return Promise.reject(new Error("Stored scenes could not be read."));
  }
}

// The session over a fake engine and a scene list in memory; the rig's
// store records every save state, home-screen flag and toast.
afterEach(endRigs);
const rig = sessionRig;

function scene(id: string, name: string, modified: number, extra: Record<string, unknown> = {}): SceneRecord {
  return { id, name, created: 1, modified, scene: { objects: [{ label: id }] }, gridMode: "line", gridSize: 10, background: "white", scale: null, ...extra };
}

async function started(r: Rig): Promise<void> {
  await startSession(r.host, copyDefaultPreferences(), () => false);
}

// Lets the queued writes of the in-memory store settle.
const settle = () => new Promise<void>((resolve) => setImmediate(resolve));

function storedIds(r: Rig): string[] {
  return (r.storage.list as SceneRecord[]).map((s) => s.id);
}

describe("the session start", () => {
  test("nothing stored, web: one blank scene named Untitled scene is stored and shown", async () => {
    const r = rig();
    await started(r);
    await settle();
    const list = r.storage.list as SceneRecord[];
    assert.equal(list.length, 1);
    assert.equal(list[0]!.name, "Untitled scene");
    assert.equal(list[0]!.scene, null);
    assert.equal(r.host.refs.activeSceneId, list[0]!.id);
    assert.equal(r.storage.activeId, list[0]!.id);
    assert.deepEqual(r.states.at(-1), "saved");
  });

  test("nothing stored, desktop: the home screen opens and nothing is written", async () => {
    const r = rig([], { desktop: true });
    await started(r);
    await settle();
    assert.deepEqual(r.home, [true]);
    assert.equal(r.storage.writes, 0);
  });

  test("the stored active scene is shown with its grid and paper", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    r.storage.activeId = "b";
    await started(r);
    assert.deepEqual(r.engine.drawing, { objects: [{ label: "b" }] });
    assert.deepEqual([r.engine.gridMode, r.engine.gridSize, r.engine.background], ["line", 10, "white"]);
    assert.equal(r.host.refs.activeSceneName, "B");
    assert.deepEqual(r.summaries(), ["A", "B"]);
  });

  test("an active id that no longer exists: the first scene, whose id is stored", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    r.storage.activeId = "deleted";
    await started(r);
    assert.deepEqual(r.engine.drawing, { objects: [{ label: "a" }] });
    assert.equal(r.storage.activeId, "a");
  });

  test("an unreadable list: the start fails and nothing is ever written", async () => {
    const r = rig([], { storage: new RefusingStorage([scene("a", "A", 5)]) });
    await assert.rejects(started(r), /Stored scenes could not be read/);
    r.engine.draw("new work");
    scheduleAutosave(r.host);
    assert.equal(flushActiveScene(r.host), undefined);
    await newScene(r.host);
    await settle();
    assert.deepEqual(r.storage.list, [scene("a", "A", 5)]);
    clearTimeout(r.host.refs.autosaveTimer!);
  });

  test("a stored scene that cannot be loaded is never written over", async () => {
    const broken = scene("a", "A", 5, { scene: { broken: true } });
    const r = rig([broken, scene("b", "B", 4)]);
    await assert.rejects(started(r), /could not be read/);
    await settle();
    // Work goes on in a new scene in front; the stored ones stay as they were.
    const list = r.storage.list as SceneRecord[];
    assert.equal(list.length, 3);
    assert.notEqual(r.host.refs.activeSceneId, "a");
    assert.deepEqual(list.slice(1), [broken, scene("b", "B", 4)]);
    r.engine.draw("new work");
    await flushActiveScene(r.host);
    await settle();
    assert.deepEqual(
      (r.storage.list as SceneRecord[]).find((s) => s.id === "a"),
      broken,
    );
  });

  // What a stored record's `scene` may hold: no drawing (null, or no key)
  // opens blank and takes the edits; anything else that is no drawing the
  // engine can load fails the start, and the record stays as it is stored.
  const shapes: { what: string; scene?: unknown; opens: boolean }[] = [
    { what: "null", scene: null, opens: true },
    { what: "no key", opens: true },
    { what: "a text", scene: "garbage", opens: false },
    { what: "a number", scene: 5, opens: false },
    { what: "a list", scene: [{ type: "Rect" }], opens: false },
    { what: "an empty list", scene: [], opens: false },
    { what: "true", scene: true, opens: false },
    { what: "an object with bad contents", scene: { broken: 5 }, opens: false },
  ];
  for (const c of shapes) {
    test(`a stored scene that is ${c.what}: ${c.opens ? "a blank canvas that takes the edits" : "the start fails and the record is never written over"}`, async () => {
      const odd = scene("a", "A", 5);
      if ("scene" in c) odd.scene = c.scene as SceneRecord["scene"];
      else delete (odd as Partial<SceneRecord>).scene;
      const r = rig([odd, scene("b", "B", 4)]);
      r.storage.activeId = "a";
      if (c.opens) await started(r);
      else await assert.rejects(started(r));
      await settle();
      assert.equal(r.host.refs.activeSceneId === "a", c.opens);
      r.engine.draw("new work");
      await flushActiveScene(r.host);
      await settle();
      const kept = (r.storage.list as SceneRecord[]).find((s) => s.id === "a");
      if (c.opens) assert.deepEqual(kept?.scene, { objects: [{ label: "new work" }] });
      else assert.deepEqual(kept, odd);
      // Opening it from the list fails the same way and keeps the scene shown.
      if (!c.opens) {
        const shown = r.host.refs.activeSceneId;
        await assert.rejects(switchScene(r.host, "a"));
        assert.equal(r.host.refs.activeSceneId, shown);
        await settle();
        assert.deepEqual((r.storage.list as SceneRecord[]).find((s) => s.id === "a"), odd);
      }
    });
  }
});

describe("flushing the active scene", () => {
  test("the written-back record comes first, keeps the keys of its file and carries a thumbnail", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4, { source: "file", version: 3 })]);
    r.storage.activeId = "b";
    await started(r);
    r.engine.draw("edited");
    await flushActiveScene(r.host);
    const [first, second] = r.storage.list as SceneRecord[];
    assert.equal(first!.id, "b");
    assert.equal(second!.id, "a");
    assert.deepEqual(first!.scene, { objects: [{ label: "edited" }] });
    assert.equal(first!.source, "file");
    assert.equal(first!.version, 3);
    assert.equal(first!.thumb, PNG);
    assert.ok(first!.modified > 5);
  });

  test("nothing is written while a scene is loading or in the read-only view", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    const writes = r.storage.writes;
    r.host.refs.loadingScene = true;
    assert.equal(flushActiveScene(r.host), undefined);
    r.host.refs.loadingScene = false;
    r.engine.viewOnly = true;
    assert.equal(flushActiveScene(r.host), undefined);
    await settle();
    assert.equal(r.storage.writes, writes);
  });

  test("a failed write shows the toast and the error; the next good write clears it", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    r.storage.refuse = true;
    assert.equal(await flushActiveScene(r.host), false);
    assert.equal(r.states.at(-1), "error");
    assert.deepEqual(r.toasts, ["Changes could not be saved locally. Save a sketch file to keep your work."]);
    assert.deepEqual(r.storage.list, [scene("a", "A", 5)]);
    r.storage.refuse = false;
    assert.equal(await flushActiveScene(r.host), true);
    assert.equal(r.states.at(-1), "saved");
    assert.equal(r.toasts.length, 1);
  });

  test("a list that would grow past the size the workspace stores is not handed to storage; it stays in the page and a smaller one is stored", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    await settle();
    const writes = r.storage.writes;
    const stored = structuredClone(r.storage.list);
    // Three scenes whose drawings count as 200, 200 and 120 MB.
    const big = (id: string, mb: number) => {
      const drawing = { objects: [{ label: id }] };
      noteStoredSize(drawing, mb * 1024 * 1024);
      return { ...scene(id, id.toUpperCase(), 6), scene: drawing };
    };
    const list = [big("c", 200), big("d", 200), big("e", 120), ...r.host.refs.sceneRecords];
    assert.equal(await commitSceneList(r.host, list), false);
    assert.equal(r.states.at(-1), "error");
    assert.deepEqual(r.toasts, [LIST_TOO_LARGE_TO_STORE]);
    assert.equal(r.storage.writes, writes, "nothing was handed to storage");
    assert.deepEqual(r.storage.list, stored);
    assert.equal(r.host.refs.sceneRecords, list, "the list stays in the page");
    // Without one of them it fits, and is stored.
    assert.equal(await commitSceneList(r.host, list.slice(1)), true);
    assert.equal(r.states.at(-1), "saved");
    assert.deepEqual(storedIds(r), ["d", "e", "a", "b"]);
  });

  test("room for pictures: the scene as the engine holds it, within its size and the list's", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    const engine = r.engine as unknown as { storedSceneSize: () => number };
    const active = r.host.refs.sceneRecords.find((s) => s.id === r.host.refs.activeSceneId)!;
    const others = sceneSize(active) - JSON.stringify(active.scene).length;
    engine.storedSceneSize = () => MAX_SCENE_BYTES - others - 100;
    assert.equal(pictureRoom(r.host, 100), null);
    assert.equal(pictureRoom(r.host, 101), SCENE_FULL_FOR_PICTURES);
    // Another scene takes most of the list.
    const drawing = { objects: [] };
    noteStoredSize(drawing, MAX_STORED_LIST_BYTES - 5000);
    r.host.refs.sceneRecords = r.host.refs.sceneRecords.map((s) => (s.id === "b" ? { ...s, scene: drawing } : s));
    engine.storedSceneSize = () => 1000;
    assert.equal(pictureRoom(r.host, 10_000), LIST_FULL_FOR_PICTURES);
    assert.equal(pictureRoom(r.host, 10), null);
  });

  test("only the newest write decides the save state", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    r.storage.refuse = true;
    const older = commitSceneList(r.host, r.host.refs.sceneRecords);
    r.storage.refuse = false;
    // The in-memory store decides when the write runs, so the newer write
    // is queued while the older one still waits.
    const newer = commitSceneList(r.host, r.host.refs.sceneRecords);
    assert.deepEqual(await Promise.all([older, newer]), [true, true]);
    assert.equal(r.states.at(-1), "saved");
  });

  test("the page being hidden writes a pending autosave at once", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    let unloading: unknown = null;
    const save = r.storage.saveScenes.bind(r.storage);
    r.storage.saveScenes = (list, options) => ((unloading = options?.unloading), save(list));
    flushBeforeHiding(r.host);
    assert.equal(unloading, null, "nothing pending, nothing written");
    r.engine.draw("late edit");
    scheduleAutosave(r.host);
    flushBeforeHiding(r.host);
    assert.equal(r.host.refs.autosaveTimer, null);
    assert.equal(unloading, true);
    await settle();
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "late edit" }] });
  });
});

describe("autosave", () => {
  beforeEach(() => mock.timers.enable({ apis: ["setTimeout"] }));
  afterEach(() => mock.timers.reset());

  test("a burst of changes writes once, 800 ms after the last of them", async () => {
    const r = rig([scene("a", "A", 5)]);
    // The start-up runs on real promises; only the timers are mocked.
    await started(r);
    const writes = r.storage.writes;
    for (let i = 0; i < 10; i++) {
      r.engine.draw(`change ${i}`);
      scheduleAutosave(r.host);
      mock.timers.tick(50);
    }
    assert.equal(r.states.at(-1), "saving");
    mock.timers.tick(749);
    await settle();
    assert.equal(r.storage.writes, writes);
    mock.timers.tick(1);
    await settle();
    assert.equal(r.storage.writes, writes + 1);
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "change 9" }] });
    assert.equal(r.states.at(-1), "saved");
  });

  test("the session follows the engine: every change notification restarts the autosave, none during a load or in the read-only view", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    const stop = followEngineChanges(r.host);
    const writes = r.storage.writes;
    r.host.refs.loadingScene = true;
    r.engine.notify();
    r.host.refs.loadingScene = false;
    r.engine.viewOnly = true;
    r.engine.notify();
    r.engine.viewOnly = false;
    mock.timers.tick(800);
    await settle();
    assert.equal(r.storage.writes, writes, "nothing scheduled");
    r.engine.draw("edit");
    r.engine.notify();
    assert.equal(r.states.at(-1), "saving");
    mock.timers.tick(800);
    await settle();
    assert.equal(r.storage.writes, writes + 1);
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "edit" }] });
    stop();
    r.engine.draw("after");
    r.engine.notify();
    mock.timers.tick(800);
    await settle();
    assert.equal(r.storage.writes, writes + 1, "stopped");
  });
});

describe("the scene commands", () => {
  test("new scenes are named by the number of records and go in front", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    for (let i = 0; i < 3; i++) await newScene(r.host);
    await settle();
    const names = (r.storage.list as SceneRecord[]).map((s) => s.name);
    assert.deepEqual(names, ["Untitled scene 4", "Untitled scene 3", "Untitled scene 2", "A"]);
    assert.deepEqual(r.toasts, ["New scene", "New scene", "New scene"]);
    // A new scene keeps the grid and paper of the scene it replaces.
    const first = (r.storage.list as SceneRecord[])[0]!;
    assert.deepEqual([first.gridMode, first.gridSize, first.background, first.scene], ["line", 10, "white", null]);
  });

  test("switching writes the scene back first and loads the other", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    r.engine.draw("a edited");
    await switchScene(r.host, "b");
    await settle();
    assert.deepEqual(r.engine.drawing, { objects: [{ label: "b" }] });
    assert.deepEqual((r.storage.list as SceneRecord[]).find((s) => s.id === "a")!.scene, { objects: [{ label: "a edited" }] });
    const loads = r.engine.loads;
    await switchScene(r.host, "b");
    assert.equal(r.engine.loads, loads, "switching to the active scene does nothing");
  });

  test("a rename trims the name, blanks give Untitled scene, and the time stays", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    const cases: [string, string][] = [
      ["  Floor plan  ", "Floor plan"],
      ["   ", "Untitled scene"],
      ["B", "B"],
    ];
    for (const [text, want] of cases) {
      await renameScene(r.host, "b", text);
      await settle();
      const b = (r.storage.list as SceneRecord[]).find((s) => s.id === "b")!;
      assert.deepEqual([b.name, b.modified], [want, 4]);
    }
    await renameScene(r.host, "a", " Active ");
    assert.equal(r.host.refs.activeSceneName, "Active");
  });

  test("the panel's duplicate opens the copy right after the original", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4), scene("c", "C", 3)]);
    r.storage.activeId = "b";
    await started(r);
    r.engine.draw("b edited");
    await duplicateAndOpenScene(r.host, "b");
    await settle();
    const list = r.storage.list as SceneRecord[];
    assert.deepEqual(
      list.map((s) => s.name),
      ["B", "Copy of B", "A", "C"],
    );
    assert.equal(r.host.refs.activeSceneId, list[1]!.id);
    assert.deepEqual(list[1]!.scene, { objects: [{ label: "b edited" }] });
    assert.deepEqual(r.toasts, ["Scene duplicated"]);
  });

  test("the home screen's duplicate leaves the engine on its scene", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    await duplicateScene(r.host, "b");
    await settle();
    assert.deepEqual(
      (r.storage.list as SceneRecord[]).map((s) => s.name),
      ["A", "B", "Copy of B"],
    );
    assert.equal(r.host.refs.activeSceneId, "a");
  });

  test("deleting the active scene loads the one above it, or the new first one", async () => {
    const cases: { active: string; loads: string }[] = [
      { active: "a", loads: "b" },
      { active: "c", loads: "b" },
    ];
    for (const c of cases) {
      const r = rig([scene("a", "A", 5), scene("b", "B", 4), scene("c", "C", 3)]);
      r.storage.activeId = c.active;
      await started(r);
      await deleteScene(r.host, c.active);
      await settle();
      assert.equal(r.host.refs.activeSceneId, c.loads);
      assert.equal(storedIds(r).includes(c.active), false);
      assert.deepEqual(r.toasts, ["Scene deleted"]);
    }
  });

  test("the last scene is never deleted", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    await deleteScene(r.host, "a");
    await settle();
    assert.deepEqual(storedIds(r), ["a"]);
    assert.deepEqual(r.toasts, []);
  });

  test("opening from the home screen: an unknown id keeps the home screen; the active scene loads afresh", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    await openSceneFromHome(r.host, "gone");
    assert.deepEqual(r.toasts, ["Scene not found"]);
    assert.deepEqual(r.home, []);
    const loads = r.engine.loads;
    await openSceneFromHome(r.host, "a");
    assert.equal(r.engine.loads, loads + 1);
    assert.deepEqual(r.home, [false]);
  });

  test("scenes deleted in another page leave the list unless changed since; never the active one", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4), scene("c", "C", 30)]);
    await started(r);
    r.storage.deletedScenes = () =>
      new Map([
        ["a", 10],
        ["b", 10],
        ["c", 10],
      ]);
    takeStoredScenes(r.host, []);
    assert.deepEqual(r.summaries(), ["A", "C"]);
  });

  test("a deletion timed after now (a clock gone back) drops neither the scene shown nor its edits once left", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    const now = Date.now;
    Date.now = () => now() + 3_600_000;
    try {
      r.storage.forgetScenes(["a"]);
    } finally {
      Date.now = now;
    }
    await started(r);
    r.engine.draw("a edited");
    assert.equal(await flushActiveScene(r.host), true);
    assert.deepEqual(storedIds(r), ["a", "b"]);
    await switchScene(r.host, "b");
    await renameScene(r.host, "b", "B renamed");
    await settle();
    assert.deepEqual(storedIds(r), ["a", "b"]);
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "a edited" }] });
    assert.equal((r.storage.list as SceneRecord[])[1]!.name, "B renamed");
  });

  test("a write that ends while a change waits for its autosave leaves the state at saving", async () => {
    const r = rig([scene("a", "A", 5)]);
    await started(r);
    const write = flushActiveScene(r.host)!;
    r.engine.draw("meanwhile");
    scheduleAutosave(r.host);
    await write;
    assert.equal(r.states.at(-1), "saving");
    clearTimeout(r.host.refs.autosaveTimer!);
  });

  test("scenes another page stored join the list; the active scene stays this page's", async () => {
    const r = rig([scene("a", "A", 5), scene("b", "B", 4)]);
    await started(r);
    takeStoredScenes(r.host, [scene("a", "A elsewhere", 99), scene("b", "B elsewhere", 99), scene("x", "X", 7), "junk"]);
    assert.deepEqual(
      r.host.refs.sceneRecords.map((s) => s.name),
      ["A", "B elsewhere", "X"],
    );
    assert.equal(currentSceneRecord(r.host)!.name, "A");
  });
});

test("the save state's line: the read-only view first, then the state", () => {
  const cases: [SaveState, boolean, string][] = [
    ["saved", false, "All changes saved locally"],
    ["saving", false, "Saving changes…"],
    ["error", false, "Not saved — save a sketch file"],
    ["error", true, "Read-only sketch"],
  ];
  for (const [state, viewOnly, text] of cases) assert.equal(saveStatusText(state, viewOnly), text);
});

// An engine that tells when its content changed and gives its scene as
// text and its thumbnail as a display list, as the drawing area does.
class SlicedEngine extends FakeEngine {
  version = 1;
  sceneRevision = 1;
  textReads = 0;
  jsonReads = 0;
  override draw(label: string) {
    super.draw(label);
    this.version++;
  }
  sceneVersion() {
    return this.version;
  }
  sceneBytes() {
    this.textReads++;
    return new TextEncoder().encode(JSON.stringify(this.drawing));
  }
  override toSceneJSON() {
    this.jsonReads++;
    return super.toSceneJSON();
  }
  captureRegion() {
    return { ops: new Float64Array(), strings: [], width: 10, height: 10, pictures: () => undefined };
  }
}

// Lets an autosave made in tasks run to its end.
async function tasks(count = 30): Promise<void> {
  for (let i = 0; i < count; i++) await new Promise<void>((resolve) => setImmediate(resolve));
}

describe("autosave of a changed scene, made in steps", () => {
  async function slicedRig() {
    const r = rig([scene("a", "A", 5)]);
    const engine = new SlicedEngine();
    r.host.engine = () => engine as unknown as SceneEngine;
    await started(r);
    await settle();
    return { r, engine };
  }

  test("an edit is written once with the engine's text; a zoom or pan after it writes nothing", async () => {
    const { r, engine } = await slicedRig();
    const writes = r.storage.writes;
    engine.draw("edit");
    await autosave(r.host);
    await tasks();
    assert.equal(r.storage.writes, writes + 1);
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "edit" }] });
    assert.equal(engine.textReads, 1);
    assert.equal(engine.jsonReads, 0, "the text is read once");
    // A zoom: a change notification, the content as it was.
    scheduleAutosave(r.host);
    cancelAutosave(r.host);
    await autosave(r.host);
    await tasks();
    assert.equal(r.storage.writes, writes + 1, "nothing written");
    assert.equal(engine.textReads, 1);
    assert.equal(r.states.at(-1), "saved");
    // A flush of the same content (a switch, the interval) reuses the
    // written scene and thumbnail.
    void flushActiveScene(r.host);
    await settle();
    assert.equal(r.storage.writes, writes + 2);
    assert.equal(engine.textReads + engine.jsonReads, 1);
  });

  // The interval writes the whole list every time, the active scene with a
  // new modified time; what it must read of the engine for that is read in
  // steps, as the autosave reads it.
  const ticks: { name: string; before: (engine: SlicedEngine, r: Rig) => Promise<void>; reads: number }[] = [
    { name: "a scene just opened", before: async () => {}, reads: 1 },
    { name: "a change whose autosave is still to come", before: async (engine) => engine.draw("edit"), reads: 1 },
    {
      name: "content written back before",
      before: async (engine, r) => {
        engine.draw("edit");
        await autosave(r.host);
        await tasks();
      },
      reads: 0,
    },
  ];
  for (const t of ticks) {
    test(`the interval's flush, ${t.name}: the list written with a new modified time, the scene read in steps`, async () => {
      const { r, engine } = await slicedRig();
      await t.before(engine, r);
      const writes = r.storage.writes;
      const reads = engine.textReads;
      const before = (r.storage.list as SceneRecord[])[0]!;
      // The tick comes later than anything before it; the clock goes on
      // while the steps run, and the record keeps the tick's time.
      const now = Date.now;
      const tick = now() + 60_000;
      try {
        Date.now = () => tick;
        flushOnInterval(r.host);
        Date.now = () => tick + 5_000;
        await tasks();
        await settle();
      } finally {
        Date.now = now;
      }
      assert.equal(engine.jsonReads, 0, "the scene never read out at once");
      assert.equal(engine.textReads - reads, t.reads, "the scene's text read");
      assert.equal(r.storage.writes, writes + 1, "the list written");
      const stored = (r.storage.list as SceneRecord[])[0]!;
      assert.ok(Number(stored.modified) > Number(before.modified), "a new modified time");
      assert.equal(stored.modified, tick, "modified at the tick");
      assert.deepEqual(stored.scene, engine.toSceneJSON());
    });
  }

  test("a grid or paper change alone writes the record again without reading the scene", async () => {
    const { r, engine } = await slicedRig();
    engine.draw("edit");
    await autosave(r.host);
    await tasks();
    const writes = r.storage.writes;
    assert.equal(engine.background, "white", "the scene's paper");
    engine.background = "quilora";
    await autosave(r.host);
    await tasks();
    assert.equal(r.storage.writes, writes + 1);
    const stored = (r.storage.list as SceneRecord[])[0]!;
    assert.equal(stored.background, "quilora");
    assert.deepEqual(stored.scene, { objects: [{ label: "edit" }] });
    assert.equal(engine.textReads + engine.jsonReads, 1);
  });

  test("a change while the autosave is made: the newer content is what gets stored", async () => {
    mock.timers.enable({ apis: ["setTimeout"] });
    try {
      const { r, engine } = await slicedRig();
      const writes = r.storage.writes;
      engine.draw("first");
      const running = autosave(r.host);
      // The scene text was read; the next step finds the content changed.
      engine.draw("second");
      await running;
      await tasks();
      assert.equal(r.storage.writes, writes, "the older content is not written");
      assert.notEqual(r.host.refs.autosaveTimer, null, "the autosave starts again");
      assert.equal(r.states.at(-1), "saving");
      mock.timers.tick(800);
      await tasks();
      assert.equal(r.storage.writes, writes + 1);
      assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "second" }] });
      assert.equal(r.states.at(-1), "saved");
    } finally {
      mock.timers.reset();
    }
  });

  test("the page hidden while an autosave is made writes the scene at once", async () => {
    const { r, engine } = await slicedRig();
    let unloading: unknown = null;
    const save = r.storage.saveScenes.bind(r.storage);
    r.storage.saveScenes = (list, options) => ((unloading = options?.unloading), save(list));
    engine.draw("late edit");
    const running = autosave(r.host);
    flushBeforeHiding(r.host);
    assert.equal(unloading, true);
    await running;
    await tasks();
    assert.equal(r.host.refs.autosaveRun, null);
    assert.deepEqual((r.storage.list as SceneRecord[])[0]!.scene, { objects: [{ label: "late edit" }] });
  });
});
