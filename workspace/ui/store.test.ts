// The plain store: reads, updates and who is told about them.
import assert from "node:assert/strict";
import { test } from "node:test";

import { createStore } from "./store";

test("an update replaces its keys in a new state and tells every listener once", () => {
  const store = createStore({ open: false, count: 0, name: "a" });
  const first = store.read();
  const seen: Array<{ open: boolean; count: number; name: string }> = [];
  store.subscribe((s) => seen.push(s));
  store.update({ open: true });
  store.update((s) => ({ count: s.count + 2 }));
  assert.deepEqual(first, { open: false, count: 0, name: "a" }, "the earlier state is never changed");
  assert.deepEqual(store.read(), { open: true, count: 2, name: "a" });
  assert.deepEqual(seen, [
    { open: true, count: 0, name: "a" },
    { open: true, count: 2, name: "a" },
  ]);
});

test("an update that changes nothing keeps the state and tells no one", () => {
  const list = [1, 2];
  const store = createStore({ list, flag: true });
  const before = store.read();
  let told = 0;
  store.subscribe(() => told++);
  store.update({ list, flag: true });
  store.update({});
  store.update((s) => ({ flag: s.flag }));
  assert.equal(store.read(), before);
  assert.equal(told, 0);
  store.update({ list: [1, 2] });
  assert.equal(told, 1, "an equal but new value is a change");
});

test("a stopped listener hears nothing more; one that stops another during a change does not skip it", () => {
  const store = createStore({ n: 0 });
  const heard: string[] = [];
  let stopB: () => void = () => {};
  const stopA = store.subscribe((s) => {
    heard.push(`a${s.n}`);
    stopB();
  });
  stopB = store.subscribe((s) => heard.push(`b${s.n}`));
  store.update({ n: 1 });
  stopA();
  store.update({ n: 2 });
  assert.deepEqual(heard, ["a1", "b1"]);
});
