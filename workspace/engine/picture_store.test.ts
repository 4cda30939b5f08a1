// Picture data is held by the page and the engine is given keys: what
// leaves the drawing area carries the data again, exactly as it came in.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { blobOf, PictureStore } from "./picture_store";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
const JPEG = `data:image/jpeg;base64,${"/9j/".padEnd(4000, "A")}`;
// Not base64: quotes, a backslash and a character beyond ASCII, escaped in
// JSON text.
const SVG = 'data:image/svg+xml;utf8,<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><text>\\ é</text></svg>';

function picture(src: string, id: string): Record<string, unknown> {
  return { type: "Image", qsKind: "image", qsId: id, left: 1, top: 2, width: 4, height: 4, src, crossOrigin: null, filters: [] };
}

// A scene as the engine writes it: no blanks between keys and values.
function sceneOf(objects: Record<string, unknown>[]): string {
  return JSON.stringify({ version: "7.4.0", objects });
}

const group = { type: "Group", qsId: "group001", objects: [picture(JPEG, "inner001"), { type: "Rect", qsId: "rect0001" }] };

describe("picture keys", () => {
  const cases: { name: string; objects: Record<string, unknown>[] }[] = [
    { name: "one picture", objects: [picture(PNG, "pic00001")] },
    { name: "the same data twice", objects: [picture(PNG, "pic00001"), picture(PNG, "pic00002")] },
    { name: "a picture inside a group", objects: [group] },
    { name: "data that needs escaping", objects: [picture(SVG, "svg00001"), picture(JPEG, "pic00003")] },
    { name: "no pictures", objects: [{ type: "Rect", qsId: "rect0002", src: "not a picture" }] },
  ];
  for (const c of cases) {
    test(`${c.name}: the keyed text holds no picture data and comes back whole`, async () => {
      const store = new PictureStore();
      const text = sceneOf(c.objects);
      const keyed = store.keyedText(text);
      for (const url of [PNG, JPEG]) if (text.includes(url)) assert.ok(!keyed.includes(url));
      assert.equal(store.fullText(keyed), text);
      // As bytes, with the places where records end.
      const bytes = new TextEncoder().encode(keyed);
      const ends = Uint32Array.from(recordEnds(keyed));
      const full = store.fullBytes(bytes, ends);
      const back = new TextDecoder().decode(full.bytes);
      assert.equal(back, text);
      assert.deepEqual(Array.from(full.ends!), recordEnds(text), "record ends move with the data");
      // The same made in steps.
      const stepped = await store.fullBytesInSlices(bytes);
      assert.equal(new TextDecoder().decode(stepped!), text);
      assert.equal(store.hasKeys(bytes), keyed !== text);
    });
  }

  test("the same data is given the same key; another store's keys mean nothing here", () => {
    const a = new PictureStore();
    const b = new PictureStore();
    const key = a.keyOf(PNG);
    assert.equal(a.keyOf(PNG), key);
    assert.equal(a.keyOf(key), key);
    assert.notEqual(a.keyOf(JPEG), key);
    assert.ok(key.length < 80 && key.startsWith("data:image/png;"));
    assert.equal(a.urlOf(key), PNG);
    const foreign = sceneOf([picture(key, "pic00001")]);
    assert.equal(b.fullText(foreign), foreign);
    assert.equal(new TextDecoder().decode(b.fullBytes(new TextEncoder().encode(foreign)).bytes), foreign);
    assert.equal(b.entryOf(key), undefined);
    // What is no picture data is never given a key.
    for (const other of ["https://example.com/a.png", "data:text/plain,hello", ""]) assert.equal(a.keyOf(other), other);
  });

  test("records: keys in, data out, members of groups too, the input left as it was", () => {
    const store = new PictureStore();
    const records = [picture(PNG, "pic00001"), group];
    const keyed = store.keyedRecords(records);
    assert.ok(!JSON.stringify(keyed).includes(JPEG));
    assert.equal(JSON.stringify(records), JSON.stringify([picture(PNG, "pic00001"), group]));
    assert.deepEqual(store.fullRecords(keyed), records);
    // Text and records name a picture by one key.
    const fromText = JSON.parse(store.keyedText(sceneOf(records))) as { objects: unknown[] };
    assert.deepEqual(fromText.objects, keyed);
  });

  test("a data URL read with its bytes is written from those bytes, as the text would be", async () => {
    const store = new PictureStore();
    const plain = new TextEncoder().encode(JPEG);
    const key = store.keyOf(JPEG, plain);
    assert.equal(store.keyOf(JPEG), key);
    assert.equal(store.entryOf(key)!.bytes(), plain);
    const text = sceneOf([picture(JPEG, "pic00001")]);
    const keyed = new TextEncoder().encode(store.keyedText(text));
    assert.equal(new TextDecoder().decode(store.fullBytes(keyed).bytes), text);
    assert.equal(new TextDecoder().decode((await store.fullBytesInSlices(keyed))!), text);
    // Bytes that are not the text's own are not taken.
    const other = new PictureStore();
    const otherKey = other.keyOf(SVG, new TextEncoder().encode("data:x"));
    assert.equal(new TextDecoder().decode(other.entryOf(otherKey)!.bytes()), JSON.stringify(SVG).slice(1, -1));
  });

  test("a text whose src text is cut short is left as it was", () => {
    const store = new PictureStore();
    const broken = `{"objects":[{"type":"Image","src":"${PNG}`;
    assert.equal(store.keyedText(broken), broken);
  });
});

describe("data URLs read in steps", () => {
  // Sizes about the step of 2^20 base64 characters and the end of a group.
  for (const size of [0, 1, 2, 3, 786431, 786432, 786433, 3 * 786432 + 2]) {
    test(`${size} bytes`, async () => {
      const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 131 + 7) & 0xff);
      const url = `data:image/png;base64,${Buffer.from(bytes).toString("base64")}`;
      const blob = await blobOf(url);
      assert.equal(blob!.type, "image/png");
      assert.deepEqual(new Uint8Array(await blob!.arrayBuffer()), bytes);
    });
  }
  test("texts that are no data URLs, and data URLs without base64", async () => {
    assert.equal(await blobOf("https://example.com/a.png"), null);
    assert.equal(await blobOf("data:image/png;base64,@@@@"), null);
    const svg = await blobOf("data:image/svg+xml;utf8,%3Csvg%3E");
    assert.equal(await svg!.text(), "<svg>");
  });
});

// The byte offset at which the records of `objects` begin, then the one at
// which each ends (ASCII texts: characters are bytes).
function recordEnds(text: string): number[] {
  const scene = JSON.parse(text) as { objects: unknown[] };
  const begin = text.indexOf("[") + 1;
  const ends = [begin];
  let at = begin;
  for (const o of scene.objects) {
    at += new TextEncoder().encode(JSON.stringify(o)).length;
    ends.push(at);
    at += 1;
  }
  return ends;
}
