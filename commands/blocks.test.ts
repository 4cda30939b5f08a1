// The saved-block list in the string store and the operations on it: what
// is read from stored text, what each change writes, refused writes, and
// two windows changing the one stored list.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { OWN_CHANGES_KEPT_MS, blockActions, blockTexts, loadBlocks, saveBlocks, type BlockEngine, type BlockSlots, type SavedBlock } from "./blocks";

const KEY = "quilorasketch:blocks";

// A string store shared by the windows of a test; `refuse` makes every
// write throw as a full store does.
function sharedStore(text?: string) {
  const items = new Map<string, string>();
  if (text !== undefined) items.set(KEY, text);
  const s = { items, refuse: false, writes: 0, strings: null as unknown as Storage };
  s.strings = {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (s.refuse) throw new DOMException("full", "QuotaExceededError");
      s.writes++;
      items.set(k, v);
    },
  } as unknown as Storage;
  return s;
}

const stored = (s: ReturnType<typeof sharedStore>) => JSON.parse(s.items.get(KEY)!) as SavedBlock[];
const names = (list: readonly SavedBlock[]) => list.map((b) => b.name);

const rect = { type: "Rect", left: 0, top: 0, width: 10, height: 10, qsKind: "rect" };

// One window of the workspace: its own slots, read from the store when it
// opens, and a fake engine whose selection and insertion the test sets.
function openWindow(store: ReturnType<typeof sharedStore>, name = "w", clock = { now: 1_700_000_000_000 }) {
  const slots: BlockSlots = { blocks: loadBlocks(store.strings), blockCapture: null, removedBlock: null, libraryOpen: false };
  const toasts: string[] = [];
  let ids = 0;
  const engine = {
    selection: [rect] as Record<string, unknown>[],
    inserted: [] as unknown[],
    insertResult: (): Promise<number> => Promise.resolve(1),
    captureSelection() {
      return this.selection.map((r) => ({ ...r }));
    },
    selectionPreview: () => "data:image/png;base64,AAAA",
    insertObjects(records: readonly Record<string, unknown>[]) {
      this.inserted.push(records);
      return this.insertResult();
    },
  };
  const actions = blockActions({
    strings: store.strings,
    slots: () => slots,
    update: (change) => Object.assign(slots, change),
    engine: () => engine as BlockEngine,
    showToast: (t) => toasts.push(t),
    newId: () => `${name}-id-${++ids}`.padEnd(10, "x").slice(0, 10),
    now: () => clock.now + ids,
  });
  const saveAs = (blockName: string) => {
    actions.startSave();
    actions.save(blockName);
  };
  return { slots, toasts, engine, actions, saveAs };
}

describe("loadBlocks", () => {
  const valid = { id: "abcdefghij", name: "Flow", created: 1, objects: [rect], preview: "data:image/png;base64,AA" };
  const cases: [string, string | undefined, SavedBlock[]][] = [
    ["nothing stored", undefined, []],
    ["not JSON", "[{", []],
    ["a JSON object", '{"id":"a","name":"b","objects":[]}', []],
    ["JSON null", "null", []],
    ["a null entry and a valid block", JSON.stringify([null, valid]), [valid]],
    [
      "entries without a text id, a text name or a list of objects",
      JSON.stringify([{ name: "n", objects: [] }, { id: 3, name: "n", objects: [] }, { id: "a", objects: [] }, { id: "a", name: "n", objects: {} }, 7, "x", [], valid]),
      [valid],
    ],
    // Only the three keys are looked at: a block without a preview or a
    // time, or with keys of its own, is kept as stored.
    ["a block with only the three keys", '[{"id":"a","name":"","objects":[],"more":1}]', [{ id: "a", name: "", objects: [], more: 1 } as unknown as SavedBlock]],
  ];
  for (const [what, text, want] of cases) {
    test(what, () => assert.deepEqual(loadBlocks(sharedStore(text).strings), want));
  }

  test("a store that cannot be read, or none, gives an empty list", () => {
    const throwing = { getItem: () => { throw new Error("SecurityError"); } } as unknown as Storage;
    assert.deepEqual(loadBlocks(throwing), []);
    assert.deepEqual(loadBlocks(null), []);
  });
});

describe("saveBlocks", () => {
  test("writes the whole list and tells whether the store took it", () => {
    const s = sharedStore();
    const list = [{ id: "a", name: "A", created: 1, objects: [] }];
    assert.equal(saveBlocks(list, s.strings), true);
    assert.equal(s.items.get(KEY), JSON.stringify(list));
    s.refuse = true;
    assert.equal(saveBlocks([], s.strings), false);
    assert.equal(s.items.get(KEY), JSON.stringify(list));
    assert.equal(saveBlocks([], null), false);
  });
});

describe("saving a block", () => {
  test("an empty selection holds nothing; a selection is held as a copy with its preview until saved", () => {
    const s = sharedStore();
    const w = openWindow(s);
    w.engine.selection = [];
    w.actions.startSave();
    assert.equal(w.slots.blockCapture, null);

    w.engine.selection = [{ ...rect }];
    w.actions.startSave();
    const held = () => w.slots.blockCapture;
    assert.deepEqual(held(), { objects: [rect], preview: "data:image/png;base64,AAAA" });
    w.engine.selection[0]!.left = 99;
    assert.equal(held()!.objects[0]!.left, 0);

    w.actions.save("  Login form  ");
    const [block] = stored(s);
    assert.deepEqual(Object.keys(block!), ["id", "name", "created", "objects", "preview"]);
    assert.equal(block!.name, "Login form");
    assert.deepEqual(w.slots.blocks, stored(s));
    assert.equal(w.slots.blockCapture, null);
    assert.equal(w.slots.libraryOpen, true);
    assert.deepEqual(w.toasts, ["Saved Login form"]);
  });

  test("a new block goes first; the same selection saved twice gives two ids", () => {
    const s = sharedStore();
    const w = openWindow(s);
    w.saveAs("One");
    w.saveAs("Two");
    w.saveAs("Two");
    assert.deepEqual(names(stored(s)), ["Two", "Two", "One"]);
    assert.equal(new Set(stored(s).map((b) => b.id)).size, 3);
  });

  test("a refused write keeps the dialog's selection, the list and the stored text, and says storage is full", () => {
    const s = sharedStore();
    const w = openWindow(s);
    w.saveAs("Kept");
    const before = s.items.get(KEY);
    s.refuse = true;
    w.saveAs("Lost");
    assert.equal(s.items.get(KEY), before);
    assert.deepEqual(names(w.slots.blocks), ["Kept"]);
    assert.notEqual(w.slots.blockCapture, null);
    assert.equal(w.toasts.at(-1), blockTexts.saveRefused);
  });

  test("without a held selection, or with a blank name, nothing is written", () => {
    const s = sharedStore();
    const w = openWindow(s);
    w.actions.save("Nothing held");
    w.actions.startSave();
    w.actions.save("   ");
    w.actions.cancelSave();
    assert.equal(w.slots.blockCapture, null);
    assert.equal(s.writes, 0);
  });
});

describe("a stored list that cannot be read", () => {
  for (const text of ["not json", '{"blocks":[]}', "null"]) {
    test(`${text}: shows no blocks, stays as stored until a block is saved`, async () => {
      const s = sharedStore(text);
      const w = openWindow(s);
      assert.deepEqual(w.slots.blocks, []);
      w.actions.startSave();
      w.actions.cancelSave();
      w.actions.takeStoredBlocks();
      w.actions.dismissRemoval();
      w.actions.undoRemove();
      await w.actions.insert({ id: "x", name: "x", created: 0, objects: [rect] });
      assert.equal(s.items.get(KEY), text);
      assert.equal(s.writes, 0);
      w.saveAs("First");
      assert.deepEqual(names(stored(s)), ["First"]);
    });
  }
});

describe("renaming and removing", () => {
  function withThree() {
    const s = sharedStore();
    const w = openWindow(s);
    for (const n of ["C", "B", "A"]) w.saveAs(n);
    w.toasts.length = 0;
    return { s, w, ids: w.slots.blocks.map((b) => b.id) };
  }

  test("a rename keeps the place, the id and the creation time", () => {
    const { s, w, ids } = withThree();
    const before = w.slots.blocks[1]!;
    w.actions.rename(ids[1]!, "Bee");
    assert.deepEqual(names(stored(s)), ["A", "Bee", "C"]);
    assert.deepEqual(w.slots.blocks[1], { ...before, name: "Bee" });
  });

  test("a removal offers the block back; Undo puts it first with its old record; only the last removal can be undone", () => {
    const { s, w, ids } = withThree();
    const b = w.slots.blocks[1]!;
    w.actions.remove(ids[1]!);
    assert.deepEqual(names(stored(s)), ["A", "C"]);
    assert.deepEqual(w.slots.removedBlock, b);
    w.actions.remove(ids[0]!);
    assert.equal(w.slots.removedBlock?.name, "A");
    w.actions.undoRemove();
    assert.deepEqual(names(stored(s)), ["A", "C"]);
    assert.deepEqual(stored(s)[0], w.slots.blocks[0]);
    assert.equal(w.slots.blocks[0]!.id, ids[0]);
    assert.equal(w.slots.removedBlock, null);
    assert.deepEqual(w.toasts, []);

    w.actions.remove(ids[2]!);
    w.actions.dismissRemoval();
    assert.equal(w.slots.removedBlock, null);
    assert.deepEqual(names(stored(s)), ["A"]);
  });

  test("refused writes leave what the library shows and say so, except for Undo", () => {
    const { s, w, ids } = withThree();
    w.actions.remove(ids[2]!);
    const removed = w.slots.removedBlock;
    const before = s.items.get(KEY);
    s.refuse = true;
    const cases: [string, () => void, string | undefined][] = [
      ["rename", () => w.actions.rename(ids[0]!, "Other"), blockTexts.renameRefused],
      ["remove", () => w.actions.remove(ids[1]!), blockTexts.removeRefused],
      ["undo", () => w.actions.undoRemove(), undefined],
    ];
    for (const [what, run, toast] of cases) {
      w.toasts.length = 0;
      run();
      assert.deepEqual(names(w.slots.blocks), ["A", "B"], what);
      assert.deepEqual(w.slots.removedBlock, removed, what);
      assert.deepEqual(w.toasts, toast ? [toast] : [], what);
    }
    assert.equal(s.items.get(KEY), before);
  });
});

describe("two windows on the one stored list", () => {
  test("changes made in either window, each unaware of the other's, all reach storage", () => {
    const s = sharedStore();
    const a = openWindow(s, "a");
    const b = openWindow(s, "b");
    a.saveAs("From A");
    // b has not heard of a's block: its own save keeps it.
    b.saveAs("From B");
    assert.deepEqual(names(stored(s)), ["From B", "From A"]);
    assert.deepEqual(names(b.slots.blocks), ["From B", "From A"]);
    const fromA = stored(s)[1]!.id;
    const fromB = stored(s)[0]!.id;

    // Still unaware: a renames its block and removes b's, which it shows
    // only after the storage event.
    a.actions.rename(fromA, "A renamed");
    assert.deepEqual(names(stored(s)), ["From B", "A renamed"]);
    a.actions.takeStoredBlocks();
    assert.deepEqual(names(a.slots.blocks), ["From B", "A renamed"]);
    a.actions.remove(fromB);
    b.saveAs("B again");
    assert.deepEqual(names(stored(s)), ["B again", "A renamed"]);
    // Undo in a keeps b's newest block.
    a.actions.undoRemove();
    assert.deepEqual(names(stored(s)), ["From B", "B again", "A renamed"]);
    b.actions.takeStoredBlocks();
    assert.deepEqual(b.slots.blocks, stored(s));
  });

  // Another window's write made from a list read before this window's
  // change reached it: the storage event brings this window's change back.
  test("a change dropped by another window's write made at the same moment is written again", () => {
    const clock = { now: 1_700_000_000_000 };
    const s = sharedStore();
    const a = openWindow(s, "a", clock);
    const b = openWindow(s, "b", clock);
    a.saveAs("Old");
    const old = a.slots.blocks[0]!;
    b.actions.takeStoredBlocks();
    const race = (run: () => void, staleWrite: SavedBlock[]) => {
      run();
      s.items.set(KEY, JSON.stringify(staleWrite));
      a.actions.takeStoredBlocks();
    };

    race(() => a.saveAs("New"), [{ ...old }, { id: "from-b-123", name: "B's", created: 1, objects: [] }]);
    assert.deepEqual(names(stored(s)), ["New", "Old", "B's"]);
    assert.deepEqual(a.slots.blocks, stored(s));
    const writes = s.writes;
    // Nothing was dropped: nothing is written.
    a.actions.takeStoredBlocks();
    assert.equal(s.writes, writes);

    race(() => a.actions.rename(old.id, "Renamed"), stored(s).map((b) => (b.id === old.id ? old : b)));
    assert.deepEqual(names(stored(s)), ["New", "Renamed", "B's"]);
    race(() => a.actions.remove(old.id), [...stored(s), old]);
    assert.deepEqual(names(stored(s)), ["New", "B's"]);

    // Later writes of the other window are taken as they are.
    clock.now += OWN_CHANGES_KEPT_MS + 1;
    s.items.set(KEY, JSON.stringify([old]));
    a.actions.takeStoredBlocks();
    assert.deepEqual(names(stored(s)), ["Old"]);
    assert.deepEqual(names(a.slots.blocks), ["Old"]);
  });

  test("contradicting changes of two windows at the same moment settle after each wrote its own once", () => {
    const s = sharedStore();
    const a = openWindow(s, "a");
    a.saveAs("X");
    const b = openWindow(s, "b");
    const id = a.slots.blocks[0]!.id;
    a.actions.rename(id, "A's name");
    b.actions.rename(id, "B's name");
    a.actions.takeStoredBlocks();
    assert.deepEqual(names(stored(s)), ["A's name"]);
    b.actions.takeStoredBlocks();
    assert.deepEqual(names(stored(s)), ["B's name"]);
    const writes = s.writes;
    a.actions.takeStoredBlocks();
    b.actions.takeStoredBlocks();
    assert.equal(s.writes, writes);
    assert.deepEqual(names(a.slots.blocks), ["B's name"]);
    assert.deepEqual(names(b.slots.blocks), ["B's name"]);
  });

  test("a block removed in the other window meanwhile can still be brought back here", () => {
    const s = sharedStore();
    const a = openWindow(s, "a");
    a.saveAs("Shared");
    const b = openWindow(s, "b");
    const id = a.slots.blocks[0]!.id;
    b.actions.remove(id);
    a.actions.remove(id);
    assert.equal(a.slots.removedBlock?.name, "Shared");
    a.actions.undoRemove();
    assert.deepEqual(names(stored(s)), ["Shared"]);
  });
});

describe("inserting a block", () => {
  const block: SavedBlock = { id: "abcdefghij", name: "Header", created: 5, objects: [rect] };
  const cases: [string, () => Promise<number>, string[]][] = [
    ["elements added", () => Promise.resolve(3), ["Inserted Header"]],
    ["nothing added (the scene changed meanwhile)", () => Promise.resolve(0), []],
    ["records that cannot become elements", () => Promise.reject(new Error("No class is registered for the type \"X\".")), []],
  ];
  for (const [what, result, toasts] of cases) {
    test(`${what}: ${toasts.length ? "tells of it" : "shows nothing"}, and the list is not touched`, async () => {
      const s = sharedStore(JSON.stringify([block]));
      const w = openWindow(s);
      w.engine.insertResult = result;
      await w.actions.insert(w.slots.blocks[0]!);
      assert.deepEqual(w.engine.inserted, [[rect]]);
      assert.deepEqual(w.toasts, toasts);
      assert.equal(s.writes, 0);
      assert.deepEqual(w.slots.blocks, [block]);
    });
  }
});
