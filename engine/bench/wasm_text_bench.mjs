// Times loading a scene of 2,000 lettered texts into the WebAssembly
// engine under Node.js, to set beside the native text benchmark.
// Usage: node wasm_text_bench.mjs <engine dir with qsengine.mjs>
import { loadEngine } from './wasm_node.mjs';

const [engineDir] = process.argv.slice(2);
const { engine, platform } = await loadEngine(engineDir);
const objects = [];
for (let i = 0; i < 2000; i++) {
  objects.push({
    type: 'i-text', originX: 'left', originY: 'top', left: (i % 40) * 150, top: Math.floor(i / 40) * 40, fontSize: 16,
    text: `Text number ${i} here`, qsId: `t${i}`, qsKind: 'text', qsTextFont: 'field', qsTextRoughness: 2,
  });
}
const scene = JSON.stringify({ objects });
let best = Infinity;
for (let run = 0; run < 5; run++) {
  const e = new engine.Engine(platform);
  const t0 = performance.now();
  let error = null;
  e.loadSceneJSON(scene, (err) => { error = err || null; });
  const ms = performance.now() - t0;
  if (error) throw new Error(error);
  if (e.count() !== 2000) throw new Error(`loaded ${e.count()} texts`);
  best = Math.min(best, ms);
  e.dispose();
  e.delete();
}
console.log(`WebAssembly load of 2,000 lettered texts ${best.toFixed(1)} ms`);
