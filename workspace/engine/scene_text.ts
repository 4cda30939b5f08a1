// Moving SceneJSON text in and out of the engine as UTF-8 bytes: one copy
// into wasm memory instead of a character-by-character string crossing.
import type { SceneView } from "./types";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Loads SceneJSON text in place of the view's scene; resolves with "" on
// success or the sentence that says what is wrong.
export function loadSceneText(view: SceneView, text: string): Promise<string> {
  const bytes = encoder.encode(text);
  view.inputBuffer(bytes.length).set(bytes);
  return new Promise<string>((resolve) => view.loadInput(bytes.length, resolve));
}

// The view's scene as SceneJSON text.
export function sceneTextOf(view: SceneView): string {
  return decoder.decode(view.serializeBytes());
}
