// A scene value the engine keeps reads as the scene it was when kept, by
// every way a value is read, until it is settled or its engine is gone.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { isKeptScene, keptSceneValue, settleKeptScene } from "./kept_scene";
import { engineMissingReason, loadEngineInNode, nodeEngine } from "./node_module";
import { pictureStore } from "./picture_store";
import type { Engine, EngineModule } from "./types";

const missing = engineMissingReason();

function load(engine: Engine, scene: unknown): Promise<string> {
  const bytes = new TextEncoder().encode(JSON.stringify(scene));
  engine.inputBuffer(bytes.length).set(bytes);
  return new Promise((resolve) => engine.loadInput(bytes.length, resolve));
}

const rect = (id: string, left: number, name = "") => ({ type: "Rect", left, top: 10, width: 40, height: 30, qsId: id, ...(name ? { qsFrameName: name } : {}) });

function report(engine: Engine): { keptScenes: number; keptRecordBytes: number } {
  return JSON.parse(engine.memoryReport()) as { keptScenes: number; keptRecordBytes: number };
}

describe("scene values the engine keeps", { skip: missing || false }, () => {
  let module: EngineModule;
  let engine: Engine;
  before(async () => {
    module = await loadEngineInNode();
    engine = nodeEngine(module);
  });
  after(() => engine.delete());

  test("read as the scene written when kept, whatever the drawing becomes", async () => {
    assert.equal(await load(engine, { version: "7.4.0", objects: [rect("a", 0, "Grüße 😀 \"q\""), rect("b", 100)] }), "");
    const written = new TextDecoder().decode(engine.committedSceneBytes());
    const { value, bytes } = keptSceneValue(engine, () => true);
    assert.equal(bytes, new TextEncoder().encode(written).length);
    // The drawing moves on: an edit, then another drawing.
    assert.equal(await load(engine, { version: "7.4.0", objects: [rect("c", 300)] }), "");
    assert.notEqual(new TextDecoder().decode(engine.committedSceneBytes()), written);
    const parsed = JSON.parse(written) as Record<string, unknown>;
    const reads: [string, () => unknown][] = [
      ["its JSON text", () => JSON.parse(JSON.stringify(value))],
      ["a structured copy", () => structuredClone(value)],
      ["a spread", () => ({ ...value })],
      ["its keys in order", () => Object.fromEntries(Object.keys(value).map((k) => [k, value[k]]))],
    ];
    for (const [what, read] of reads) {
      assert.deepEqual(read(), parsed, what);
      assert.deepEqual(Object.keys(read() as object), Object.keys(parsed), `${what}: the keys in their order`);
    }
    assert.equal(JSON.stringify(value), written);
    assert.ok(isKeptScene(value));
  });

  test("settled, the value holds its records and the engine lets its copy go", async () => {
    assert.equal(await load(engine, { version: "7.4.0", objects: [rect("d", 0)] }), "");
    const written = new TextDecoder().decode(engine.committedSceneBytes());
    const before = report(engine).keptScenes;
    const { value } = keptSceneValue(engine, () => true);
    assert.equal(report(engine).keptScenes, before + 1);
    assert.equal(await load(engine, { version: "7.4.0", objects: [] }), "");
    assert.ok(report(engine).keptRecordBytes > 0, "the kept records are the value's alone");
    settleKeptScene(value);
    assert.equal(report(engine).keptScenes, before);
    assert.equal(isKeptScene(value), false);
    assert.equal(JSON.stringify(value), written);
    assert.equal(Object.getOwnPropertyDescriptor(value, "objects")?.get, undefined);
    // Settling again, or any other value, does nothing.
    settleKeptScene(value);
    settleKeptScene({ objects: [] });
    settleKeptScene(null);
    assert.equal(JSON.stringify(value), written);
  });

  test("pictures read with their data, the size counts it", async () => {
    const url = `data:image/png;base64,${"iVBORw0KGgo".repeat(40)}`;
    const scene = { version: "7.4.0", objects: [rect("f", 0), { type: "Image", left: 0, top: 0, width: 10, height: 10, src: url, qsId: "g" }] };
    // The engine is given the picture's key, as the drawing area gives it.
    const keyed = JSON.parse(pictureStore.keyedText(JSON.stringify(scene))) as { objects: { src?: string }[] };
    assert.notEqual(keyed.objects[1]!.src, url);
    assert.equal(await load(engine, keyed), "");
    const { value, bytes } = keptSceneValue(engine, () => true);
    const objects = value.objects as { src?: string }[];
    assert.equal(objects[1]!.src, url);
    assert.equal(bytes, new TextEncoder().encode(JSON.stringify(value)).length);
    settleKeptScene(value);
  });

  test("a value whose engine cannot be asked any more does not read as another scene", async () => {
    assert.equal(await load(engine, { version: "7.4.0", objects: [rect("e", 0)] }), "");
    let readable = true;
    const { value } = keptSceneValue(engine, () => readable);
    readable = false;
    assert.throws(() => JSON.stringify(value), /closed/);
    assert.throws(() => structuredClone(value), /closed/);
  });
});
