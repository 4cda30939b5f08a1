// The link reader and the sketch-file reader on random and damaged input:
// every call ends, never throws, and gives either no result or a result
// that can be loaded.
import assert from "node:assert/strict";
import { test } from "node:test";

import { isLoadableScene } from "./exchange_json";
import { base64ToBytes, bytesToBase64, decodeSharePayload, encodeSharePayload, gzipBytes, readShareLink } from "./share_link";
import { IMPORT_FAILED, readSketchText, sketchFileText } from "./sketch_file";
import { generatedScene, noiseBytes, seededRandom } from "./test_scenes";
import type { SceneRecord } from "./scene_storage";

const NOW = Date.UTC(2026, 0, 5);
// A hang fails the test instead of stalling the run.
const LIMITS = { timeout: 120_000 };

function checkLink(encoded: string): void {
  let read: ReturnType<typeof decodeSharePayload>;
  assert.doesNotThrow(() => (read = decodeSharePayload(encoded)));
  if (read! !== null) {
    assert.ok(isLoadableScene(read!.scene));
    assert.equal(typeof read!.readonly, "boolean");
  }
}

function checkFile(text: string): void {
  let result: ReturnType<typeof readSketchText>;
  assert.doesNotThrow(() => (result = readSketchText(text, { now: NOW, newId: () => "0123456789" })));
  if (result!.ok) {
    const { record } = result!;
    assert.equal(record.id, "0123456789");
    assert.equal(record.modified, NOW);
    assert.equal(typeof record.name, "string");
    assert.ok(record.name !== "");
    assert.ok(record.scene === null || isLoadableScene(record.scene));
  } else {
    assert.equal(result!.message, IMPORT_FAILED);
  }
}

// Random text from a mix of JSON's own characters and any code unit.
function randomText(next: () => number, length: number): string {
  const pieces = ['{"scene":', '{"v":1,"scene":', '{"objects":[', '{"objects":', '{"type":"Rect"}', "null", '"garbage"', "5", "[]", "[", "]", "{", "}", ",", ":", '"', "\\", "\\u", "0", "-1e9", "true", "\uFEFF", "__proto__"];
  let text = "";
  while (text.length < length) text += next() < 0.6 ? pieces[Math.floor(next() * pieces.length)] : String.fromCharCode(Math.floor(next() * 0x10000));
  return text;
}

// Drawings that are no drawing the engine can load: values that are no
// object, and objects whose elements are no list.
const NOT_DRAWINGS = ['"garbage"', '""', "5", "-0.5", "true", "false", "null", "[]", '[{"type":"Rect"}]', '{"objects":5}', '{"objects":"garbage"}', '{"objects":{}}', '{"objects":null}', '{"objects":[5]}'];

// The link of a payload's JSON text as it is written.
function linkOfJson(json: string): string {
  return encodeURIComponent(bytesToBase64(gzipBytes(new TextEncoder().encode(json), NOW)));
}

test("links and files whose drawing is no drawing are refused", () => {
  for (const drawing of NOT_DRAWINGS) {
    for (const json of [drawing, `{"v":1,"scene":${drawing},"readonly":false}`, `{"v":1,"scene":${drawing}}`]) {
      assert.equal(decodeSharePayload(linkOfJson(json)), null, json);
    }
    const file = readSketchText(`{"name":"Odd","scene":${drawing}}`, { now: NOW });
    if (drawing === "null") assert.ok(file.ok, "a file without a drawing opens blank");
    else assert.deepEqual(file, { ok: false, message: IMPORT_FAILED }, drawing);
  }
});

test("the link reader on random bytes, random text and damaged links", LIMITS, () => {
  const next = seededRandom(0x5eed);
  for (let i = 0; i < 400; i++) {
    const bytes = noiseBytes(Math.floor(next() * 600), i + 1);
    // Random bytes as gzip data, with and without a gzip header in front.
    checkLink(encodeURIComponent(bytesToBase64(bytes)));
    checkLink(encodeURIComponent(bytesToBase64(Uint8Array.from([0x1f, 0x8b, 8, Math.floor(next() * 32), ...bytes]))));
    checkLink(randomText(next, Math.floor(next() * 200)));
  }
  const encoded = encodeSharePayload(generatedScene(10), true, NOW);
  const bytes = base64ToBytes(decodeURIComponent(encoded));
  // Every cut of the text and of the bytes.
  for (let cut = 0; cut < encoded.length; cut += 7) checkLink(encoded.slice(0, cut));
  for (let cut = 0; cut < bytes.length; cut += cut < 64 || cut > bytes.length - 64 ? 1 : 5) assert.equal(decodeSharePayload(encodeURIComponent(bytesToBase64(bytes.subarray(0, cut)))), null);
  // Single damaged bytes: no link, or (in the header's time and flags) the same drawing.
  const original = JSON.stringify(decodeSharePayload(encoded));
  for (let i = 0; i < 300; i++) {
    const copy = bytes.slice();
    const at = Math.floor(next() * copy.length);
    copy[at]! ^= 1 + Math.floor(next() * 255);
    const read = decodeSharePayload(encodeURIComponent(bytesToBase64(copy)));
    if (read !== null) assert.equal(JSON.stringify(read), original, `byte ${at}`);
  }
  // Address fragments of any shape.
  for (let i = 0; i < 200; i++) assert.doesNotThrow(() => readShareLink({ hash: `#${randomText(next, 40)}#sketch=${randomText(next, 40)}` }));
});

test("the sketch-file reader on random text and cut files", LIMITS, () => {
  const next = seededRandom(0xf11e);
  for (let i = 0; i < 2000; i++) checkFile(randomText(next, Math.floor(next() * 300)));
  for (let i = 0; i < 200; i++) checkFile(new TextDecoder().decode(noiseBytes(Math.floor(next() * 400), i + 3)));
  const record: SceneRecord = { id: "storedId-1", name: "Roadmap", created: 1, modified: 2, scene: generatedScene(12), gridMode: "dot", gridSize: 20, background: "quilora", scale: null, thumb: "" };
  const text = sketchFileText(record);
  for (let cut = 0; cut < text.length; cut++) checkFile(text.slice(0, cut));
  assert.ok(readSketchText(text).ok);
});
