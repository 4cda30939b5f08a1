// The engine as the page sees it: the emscripten module that
// build/wasm/qsengine.mjs makes, and the platform object the engine calls
// back into for what only the page can give.

// What the engine asks of the page. One object per SceneView.
export interface EnginePlatform {
  // Epoch milliseconds.
  now(): number;
  // Monotonic milliseconds.
  monotonicMs(): number;
  // `count` cryptographically random bytes.
  randomBytes(count: number): Uint8Array;
  // Advance width in px of `text` set in the CSS font shorthand `font`.
  measureText(font: string, text: string): number;
  // The extended grapheme clusters of `text`, in order.
  graphemes(text: string): string[];
  // Decodes a picture data URL; answers later through
  // EngineModule.pictureDecoded with the same request id.
  decodePicture(requestId: number, dataUrl: string): void;
  // The engine no longer refers to the picture with this handle.
  releasePicture(handle: number): void;
  // Asks for a render at the next animation frame.
  requestRender(): void;
}

// A scene held by the engine. Frees its wasm memory only through delete().
export interface SceneView {
  // Replaces the scene with the SceneJSON text. `done` runs once, possibly
  // later (pictures decode asynchronously), with "" on success or a
  // sentence saying what is wrong.
  load(sceneJsonText: string, done: (error: string) => void): void;
  // A buffer of `size` bytes in wasm memory for UTF-8 SceneJSON text, then
  // loadInput reads its first `length` bytes as load does. Large scenes
  // cross quicker this way than as a string (see loadSceneText).
  inputBuffer(size: number): Uint8Array;
  loadInput(length: number, done: (error: string) => void): void;
  // The scene as SceneJSON text.
  serialize(): string;
  // The same as UTF-8 bytes, a view valid until the next engine call.
  serializeBytes(): Uint8Array;
  objectCount(): number;
  // Builds the display list for the base matrix (viewport × device pixel
  // ratio). The list starts with a Transform op of that matrix and a
  // MarkBase op, so it is replayed on a context whose transform is the
  // identity.
  render(a: number, b: number, c: number, d: number, e: number, f: number): void;
  // A view into wasm memory: valid only until the next engine call.
  displayOps(): Float64Array;
  displayStrings(): string[];
  delete(): void;
}

export interface SceneViewConstructor {
  new (platform: EnginePlatform): SceneView;
}

export interface EngineModule {
  // The shortest text that reads back as x, as String(x) gives it.
  numberText(x: number): string;
  // x with `decimals` digits after the point, as x.toFixed(decimals) gives it.
  fixedText(x: number, decimals: number): string;
  // The answer to EnginePlatform.decodePicture: handle -1 when the data was
  // no picture.
  pictureDecoded(requestId: number, handle: number, width: number, height: number): void;
  SceneView: SceneViewConstructor;
}

// The options the emscripten factory takes that the page uses.
export interface EngineModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, scriptDirectory: string) => string;
}

export type EngineModuleFactory = (options?: EngineModuleOptions) => Promise<EngineModule>;
