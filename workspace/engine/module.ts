import type { EngineModule, EngineModuleFactory, EngineModuleOptions } from "./types";

export interface LoadEngineOptions {
  // The wasm bytes, when the caller has them (Node reads the file itself).
  // Without them emscripten fetches qsengine.wasm from beside the module.
  wasmBinary?: ArrayBuffer | Uint8Array;
  // Absolute URL of qsengine.mjs. In the page it defaults to
  // ./assets/qsengine.mjs next to the document.
  moduleUrl?: string;
  // Told when the module aborts; the module is of no use after that.
  onAbort?: (what: unknown) => void;
}

// Where the page finds the engine: beside the document, not beside this
// bundle, so the URL is computed at run time and the bundler never sees it.
export function defaultModuleUrl(): string {
  if (typeof document === "undefined") {
    throw new Error("loadEngineModule: moduleUrl is required outside the page");
  }
  return new URL("./assets/qsengine.mjs", document.baseURI).href;
}

// Imports the emscripten factory and makes the module instance.
export async function loadEngineModule(options: LoadEngineOptions = {}): Promise<EngineModule> {
  const moduleUrl = options.moduleUrl ?? defaultModuleUrl();
  // A computed specifier keeps the engine out of the bundle.
  const imported = (await import(moduleUrl)) as { default?: unknown };
  const factory = imported.default;
  if (typeof factory !== "function") {
    throw new Error(`${moduleUrl} has no default export to make the engine with`);
  }
  const factoryOptions: EngineModuleOptions = {
    // The wasm file sits beside the module, wherever the module was served from.
    locateFile: (path) => new URL(path, moduleUrl).href,
  };
  if (options.wasmBinary !== undefined) factoryOptions.wasmBinary = options.wasmBinary;
  if (options.onAbort !== undefined) factoryOptions.onAbort = options.onAbort;
  return (factory as EngineModuleFactory)(factoryOptions);
}
