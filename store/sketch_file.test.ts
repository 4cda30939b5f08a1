// Sketch files: the text a scene is saved as, and the record a file opens
// as.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { MAX_JSON_DEPTH } from "./exchange_json";
import type { SceneRecord } from "./scene_storage";
import { IMPORT_FAILED, OPENED_SKETCH, passesSketchFileCap, readSketchText, sketchFallbackName, sketchFileText, sketchSceneName, utf8Length } from "./sketch_file";
import { generatedScene } from "./test_scenes";

const NOW = Date.UTC(2026, 3, 2, 8, 0, 0);
const CREATED = Date.UTC(2025, 10, 1, 12, 30, 0);
const ID = "freshId-10";
const SCENE = { version: "7.4.0", objects: [{ type: "Rect", qsId: "rectAAAA", left: 10, top: 10, width: 100, height: 50 }], background: "transparent" };
const THUMB = "data:image/png;base64,iVBORw0KGgo=";

const read = (text: string, fileName?: string | null) => readSketchText(text, { fileName, now: NOW, newId: () => ID });

function opened(text: string, fileName?: string | null): Record<string, unknown> {
  const result = read(text, fileName);
  assert.ok(result.ok, `opens: ${text.slice(0, 80)}`);
  return result.record;
}

function saved(extra: Record<string, unknown> = {}): SceneRecord {
  return {
    id: "storedId-1",
    name: "Roadmap",
    created: CREATED,
    modified: CREATED + 5000,
    scene: SCENE,
    gridMode: "line",
    gridSize: 32,
    background: "parchment",
    scale: { rx: 2, ry: 2 },
    thumb: THUMB,
    ...extra,
  };
}

describe("sketch file names", () => {
  test("the fallback name is the file's name without one .quilorasketch or .json, in any case", () => {
    const cases: [string | null | undefined, string][] = [
      [undefined, OPENED_SKETCH],
      [null, OPENED_SKETCH],
      ["", OPENED_SKETCH],
      ["Roadmap.QUILORASKETCH", "Roadmap"],
      ["Roadmap.quilorasketch", "Roadmap"],
      ["plan.Json", "plan"],
      ["plan.json.quilorasketch", "plan.json"],
      ["plan.quilorasketch.quilorasketch", "plan.quilorasketch"],
      ["notes.txt", "notes.txt"],
      ["quilorasketch", "quilorasketch"],
      [".quilorasketch", OPENED_SKETCH],
    ];
    for (const [fileName, name] of cases) assert.equal(sketchFallbackName(fileName), name, String(fileName));
  });

  test("the file's own name wins unless it is no text, empty, Sketch or Untitled", () => {
    const cases: [unknown, string][] = [
      ["Roadmap", "Roadmap"],
      [" ", " "],
      ["sketch", "sketch"],
      ["Untitled scene", "Untitled scene"],
      ["Sketch", "fallback"],
      ["Untitled", "fallback"],
      ["", "fallback"],
      [undefined, "fallback"],
      [null, "fallback"],
      [42, "fallback"],
      [["Roadmap"], "fallback"],
      [{ name: "Roadmap" }, "fallback"],
    ];
    for (const [name, expected] of cases) assert.equal(sketchSceneName(name, "fallback"), expected, JSON.stringify(name));
  });
});

describe("saving and opening a sketch file", () => {
  test("the file is the compact JSON of the record, keys in the file's order, other keys after them", () => {
    const record = { legacy: { kept: true }, ...saved() } as SceneRecord;
    const text = sketchFileText(record);
    assert.equal(text, JSON.stringify({ ...saved(), legacy: { kept: true } }));
    assert.ok(!text.startsWith("\uFEFF"));
    assert.doesNotMatch(text, /\n/);
    assert.equal(Object.hasOwn(JSON.parse(text), "version"), false);
  });

  test("saving and opening gives a new scene with the same drawing, grid, paper, scale, name and created time", () => {
    const record = opened(sketchFileText(saved()));
    assert.deepEqual(record, { ...saved(), id: ID, modified: NOW });
    assert.deepEqual(Object.keys(record), ["id", "name", "created", "modified", "scene", "gridMode", "gridSize", "background", "scale", "thumb"]);
  });

  test("a large drawing comes back as it went", () => {
    const scene = generatedScene(2000);
    assert.equal(JSON.stringify(opened(sketchFileText(saved({ scene }))).scene), JSON.stringify(scene));
  });

  test("keys the workspace does not know are kept in place and written again", () => {
    const record = opened(`{"author":"Ana","scene":null,"meta":{"tags":["a"]},"created":${CREATED}}`, "Notes.quilorasketch");
    assert.deepEqual(Object.entries(record), [
      ["author", "Ana"],
      ["scene", null],
      ["meta", { tags: ["a"] }],
      ["created", CREATED],
      ["id", ID],
      ["name", "Notes"],
      ["modified", NOW],
    ]);
    const again = JSON.parse(sketchFileText(record as SceneRecord));
    assert.equal(again.author, "Ana");
    assert.deepEqual(again.meta, { tags: ["a"] });
  });

  test("a file named Untitled takes the picked file's name, or Opened sketch without one", () => {
    const text = sketchFileText(saved({ name: "Untitled" }));
    assert.equal(opened(text, "Roadmap.QUILORASKETCH").name, "Roadmap");
    assert.equal(opened(text).name, OPENED_SKETCH);
  });

  test("a file of only a null scene opens blank, named after the file, created now", () => {
    assert.deepEqual(opened('{"scene":null}', "Blank.quilorasketch"), { scene: null, id: ID, name: "Blank", created: NOW, modified: NOW });
  });

  test("a leading byte-order mark is dropped, and only one", () => {
    assert.equal(opened(`\uFEFF${sketchFileText(saved())}`).name, "Roadmap");
    assert.deepEqual(read(`\uFEFF\uFEFF${sketchFileText(saved())}`), { ok: false, message: IMPORT_FAILED });
  });
});

describe("the size of a sketch file", () => {
  test("is its text's length in UTF-8 bytes, as it is written", () => {
    const texts = ["", "plain", "é", "✏", "🙂", "a🙂b", "\uD800", "x\uDC00y", "\uDBFF\uDFFF", "\u07FF\u0800\uFFFF", "ünïcödé ✏️ 🙂".repeat(100)];
    for (const text of texts) assert.equal(utf8Length(text), Buffer.byteLength(text, "utf8"), JSON.stringify(text));
  });

  test("passes the cap by its bytes, not its characters", () => {
    const text = "é".repeat(10); // 20 bytes
    assert.equal(passesSketchFileCap(text, 19), true);
    assert.equal(passesSketchFileCap(text, 20), false);
    assert.equal(passesSketchFileCap("a".repeat(21), 20), true);
    assert.equal(passesSketchFileCap("a".repeat(20), 20), false);
  });
});

describe("files that are no sketch files", () => {
  test("text that is no JSON object with a scene the engine can load is refused with the import message", () => {
    const texts = [
      "",
      " ",
      "{",
      '{"scene":null',
      "null",
      "42",
      '"scene"',
      "[]",
      '[{"scene":null}]',
      JSON.stringify(SCENE), // a bare SceneJSON
      '{"name":"Roadmap"}',
      '{"scene":1}',
      '{"scene":"x"}',
      '{"scene":true}',
      '{"scene":[]}',
      '{"scene":{"objects":{}}}',
      '{"scene":{"objects":null}}',
      '{"scene":{"objects":[5]}}',
      '{"scene":{"objects":[{"left":1}]}}',
      '{"scene":{"objects":[{"type":"Nope"}]}}',
      '{"scene":{"objects":[{"type":"RECT"}]}}',
      "\u0000",
    ];
    for (const text of texts) assert.deepEqual(read(text), { ok: false, message: IMPORT_FAILED }, text);
  });

  test("nesting deeper than the engine reads is refused, also outside the scene", () => {
    // The file's object takes one level.
    const at = (depth: number) => `{"scene":null,"x":${"[".repeat(depth - 1)}${"]".repeat(depth - 1)}}`;
    assert.ok(read(at(MAX_JSON_DEPTH)).ok);
    assert.deepEqual(read(at(MAX_JSON_DEPTH + 1)), { ok: false, message: IMPORT_FAILED });
  });
});

describe("fields of the wrong type", () => {
  // Each field with values of the wrong type: the record leaves the field
  // out (the engine's grid and paper stay, no scale reference) or, for the
  // fields every record has, takes the value a new record would have.
  const cases: { key: string; values: unknown[]; expect: (value: unknown) => unknown }[] = [
    { key: "id", values: [7, null, "", { a: 1 }], expect: () => ID },
    { key: "name", values: [7, null, "", [], { a: 1 }, true], expect: () => "From disk" },
    { key: "created", values: ["2025-11-01", null, true, [], { t: 1 }, -1e400], expect: () => NOW },
    { key: "modified", values: ["yesterday", null, CREATED], expect: () => NOW },
    { key: "gridMode", values: ["hex", "", 3, null, ["dot"]], expect: () => undefined },
    { key: "gridSize", values: ["20", 0, -5, null, true, [20]], expect: () => undefined },
    { key: "background", values: [5, null, true, { id: "white" }], expect: () => undefined },
    { key: "scale", values: ["2:1", 2, [2, 2], {}, { rx: "2", ry: 2 }, { rx: 2 }, true], expect: () => undefined },
    { key: "thumb", values: ["https://example.com/t.png", "//example.com/t.png", "t.png", "javascript:alert(1)", "data:text/html,<b>", 5, null, {}], expect: () => undefined },
  ];
  for (const { key, values, expect } of cases) {
    test(`${key}`, () => {
      for (const value of values) {
        const text = JSON.stringify({ scene: SCENE, [key]: value });
        const record = opened(text, "From disk.quilorasketch");
        assert.equal(record[key], expect(value), `${key}: ${JSON.stringify(value)}`);
        // The drawing opens all the same.
        assert.deepEqual(record.scene, SCENE);
      }
    });
  }

  test("values the workspace reads are kept as they are", () => {
    for (const [key, value] of [
      ["gridMode", "off"],
      ["gridSize", 12.5],
      ["background", "an-unknown-paper"],
      ["scale", null],
      ["scale", { rx: 0.5, ry: 3, unit: "m" }],
      ["thumb", ""],
      ["thumb", "DATA:image/jpeg;base64,/9j/"],
      ["created", 0],
    ] as const) {
      assert.deepEqual(opened(JSON.stringify({ scene: null, [key]: value }))[key], value, `${key}: ${JSON.stringify(value)}`);
    }
  });
});

test('"__proto__" keys of a file are left out at every level and give no record a prototype', () => {
  const text = `{"__proto__":{"thumb":"https://tracker.example/p.png","gridMode":"dot"},"scene":{"objects":[{"type":"Rect","__proto__":{"fill":"red"}}]},"extra":{"__proto__":{"x":1},"y":2},"__pr\\u006fto__":{"name":"x"}}`;
  const record = opened(text);
  assert.equal(Object.getPrototypeOf(record), Object.prototype);
  assert.deepEqual(Object.keys(record), ["scene", "extra", "id", "name", "created", "modified"]);
  assert.equal(Object.hasOwn(record, "__proto__"), false);
  const copy = Object.assign({}, record) as Record<string, unknown>;
  assert.equal(copy.thumb, undefined);
  assert.equal(copy.gridMode, undefined);
  assert.deepEqual(record.extra, { y: 2 });
  assert.equal(Object.getPrototypeOf(record.extra), Object.prototype);
  assert.equal(Object.assign({}, (record.scene as { objects: Record<string, unknown>[] }).objects[0]).fill, undefined);
  assert.doesNotMatch(sketchFileText(record as SceneRecord), /__proto__/);
});
