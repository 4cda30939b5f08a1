// The string-store form of the scene list, the legacy migration, the
// merge with scenes other pages stored, and the thumbnail's size.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  BrowserSceneStorage,
  DELETED_SCENES_KEPT,
  keepOtherPagesScenes,
  readDeletedScenes,
  recordDeletedScenes,
  loadScenesFromLocalStorage,
  migrateBackground,
  saveScenesToLocalStorage,
  sceneThumbnail,
  thumbnailRegion,
  type SceneRecord,
  type ThumbnailSource,
} from "./scene_storage";

function memoryStrings(initial: Record<string, string> = {}, refuse = false) {
  const items = new Map(Object.entries(initial));
  const store = {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (refuse) throw new DOMException("full", "QuotaExceededError");
      items.set(k, v);
    },
    removeItem: (k: string) => void items.delete(k),
  } as unknown as Storage;
  return { items, store };
}

function record(id: string, modified = 1, extra: Record<string, unknown> = {}): SceneRecord {
  return { id, name: id, created: 1, modified, scene: null, gridMode: "dot", gridSize: 20, background: "quilora", scale: null, ...extra };
}

const LEGACY = '{"id":"legacy0001","name":"Sketch","background":"dark","scene":{"version":"6.9.0","objects":[]},"extra":7}';

describe("loadScenesFromLocalStorage", () => {
  test("a stored list comes back with legacy dark papers made quilora", () => {
    const { store } = memoryStrings({ "quilorasketch:scenes": '[{"id":"a","background":"dark"},{"id":"b","background":"white"}]' });
    assert.deepEqual(loadScenesFromLocalStorage(store), [
      { id: "a", background: "quilora" },
      { id: "b", background: "white" },
    ]);
  });

  test("the legacy sketch becomes the one scene; its text is kept as the backup", () => {
    const { items, store } = memoryStrings({ "quilorasketch:sketches": LEGACY });
    const logged: string[] = [];
    const list = loadScenesFromLocalStorage(store, (line) => logged.push(line));
    const want = { id: "legacy0001", name: "Untitled scene", background: "quilora", scene: { version: "6.9.0", objects: [] }, extra: 7 };
    assert.deepEqual(list, [want]);
    assert.equal(items.get("quilorasketch:sketches.bak"), LEGACY);
    assert.equal(items.get("quilorasketch:scenes"), JSON.stringify([want]));
    assert.equal(items.get("quilorasketch:activeScene"), "legacy0001");
    assert.equal(items.has("quilorasketch:sketches"), false);
    assert.deepEqual(logged, ["[quilorasketch] migrated legacy sketch → scenes[] (backup kept)"]);
  });

  const cases: { what: string; items: Record<string, string>; want: unknown[]; keeps: string[] }[] = [
    { what: "nothing stored", items: {}, want: [], keeps: [] },
    { what: "a list that does not parse", items: { "quilorasketch:scenes": "[{", "quilorasketch:sketches": LEGACY }, want: [], keeps: ["quilorasketch:scenes", "quilorasketch:sketches"] },
    { what: "a list that is an object, no legacy sketch", items: { "quilorasketch:scenes": '{"id":"a"}' }, want: [], keeps: ["quilorasketch:scenes"] },
    { what: "a legacy sketch that does not parse", items: { "quilorasketch:sketches": "{nope" }, want: [], keeps: ["quilorasketch:sketches"] },
    { what: "a legacy sketch that is a list", items: { "quilorasketch:sketches": "[1]" }, want: [], keeps: ["quilorasketch:sketches"] },
  ];
  for (const c of cases) {
    test(`${c.what}: ${JSON.stringify(c.want)}, the texts stay`, () => {
      const { items, store } = memoryStrings(c.items);
      assert.deepEqual(loadScenesFromLocalStorage(store, () => {}), c.want);
      for (const key of c.keeps) assert.equal(items.get(key), c.items[key]);
    });
  }

  test("a list that is an object falls through to the legacy sketch", () => {
    const { store } = memoryStrings({ "quilorasketch:scenes": '{"id":"a"}', "quilorasketch:sketches": LEGACY });
    assert.equal(loadScenesFromLocalStorage(store, () => {})[0]?.id, "legacy0001");
  });

  test("a store that refuses the migration gives an empty list and keeps the legacy text", () => {
    const { items, store } = memoryStrings({ "quilorasketch:sketches": LEGACY }, true);
    assert.deepEqual(loadScenesFromLocalStorage(store, () => {}), []);
    assert.equal(items.get("quilorasketch:sketches"), LEGACY);
  });
});

test("saveScenesToLocalStorage writes compact JSON and says false when the store refuses", () => {
  const ok = memoryStrings();
  assert.equal(saveScenesToLocalStorage([record("a")], ok.store), true);
  assert.equal(ok.items.get("quilorasketch:scenes"), JSON.stringify([record("a")]));
  assert.equal(saveScenesToLocalStorage([record("a")], memoryStrings({}, true).store), false);
  assert.equal(saveScenesToLocalStorage([record("a")], null), false);
});

test("migrateBackground rewrites only the dark paper, in the record itself", () => {
  const dark = { background: "dark" };
  assert.equal(migrateBackground(dark), dark);
  assert.deepEqual(dark, { background: "quilora" });
  assert.deepEqual(migrateBackground({ background: "white" }), { background: "white" });
});

describe("a write keeps what other pages stored", () => {
  test("stored scenes this page does not hold are kept at the end, deleted ones are not", () => {
    const mine = [record("a", 5), record("b", 5)];
    const stored = [record("x", 9), record("a", 1), record("gone", 9), "not a record"];
    const merged = keepOtherPagesScenes(mine, stored, new Map([["gone", 9]]));
    assert.deepEqual(
      merged.map((r) => (typeof r === "string" ? r : r.id)),
      ["a", "b", "x", "not a record"],
    );
  });

  test("a scene deleted in some page is left out unless it was changed after the deletion", () => {
    const deleted = new Map([
      ["a", 5],
      ["x", 5],
      ["b", 5],
    ]);
    const merged = keepOtherPagesScenes([record("a", 5), record("b", 6)], [record("x", 4), record("y", 4)], deleted);
    assert.deepEqual(
      merged.map((r) => r.id),
      ["b", "y"],
    );
  });

  test("a deletion never drops this page's record of the scene it shows, whatever its time", () => {
    const deleted = new Map([
      ["shown", Number.MAX_SAFE_INTEGER],
      ["b", Number.MAX_SAFE_INTEGER],
      ["gone", Number.MAX_SAFE_INTEGER],
    ]);
    const merged = keepOtherPagesScenes([record("shown", 5), record("b", 6)], [record("shown", 9, { name: "theirs" }), record("gone", 4)], deleted, "shown");
    assert.deepEqual(
      merged.map((r) => [r.id, r.name]),
      [["shown", "theirs"]],
    );
    // A scene the page shows but no longer lists (it deleted it) is not kept.
    assert.deepEqual(keepOtherPagesScenes([record("b", 6)], [record("gone", 4)], deleted, "gone"), []);
  });

  test("deletions are recorded in the string store, the oldest dropped past the limit", () => {
    const { items, store } = memoryStrings({ "quilorasketch:deletedScenes": "not json" });
    recordDeletedScenes(store, ["a", "b"], 7);
    assert.deepEqual([...readDeletedScenes(store)], [
      ["a", 7],
      ["b", 7],
    ]);
    recordDeletedScenes(store, Array.from({ length: DELETED_SCENES_KEPT }, (_, i) => `n${i}`), 8);
    const kept = readDeletedScenes(store);
    assert.equal(kept.size, DELETED_SCENES_KEPT);
    assert.equal(kept.has("a"), false);
    assert.equal(JSON.parse(items.get("quilorasketch:deletedScenes")!).length, DELETED_SCENES_KEPT);
  });

  test("a copy another page wrote back later wins over this page's older copy", () => {
    const theirs = record("a", 9, { name: "theirs" });
    const merged = keepOtherPagesScenes([record("a", 5, { name: "mine" }), record("b", 5)], [theirs], new Map());
    assert.equal(merged[0], theirs);
    // Equal times: this page's copy (a rename keeps `modified`).
    assert.equal(keepOtherPagesScenes([record("a", 9, { name: "renamed" })], [theirs], new Map())[0]?.name, "renamed");
  });
});

describe("sceneThumbnail", () => {
  function source(bounds: [number, number, number, number] | null, render: ThumbnailSource["renderRegionPng"]): ThumbnailSource {
    return { host: { clientWidth: 800, clientHeight: 600 }, contentBounds: () => bounds, renderRegionPng: render };
  }
  const PNG = "data:image/png;base64,iVBORw0KGgo=";

  const cases: { what: string; bounds: [number, number, number, number] | null; region: object; multiplier: number }[] = [
    { what: "a wide drawing", bounds: [10, 20, 432, 100], region: { left: -14, top: -4, width: 480, height: 148 }, multiplier: 0.5 },
    { what: "a tall drawing", bounds: [0, 0, 52, 1152], region: { left: -24, top: -24, width: 100, height: 1200 }, multiplier: 0.2 },
    { what: "a small drawing is not enlarged", bounds: [0, 0, 50, 20], region: { left: -24, top: -24, width: 98, height: 68 }, multiplier: 1 },
    { what: "an empty drawing: the canvas at the origin", bounds: null, region: { left: 0, top: 0, width: 800, height: 600 }, multiplier: 0.3 },
  ];
  for (const c of cases) {
    test(`${c.what}: the longest side is at most 240 pixels`, () => {
      const calls: unknown[][] = [];
      const png = sceneThumbnail(source(c.bounds, (...args) => (calls.push(args), PNG)));
      assert.equal(png, PNG);
      assert.deepEqual(calls, [[c.region, c.multiplier, "transparent"]]);
      assert.deepEqual(thumbnailRegion(source(c.bounds, () => PNG)), c.region);
    });
  }

  test("a failed rendering gives an empty thumbnail", () => {
    assert.equal(
      sceneThumbnail(
        source([0, 0, 10, 10], () => {
          throw new Error("no canvas");
        }),
      ),
      "",
    );
    assert.equal(sceneThumbnail(source([0, 0, 10, 10], () => "data:,")), "");
  });
});

describe("a page without a workspace database", () => {
  function storage(items: Record<string, string> = {}) {
    const strings = memoryStrings(items);
    return { strings, scenes: new BrowserSceneStorage({ indexedDB: null, strings: strings.store, channel: null, log: () => {} }) };
  }

  test("nothing is written before the stored list has been read", async () => {
    const { strings, scenes } = storage({ "quilorasketch:scenes": JSON.stringify([record("a")]) });
    assert.equal(await scenes.saveScenes([]), false);
    assert.equal(strings.items.get("quilorasketch:scenes"), JSON.stringify([record("a")]));
    assert.deepEqual(await scenes.loadScenes(), [record("a")]);
    assert.equal(await scenes.saveScenes([record("b")]), true);
    // "a" was stored by another page as far as this one knows: it stays.
    assert.deepEqual(JSON.parse(strings.items.get("quilorasketch:scenes")!), [record("b"), record("a")]);
  });

  test("a deleted scene is not kept from the stored list", async () => {
    const { strings, scenes } = storage({ "quilorasketch:scenes": JSON.stringify([record("a"), record("b")]) });
    await scenes.loadScenes();
    scenes.forgetScenes(["a"]);
    assert.equal(await scenes.saveScenes([record("b")]), true);
    assert.deepEqual(JSON.parse(strings.items.get("quilorasketch:scenes")!), [record("b")]);
  });

  test("a scene written back after its deletion is stored again, also under a deletion time still to come", async () => {
    const future = Date.now() + 3_600_000;
    const { strings, scenes } = storage({
      "quilorasketch:scenes": JSON.stringify([record("a"), record("b")]),
      "quilorasketch:deletedScenes": JSON.stringify([
        ["a", future],
        ["b", future],
      ]),
    });
    await scenes.loadScenes();
    scenes.reviveScene("a");
    assert.deepEqual([...readDeletedScenes(strings.store)], [["b", future]]);
    assert.equal(await scenes.saveScenes([record("a", 7), record("b", 7)]), true);
    assert.deepEqual(
      JSON.parse(strings.items.get("quilorasketch:scenes")!).map((r: SceneRecord) => r.id),
      ["a"],
    );
  });

  test("a deletion the string store refuses is kept by the page until the scene is written back", async () => {
    const strings = memoryStrings({ "quilorasketch:scenes": JSON.stringify([record("a"), record("b")]) }, true);
    const scenes = new BrowserSceneStorage({ indexedDB: null, strings: strings.store, channel: null, log: () => {} });
    await scenes.loadScenes();
    scenes.forgetScenes(["a"]);
    assert.deepEqual([...scenes.deletedScenes().keys()], ["a"]);
    scenes.reviveScene("a");
    assert.deepEqual([...scenes.deletedScenes().keys()], []);
  });

  test("what other pages tell on the channel reaches the page: records a closing page stored, or a completed write", async () => {
    const channel = { onmessage: null as ((event: MessageEvent<unknown>) => void) | null, postMessage: () => {} };
    const strings = memoryStrings({ "quilorasketch:scenes": JSON.stringify([record("a")]) });
    const scenes = new BrowserSceneStorage({ indexedDB: null, strings: strings.store, channel: channel as unknown as BroadcastChannel, log: () => {} });
    const seen: unknown[][] = [];
    scenes.onStoredList((list) => seen.push(list));
    await scenes.loadScenes();
    channel.onmessage!({ data: { records: [record("x", 9), "junk"] } } as MessageEvent<unknown>);
    strings.items.set("quilorasketch:scenes", JSON.stringify([record("a"), record("y", 3)]));
    channel.onmessage!({ data: "written" } as MessageEvent<unknown>);
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(seen, [[record("x", 9)], [record("a"), record("y", 3)]]);
  });

  test("the active scene id lives in the string store", () => {
    const { strings, scenes } = storage();
    assert.equal(scenes.getActiveSceneId(), null);
    scenes.setActiveSceneId("abc");
    assert.equal(strings.items.get("quilorasketch:activeScene"), "abc");
    assert.equal(scenes.getActiveSceneId(), "abc");
  });
});
