// Sketch files: ".quilorasketch", the JSON text of one scene record.

// What the hidden sketch-file input accepts.
export const sketchFileAccept = ".quilorasketch,application/json";

// The hidden sketch-file input's choice. Opening sketch files comes with
// the scene store; until then the choice is dropped and the input cleared.
export function takeChosenSketchFile(input: HTMLInputElement): void {
  input.value = "";
}

// The texts of sketch files handed to the workspace (the desktop program's
// launch file and the files of its later starts), in the order they came.
// Opening them as scenes comes with sketch-file opening; until then each
// one is kept here for the life of the page.
export const heldSketchTexts: string[] = [];

export async function openSketchText(text: string, _fileName?: string): Promise<void> {
  heldSketchTexts.push(text);
}
