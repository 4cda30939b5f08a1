import assert from "node:assert/strict";
import { test } from "node:test";

import { ID_ALPHABET, randomId } from "./random_id";

test("the 64 URL-safe symbols", () => {
  assert.equal(ID_ALPHABET, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
});

test("builds the id from the last random byte to the first, each byte taken modulo 64", () => {
  const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => [0, 63, 64, 255, 26, 62][i]!);
  assert.equal(randomId(6, bytes), "-a_A_A");
});

test("gives the length asked for, in symbols of the alphabet", () => {
  for (const n of [0, 6, 10]) {
    const id = randomId(n);
    assert.equal(id.length, n);
    assert.ok([...id].every((c) => ID_ALPHABET.includes(c)), id);
  }
  assert.notEqual(randomId(10), randomId(10));
});
