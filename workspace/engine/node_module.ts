// Loading the engine in Node, for tests. The page bundle never imports this.
import { randomBytes } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { loadEngineModule } from "./module";
import type { Engine, EngineModule, InteractivePlatform } from "./types";

// QS_ENGINE_DIR points the tests at another engine build.
export const ENGINE_DIR = path.resolve(process.cwd(), process.env.QS_ENGINE_DIR ?? "build/wasm");
export const ENGINE_MJS = path.join(ENGINE_DIR, "qsengine.mjs");
export const ENGINE_WASM = path.join(ENGINE_DIR, "qsengine.wasm");

// Why the engine cannot be loaded here, or "" when it can.
export function engineMissingReason(): string {
  const missing = [ENGINE_MJS, ENGINE_WASM].filter((file) => !existsSync(file));
  if (missing.length === 0) return "";
  const names = missing.map((f) => path.relative(process.cwd(), f)).join(", ");
  return `engine not built (${names} missing): build the engine first: scripts/build-wasm.sh`;
}

// The page's engine, or with `writers` the same engine with the exports'
// writers (qsexport).
export async function loadEngineInNode(writers = false): Promise<EngineModule> {
  const mjs = writers ? path.join(ENGINE_DIR, "qsexport.mjs") : ENGINE_MJS;
  const wasm = writers ? path.join(ENGINE_DIR, "qsexport.wasm") : ENGINE_WASM;
  // emscripten's Node support of this vintage expects CommonJS globals even
  // in its ES module output; give it the ones it reaches for.
  const g = globalThis as { require?: unknown; __dirname?: unknown };
  g.require ??= createRequire(pathToFileURL(mjs));
  g.__dirname ??= ENGINE_DIR;
  return loadEngineModule({
    moduleUrl: pathToFileURL(mjs).href,
    wasmBinary: readFileSync(wasm),
  });
}

// The interactive engine in Node, on a platform without a page: a host of
// the given size, text measured at half the font size a character, and
// nothing drawn. For tests of the engine's input handling.
export function nodeEngine(module: EngineModule, size: { width: number; height: number } = { width: 1200, height: 800 }): Engine {
  const start = performance.now();
  const platform: InteractivePlatform = {
    now: () => Date.now(),
    monotonicMs: () => performance.now() - start,
    randomBytes: (count) => new Uint8Array(randomBytes(count)),
    measureText: (font, text) => text.length * (Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1]) || 16) * 0.5,
    graphemes: (text) => Array.from(new Intl.Segmenter().segment(text), (s) => s.segment),
    decodePicture: (requestId) => module.pictureDecoded(requestId, -1, 0, 0),
    releasePicture: () => {},
    requestRender: () => {},
    setCursor: () => {},
    hostRect: () => ({ left: 0, top: 0, width: size.width, height: size.height }),
    devicePixelRatio: () => 1,
    showSnapHint: () => {},
    paintGrid: () => {},
    rasterizePng: () => "",
  };
  return new module.Engine(platform);
}
