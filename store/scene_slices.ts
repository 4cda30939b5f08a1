// Reads SceneJSON text in UTF-8 into the scene value in slices of a few
// milliseconds, each its own task, so that input goes on while a large
// scene is read. The engine says where its records begin and end; the
// value is the one JSON.parse of the whole text gives, keys in place.
import { SLICE_MS, nextTask } from "../workspace/engine/sliced_raster";

export type SceneValue = { objects: unknown[]; [key: string]: unknown };

// Records read in one parse: few enough for a slice to stop near its time.
const RECORDS_PER_PARSE = 200;

// The scene of `bytes`, or null when `cancelled` answered true between two
// slices. `ends` holds the offset at which the records of `objects` begin,
// then the one at which each ends; without it the text is read at once.
export async function readSceneInSlices(
  bytes: Uint8Array,
  ends: Uint32Array | null,
  cancelled: () => boolean = () => false,
  sliceMs = SLICE_MS,
): Promise<SceneValue | null> {
  const decoder = new TextDecoder();
  if (bytes.length === 0) return { objects: [] };
  if (!ends || ends.length === 0) return JSON.parse(decoder.decode(bytes)) as SceneValue;
  const count = ends.length - 1;
  const last = ends[count]!;
  // The scene around its records: the list of records is filled in after.
  const scene = JSON.parse(decoder.decode(bytes.subarray(0, ends[0])) + decoder.decode(bytes.subarray(last))) as SceneValue;
  const objects = scene.objects;
  let deadline = performance.now() + sliceMs;
  for (let i = 0; i < count; ) {
    const to = Math.min(count, i + RECORDS_PER_PARSE);
    // Records are separated by one comma; a record's own commas stay in it.
    const from = i === 0 ? ends[0]! : ends[i]! + 1;
    const records = JSON.parse(`[${decoder.decode(bytes.subarray(from, ends[to]))}]`) as unknown[];
    for (const r of records) objects.push(r);
    i = to;
    if (i < count && performance.now() >= deadline) {
      await nextTask();
      if (cancelled()) return null;
      deadline = performance.now() + sliceMs;
    }
  }
  return scene;
}
