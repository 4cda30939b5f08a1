// Reading a scene's text in slices gives what reading it at once gives.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { readSceneInSlices } from "./scene_slices";

const HEAD = '{"version":"7.4.0","objects":[';
const TAIL = '],"background":"transparent"}';

// The text and the offsets as the engine writes them.
function written(records: string[]): { bytes: Uint8Array; ends: Uint32Array } {
  const encoder = new TextEncoder();
  const ends: number[] = [encoder.encode(HEAD).length];
  records.forEach((r, i) => ends.push(ends[i]! + (i ? 1 : 0) + encoder.encode(r).length));
  return { bytes: encoder.encode(HEAD + records.join(",") + TAIL), ends: Uint32Array.from(ends) };
}

// Brackets, commas and multi-byte characters inside strings, a key that is
// no plain property name.
const record = (i: number) =>
  `{"type":"path","left":${i},"text":${JSON.stringify(`a],[{"b":${i}},"é😀`)},"path":[["M",${i},0],["L",1,2]],"__proto__":{"x":1},"z":{"]":[1,{"y":","}]}}`;

describe("reading a scene in slices", () => {
  const cases: { name: string; records: string[] }[] = [
    { name: "no records", records: [] },
    { name: "one record", records: [record(0)] },
    // More records than one parse takes.
    { name: "many records", records: Array.from({ length: 1234 }, (_, i) => record(i)) },
  ];
  for (const { name, records } of cases) {
    test(`${name}: the value and its key order are those of the whole text`, async () => {
      const { bytes, ends } = written(records);
      const whole = JSON.parse(new TextDecoder().decode(bytes));
      // A slice of no time: a task after every parse.
      const sliced = await readSceneInSlices(bytes, ends, () => false, 0);
      assert.deepStrictEqual(sliced, whole);
      assert.equal(JSON.stringify(sliced), JSON.stringify(whole));
    });
  }

  test("without offsets the text is read at once; no text is an empty scene", async () => {
    const { bytes } = written([record(1), record(2)]);
    assert.deepStrictEqual(await readSceneInSlices(bytes, null), JSON.parse(new TextDecoder().decode(bytes)));
    assert.deepStrictEqual(await readSceneInSlices(new Uint8Array(), null), { objects: [] });
  });

  test("a read cancelled between two slices gives nothing", async () => {
    const { bytes, ends } = written(Array.from({ length: 1000 }, (_, i) => record(i)));
    let asked = 0;
    const result = await readSceneInSlices(bytes, ends, () => ++asked >= 2, 0);
    assert.equal(result, null);
    assert.equal(asked, 2);
  });
});
