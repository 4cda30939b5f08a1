// The paper colours the engine knows, as the page needs them: the same
// table as the engine's own (engine/common/constants.cpp), in its order.
export const paperColours = [
  { id: "quilora", colour: "#000000" },
  { id: "black", colour: "#000000" },
  { id: "grey", colour: "#808080" },
  { id: "white", colour: "#ffffff" },
  { id: "parchment", colour: "#f5e6c8" },
  { id: "blueprint", colour: "#0d2b5e" },
  { id: "legal", colour: "#f5f0d0" },
] as const;

export type PaperColourId = (typeof paperColours)[number]["id"];

// The papers counted as light.
export const lightPapers: readonly PaperColourId[] = ["white", "parchment", "legal"];

export const defaultPaper: PaperColourId = "quilora";

export function isPaperColourId(value: unknown): value is PaperColourId {
  return paperColours.some((p) => p.id === value);
}

// A paper id read from stored data: one of the table, else the default
// paper, as the engine paints an id it does not know.
export function knownPaper(value: unknown): PaperColourId {
  return isPaperColourId(value) ? value : defaultPaper;
}

export function paperColour(id: PaperColourId): string {
  return paperColours.find((p) => p.id === id)?.colour ?? paperColours[0].colour;
}
