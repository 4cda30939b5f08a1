// Where the WebAssembly memory of a 10,000-element scene goes: the engine's
// report by kind after the load, and after 200 edits (a drag of one
// element, each a commit) and 200 undo and redo steps, under Node.js. The
// autosave's reads are made as the page makes them: the scene text the
// commit wrote and the thumbnail's display list in steps, handed over in
// parts.
// Usage: node wasm_memory_bench.mjs <engine dir> <scene.json>
import { readFileSync } from 'node:fs';

import { loadEngine } from './wasm_node.mjs';

const [engineDir, scenePath] = process.argv.slice(2);
const { engine, platform } = await loadEngine(engineDir);
// The page takes a picture's display list in parts as it is made.
Object.assign(platform, { rasterizePng: () => 'data:image/png;base64,', rasterizePart() {}, dropRasterParts() {} });
const e = new engine.Engine(platform);
const bytes = new TextEncoder().encode(readFileSync(scenePath, 'utf8'));
e.inputBuffer(bytes.length).set(bytes);
e.loadInput(bytes.length, (err) => { if (err) throw new Error(err); });
// The autosave's reads, as the page makes them.
const autosave = () => {
  e.committedSceneBytes().slice();
  const [left, top, width, height] = e.contentBounds();
  const side = Math.max(width, height) + 48;
  e.beginRegionRender(left - 24, top - 24, side, side, 240 / side);
  while (e.stepRegionRender(8) === 0);
};
autosave();
const afterLoad = JSON.parse(e.memoryReport());

const input = (x, y, buttons) => ({ clientX: x, clientY: y, localX: x, localY: y, button: 0, buttons, shift: false,
  ctrl: false, meta: false, alt: false, pointerType: 'mouse', isPrimary: true, pressure: 0.5 });
for (let i = 0; i < 200; i++) {
  // Drag the rectangle at the top-left corner by its outline and release.
  e.pointerDown(input(i % 2 ? 6 : 1, 30, 1));
  e.pointerMove(input(i % 2 ? 1 : 6, 30, 1));
  e.pointerUp(input(i % 2 ? 1 : 6, 30, 0));
  if (i % 20 === 19) autosave();
}
for (let i = 0; i < 100; i++) e.undo(() => {});
for (let i = 0; i < 100; i++) e.redo(() => {});
autosave();
const afterHistory = JSON.parse(e.memoryReport());

const mb = (n) => `${(n / 1048576).toFixed(1)} MB`;
const rows = [
  ['elements and their caches', 'elementBytes'],
  ['record texts of the scene', 'sceneRecordBytes'],
  ['record texts only the history holds', 'historyRecordBytes'],
  ['history lists', 'historyListBytes'],
  ['grid index', 'gridIndexBytes'],
  ['display lists kept', 'displayListBytes'],
  ['text buffers to the page', 'exchangeBytes'],
  ['in use, all', 'allocatedBytes'],
  ['free in the allocator', 'allocatorFreeBytes'],
  ["the allocator's peak", 'allocatorPeakBytes'],
  ['linear memory', 'linearMemoryBytes'],
];
console.log(`WebAssembly memory of ${afterLoad.elements} elements | after the load | after 200 edits and 200 undo and redo steps`);
console.log('|---|---|---|');
for (const [name, key] of rows) console.log(`| ${name} | ${mb(afterLoad[key])} | ${mb(afterHistory[key])} |`);
console.log(`| records, snapshots | ${afterLoad.records}, ${afterLoad.snapshots} | ${afterHistory.records}, ${afterHistory.snapshots} |`);
e.delete();
