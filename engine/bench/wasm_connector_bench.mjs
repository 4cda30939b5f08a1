// Times connector upkeep in the WebAssembly build under Node.js: pointer
// moves of a shape with 20 bound arrows in a 10,000-element scene with
// 1,000 bound arrows, and the commit at the release.
// Usage: node wasm_connector_bench.mjs <engine dir> <scene.json written by connector_bench>
import { readFileSync } from 'node:fs';

import { loadEngine } from './wasm_node.mjs';

const [engineDir, scenePath] = process.argv.slice(2);
const { engine, platform } = await loadEngine(engineDir);
const e = new engine.Engine(platform);
const bytes = new TextEncoder().encode(readFileSync(scenePath, 'utf8'));
e.inputBuffer(bytes.length).set(bytes);
e.loadInput(bytes.length, (err) => { if (err) throw new Error(err); });
// A stored scene shows its connectors as saved; the first commit re-fits.
e.commit();

const input = (x, y, buttons) => ({ clientX: x, clientY: y, localX: x, localY: y, button: 0, buttons, shift: false,
  ctrl: false, meta: false, alt: false, pointerType: 'mouse', isPrimary: true, pressure: 0.5 });
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const steps = [];
const commits = [];
// The dragged shape's body is at (0, 0)-(80, 60); it is taken near its
// top-left corner, away from the arrows that end on its sides.
// Each drag ends 7 by 5 units away; the next one goes back.
for (let i = 0; i < 15; i++) {
  const s = i % 2 ? -1 : 1;
  e.pointerDown(input(12, 10, 1));
  for (let k = 1; k <= 9; k++) {
    const t0 = performance.now();
    e.pointerMove(input(12 + s * (k % 2) * 7, 10 + s * (k % 2) * 5, 1));
    steps.push(performance.now() - t0);
  }
  const t0 = performance.now();
  e.pointerUp(input(12 + s * 7, 10 + s * 5, 0));
  commits.push(performance.now() - t0);
}
console.log(`WebAssembly connector upkeep: drag step ${median(steps).toFixed(2)} ms, commit ${median(commits).toFixed(1)} ms (median)`);
e.delete();
