// Making and reading the share link of a drawing of 2,000 elements under
// Node.js: the whole link (JSON, gzip, base64, percent-encoding) and the
// whole reading (down to the checked scene). The drawing is the first
// 2,000 elements of a SceneJSON file when one is named (scripts/bench.sh
// passes the engine's generated scene), else a generated one.
//
//   node build/bench/share_link.bench.mjs [scene.json]
import { readFileSync } from "node:fs";

import { buildShareLink, readShareLink } from "../../store/share_link";
import { generatedScene } from "../../store/test_scenes";

const ELEMENTS = 2000;
const RUNS = 15;
const PAGE = "https://sketch.example/";

function drawing(file: string | undefined): { scene: Record<string, unknown>; from: string } {
  if (!file) return { scene: generatedScene(ELEMENTS), from: "generated" };
  const scene = JSON.parse(readFileSync(file, "utf8")) as { objects: unknown[] };
  return { scene: { ...scene, objects: scene.objects.slice(0, ELEMENTS) }, from: file };
}

function ms(samples: number[], q: number): string {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]!.toFixed(1);
}

const { scene, from } = drawing(process.argv[2]);
const count = (scene.objects as unknown[]).length;
const jsonBytes = Buffer.byteLength(JSON.stringify(scene));
const build: number[] = [];
const read: number[] = [];
let link = "";
for (let i = 0; i < RUNS; i++) {
  let t = performance.now();
  const built = buildShareLink(scene, i % 2 === 0, PAGE);
  build.push(performance.now() - t);
  if (!built.ok) throw new Error(built.message);
  link = built.link;
  t = performance.now();
  const back = readShareLink(new URL(link));
  read.push(performance.now() - t);
  if (!back || (back.scene.objects as unknown[]).length !== count) throw new Error("the link did not read back");
}
console.log(`share link, ${count} elements (${from}), ${(jsonBytes / 1e6).toFixed(2)} MB of SceneJSON, link ${(link.length / 1e6).toFixed(2)} M characters`);
console.log(`  make: first ${build[0]!.toFixed(1)} ms, median ${ms(build, 0.5)} ms, p95 ${ms(build, 0.95)} ms`);
console.log(`  read: first ${read[0]!.toFixed(1)} ms, median ${ms(read, 0.5)} ms, p95 ${ms(read, 0.95)} ms`);
