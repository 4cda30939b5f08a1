// Sketch files: ".quilorasketch", the JSON text of one scene record.

// What the hidden sketch-file input accepts.
export const sketchFileAccept = ".quilorasketch,application/json";

// The hidden sketch-file input's choice. Opening sketch files comes with
// the scene store; until then the choice is dropped and the input cleared.
export function takeChosenSketchFile(input: HTMLInputElement): void {
  input.value = "";
}
