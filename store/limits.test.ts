// The sizes the workspace counts and the writes it refuses by them.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
  LIST_TOO_LARGE_TO_STORE,
  MAX_SCENE_BYTES,
  MAX_STORED_LIST_BYTES,
  SCENE_TOO_LARGE_TO_STORE,
  dataUrlLength,
  listSize,
  measureList,
  noteStoredSize,
  recordSize,
  roomRefusal,
  sceneSize,
  storedSize,
  writeRefusal,
} from "./limits";
import { generatedScene } from "./test_scenes";

function record(id: string, more: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: id, created: 1, modified: 2, scene: null, gridMode: "dot", gridSize: 20, background: "quilora", scale: null, ...more };
}

// A drawing that counts as `bytes` without holding them.
function drawingOf(bytes: number): Record<string, unknown> {
  const scene = { objects: [] };
  noteStoredSize(scene, bytes);
  return scene;
}

describe("sizes", () => {
  test("are the lengths of the JSON texts of values without escapes", () => {
    const values: unknown[] = [
      null,
      0,
      -1.5e-7,
      1e21,
      true,
      false,
      "",
      "plain text",
      "ünïcödé ✏️",
      [],
      {},
      [[], [[1, 2], {}], { a: [null] }],
      { "": 1, key: { nested: ["x", 2, false] } },
      generatedScene(40),
      record("abcdefghij", { scene: generatedScene(5), thumb: "data:image/png;base64,AAAA", extra: { kept: [1, 2, 3] } }),
    ];
    for (const value of values) assert.equal(storedSize(value), JSON.stringify(value).length, JSON.stringify(value).slice(0, 60));
    const list = [record("a"), record("b", { scene: generatedScene(3) }), record("c", { thumb: "" })];
    assert.equal(listSize(list), JSON.stringify(list).length);
    assert.equal(measureList(list).total, JSON.stringify(list).length);
    for (const r of list) assert.equal(recordSize(r), JSON.stringify(r).length);
    assert.equal(listSize([]), 2);
  });

  test("escapes are not counted, so a text with them counts short by their number at most", () => {
    const text = 'a "quoted"\nline\\ and a tab\t';
    const escaped = JSON.stringify(text).length - text.length - 2;
    assert.equal(storedSize({ text }), JSON.stringify({ text }).length - escaped);
  });

  test("a scene counts without its thumbnail", () => {
    const thumb = "data:image/png;base64," + "A".repeat(5000);
    const with_ = record("a", { scene: generatedScene(4), thumb });
    const { thumb: _, ...without } = with_;
    assert.equal(sceneSize(with_), JSON.stringify(without).length);
    assert.equal(sceneSize(without), JSON.stringify(without).length);
    assert.equal(sceneSize({ thumb }), 2);
  });

  test("nesting deeper than any stack counts without running out of it", () => {
    let deep: unknown = [];
    for (let i = 0; i < 200_000; i++) deep = [deep];
    assert.equal(storedSize(deep), 400_002);
  });

  test("a data URL of a file is its base64 text and its header", () => {
    assert.equal(dataUrlLength(0), "data:image/png;base64,".length);
    assert.equal(dataUrlLength(4), "data:image/png;base64,".length + 8);
    assert.equal(dataUrlLength(6, "image/jpeg"), "data:image/jpeg;base64,".length + 8);
  });
});

describe("writes refused by size", () => {
  const big = MAX_SCENE_BYTES + 1;
  const cases: { what: string; before: Record<string, unknown>[]; now: Record<string, unknown>[]; refused: string | null }[] = [
    { what: "a scene at its limit", before: [], now: [record("a", { scene: drawingOf(MAX_SCENE_BYTES - 200) })], refused: null },
    { what: "a scene grown past its limit", before: [record("a")], now: [record("a", { scene: drawingOf(big) })], refused: SCENE_TOO_LARGE_TO_STORE },
    { what: "a new scene past its limit", before: [], now: [record("b", { scene: drawingOf(big) })], refused: SCENE_TOO_LARGE_TO_STORE },
    { what: "a scene stored past its limit before, as large as it was", before: [record("a", { scene: drawingOf(big) })], now: [record("a", { scene: drawingOf(big), name: "B" })], refused: null },
    { what: "a scene stored past its limit before, smaller now", before: [record("a", { scene: drawingOf(big + 50) })], now: [record("a", { scene: drawingOf(big) })], refused: null },
    { what: "a scene stored past its limit before, larger now", before: [record("a", { scene: drawingOf(big) })], now: [record("a", { scene: drawingOf(big + 50) })], refused: SCENE_TOO_LARGE_TO_STORE },
    { what: "a thumbnail on a scene at its limit", before: [], now: [record("a", { scene: drawingOf(MAX_SCENE_BYTES - 200), thumb: "x".repeat(10_000) })], refused: null },
    {
      what: "a list grown past its limit",
      before: [record("a", { scene: drawingOf(MAX_SCENE_BYTES - 1000) })],
      now: [record("a", { scene: drawingOf(MAX_SCENE_BYTES - 1000) }), record("b", { scene: drawingOf(MAX_SCENE_BYTES - 1000) }), record("c", { scene: drawingOf(MAX_STORED_LIST_BYTES - 2 * MAX_SCENE_BYTES + 3000) })],
      refused: LIST_TOO_LARGE_TO_STORE,
    },
    {
      what: "a list stored past its limit before, one scene deleted",
      before: [0, 1, 2].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000) })),
      now: [0, 1].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000) })),
      refused: null,
    },
    {
      what: "a list stored past its limit before, a scene renamed",
      before: [0, 1, 2].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000) })),
      now: [0, 1, 2].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000), name: `T${i}` })),
      refused: null,
    },
    {
      what: "a list stored past its limit before, grown further",
      before: [0, 1, 2].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000) })),
      now: [0, 1, 2].map((i) => record(`s${i}`, { scene: drawingOf(MAX_SCENE_BYTES - 1000 + i) })),
      refused: LIST_TOO_LARGE_TO_STORE,
    },
  ];
  for (const c of cases) {
    test(c.what, () => {
      assert.equal(writeRefusal(measureList(c.now), measureList(c.before)), c.refused);
    });
  }

  test("room for pictures: the scene's limit, then the list's", () => {
    const messages = { scene: "scene", list: "list" };
    assert.equal(roomRefusal(MAX_SCENE_BYTES - 10, MAX_SCENE_BYTES, 10, messages), null);
    assert.equal(roomRefusal(MAX_SCENE_BYTES - 10, MAX_SCENE_BYTES, 11, messages), "scene");
    assert.equal(roomRefusal(10, MAX_STORED_LIST_BYTES - 10, 10, messages), null);
    assert.equal(roomRefusal(10, MAX_STORED_LIST_BYTES - 10, 11, messages), "list");
  });
});
