// Times a commit (the end of a drag) and an undo and a redo on a 10,000-
// element scene in the WebAssembly build under Node.js.
// Usage: node wasm_history_bench.mjs <engine dir> <scene.json>
import { readFileSync } from 'node:fs';

import { loadEngine } from './wasm_node.mjs';

const [engineDir, scenePath] = process.argv.slice(2);
const { engine, platform } = await loadEngine(engineDir);
const e = new engine.Engine(platform);
const bytes = new TextEncoder().encode(readFileSync(scenePath, 'utf8'));
e.inputBuffer(bytes.length).set(bytes);
e.loadInput(bytes.length, (err) => { if (err) throw new Error(err); });

const input = (x, y, buttons) => ({ clientX: x, clientY: y, localX: x, localY: y, button: 0, buttons, shift: false,
  ctrl: false, meta: false, alt: false, pointerType: 'mouse', isPrimary: true, pressure: 0.5 });
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const commits = [];
const undos = [];
for (let i = 0; i < 15; i++) {
  // Drag the rectangle at the top-left corner by its outline and release.
  e.pointerDown(input(i % 2 ? 6 : 1, 30, 1));
  e.pointerMove(input(i % 2 ? 1 : 6, 30, 1));
  const t0 = performance.now();
  e.pointerUp(input(i % 2 ? 1 : 6, 30, 0));
  commits.push(performance.now() - t0);
}
for (let i = 0; i < 10; i++) {
  let t0 = performance.now();
  e.undo(() => {});
  undos.push(performance.now() - t0);
  t0 = performance.now();
  e.redo(() => {});
  undos.push(performance.now() - t0);
}
console.log(`WebAssembly commit ${median(commits).toFixed(1)} ms, undo or redo ${median(undos).toFixed(1)} ms (median), history ${e.historyLength()}`);
e.delete();
