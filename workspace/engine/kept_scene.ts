// Scene values whose records the engine keeps: what a stored record holds
// for the scene the drawing area shows. The page would otherwise hold the
// drawing twice, once in the engine and once as the value of its record,
// which for a large drawing is the largest part of the page's memory; the
// engine keeps the scene as it was written instead (its records shared
// with the scene and its history), and the value reads them when it is
// read.
//
// A kept value is a plain object with the scene's keys in their order:
// `objects` is an accessor that reads the records from the engine each time
// it is read (JSON.stringify, a structured copy or a spread read it as
// any other key), the other keys are values. settleKeptScene reads the
// records into the value once and for all and lets the engine's copy go,
// as the collection of the value does.
import { pictureStore } from "./picture_store";
import type { Engine } from "./types";

export type KeptSceneValue = Record<string, unknown>;

const decoder = new TextDecoder();

interface Keeping {
  // Reads the records from the engine.
  read(): unknown[];
  // Lets the engine's copy go (once).
  drop(): void;
  token: object;
}

// The values still reading from the engine.
const keeping = new WeakMap<object, Keeping>();
// What lets the engine's copy go once a value is collected: nothing of the
// value itself, so that it can be collected.
const collected = new FinalizationRegistry<() => void>((drop) => drop());

// Keeps the scene as the engine would write it now and gives its value.
// `readable` says whether the engine can still be asked (not disposed);
// reading the records of a value whose engine cannot throws.
export function keptSceneValue(engine: Engine, readable: () => boolean): { value: KeptSceneValue; bytes: number } {
  const id = engine.keepScene();
  const frame = JSON.parse(engine.sceneFrame()) as KeptSceneValue;
  let dropped = false;
  const drop = () => {
    if (dropped) return;
    dropped = true;
    if (readable()) engine.dropKeptScene(id);
  };
  const read = (): unknown[] => {
    if (dropped || !readable()) throw new Error("The drawing area that kept this scene is closed.");
    const text = decoder.decode(engine.keptSceneBytes(id));
    const scene = JSON.parse(text) as { objects: unknown[] };
    return pictureStore.fullRecords(scene).objects;
  };
  const value: KeptSceneValue = {};
  for (const key of Object.keys(frame)) {
    if (key === "objects") Object.defineProperty(value, key, { get: read, enumerable: true, configurable: true });
    else value[key] = frame[key];
  }
  const token = {};
  keeping.set(value, { read, drop, token });
  collected.register(value, drop, token);
  // The length of its text as stored, the pictures' data in place of their
  // keys (there are none without pictures in the store).
  const bytes = pictureStore.size === 0 ? engine.keptSceneSize(id) : pictureStore.storedLength(engine.keptSceneBytes(id));
  return { value, bytes };
}

// Whether `value` still reads its records from the engine.
export function isKeptScene(value: unknown): boolean {
  return typeof value === "object" && value !== null && keeping.has(value);
}

// Reads the records of a kept value into it and lets the engine's copy go;
// nothing for any other value. The value reads the same before and after.
export function settleKeptScene(value: unknown): void {
  if (typeof value !== "object" || value === null) return;
  const k = keeping.get(value);
  if (!k) return;
  const objects = k.read();
  Object.defineProperty(value, "objects", { value: objects, writable: true, enumerable: true, configurable: true });
  keeping.delete(value);
  collected.unregister(k.token);
  k.drop();
}
