// The WebAssembly engine loaded under Node.js with the platform the
// benchmarks give it: fixed clocks and text measures, no pictures, no
// rendering, a 1440 x 900 host at one device pixel per CSS pixel.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export async function loadEngine(engineDir) {
  const { default: createQsEngine } = await import(pathToFileURL(path.join(engineDir, 'qsengine.mjs')).href);
  const engine = await createQsEngine({ wasmBinary: readFileSync(path.join(engineDir, 'qsengine.wasm')) });
  const platform = {
    now: () => Date.now(),
    monotonicMs: () => performance.now(),
    randomBytes: (n) => new Uint8Array(n),
    measureText: (font, t) => t.length * 8,
    graphemes: (t) => [...t],
    decodePicture: (id) => engine.pictureDecoded(id, -1, 0, 0),
    releasePicture() {},
    requestRender() {},
    hostRect: () => ({ left: 0, top: 0, width: 1440, height: 900 }),
    devicePixelRatio: () => 1,
  };
  return { engine, platform };
}
