// Times reading and writing the generated 10,000-element scene in the
// WebAssembly build, under Node.js, to set beside the native benchmark.
// Usage: node wasm_scene_bench.mjs <engine dir with qsengine.mjs> <scene.json>
import { readFileSync } from 'node:fs';

import { loadEngine } from './wasm_node.mjs';

const [engineDir, scenePath] = process.argv.slice(2);
const { engine, platform } = await loadEngine(engineDir);
const text = readFileSync(scenePath, 'utf8');

function best(runs, fn) {
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    min = Math.min(min, performance.now() - t0);
  }
  return min;
}

const view = new engine.SceneView(platform);
let error = null;
// The page hands the engine UTF-8 bytes and decodes the bytes it gets back.
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const readMs = best(10, () => {
  const bytes = encoder.encode(text);
  view.inputBuffer(bytes.length).set(bytes);
  view.loadInput(bytes.length, (e) => { error = e || null; });
});
if (error) throw new Error(error);
let written = '';
const writeMs = best(10, () => { written = decoder.decode(view.serializeBytes()); });
if (written !== text && written.length < text.length / 2) throw new Error('the written scene is incomplete');
const mb = text.length / 1e6;
console.log(`WebAssembly read  ${readMs.toFixed(1)} ms  ${(mb / (readMs / 1000)).toFixed(0)} MB/s`);
console.log(`WebAssembly write ${writeMs.toFixed(1)} ms  ${(written.length / 1e6 / (writeMs / 1000)).toFixed(0)} MB/s`);
view.delete();
