// The handwriting fonts: three families of the workspace's own in three
// cuts each, over the published "Patrick Hand" as the fallback of every
// stack. The style sheet declares the ten faces (web/styles/fonts.css);
// the start-up waits for all ten before the workspace is first shown.

// Family-name suffixes by lettering level 0, 1 and 2.
export const fontCuts = ["", " Sketch", " Rough"] as const;

const ownFamilies = ["Quilora Field", "Quilora Scribble", "Quilora Fast"] as const;

// The nine families of the own cuts, family by family, cut by cut.
export const ownFontFamilies: readonly string[] = ownFamilies.flatMap((family) => fontCuts.map((cut) => family + cut));

export const FALLBACK_FAMILY = "Patrick Hand";

export type FontKey = "field" | "scribble" | "hand" | "code" | "fast" | "aptos";

// The font-family list of each font choice, in this key order.
export const fontStacks: Readonly<Record<FontKey, string>> = Object.freeze({
  field: "'Quilora Field', 'Patrick Hand', cursive",
  scribble: "'Quilora Scribble', 'Patrick Hand', cursive",
  hand: "'Patrick Hand', 'Comic Sans MS', cursive",
  code: "'JetBrains Mono', 'Fira Code', monospace",
  fast: "'Quilora Fast', 'Patrick Hand', sans-serif",
  aptos: "'Aptos', 'Segoe UI', system-ui, sans-serif",
});

// A family's file inside fonts/: the name without spaces, then
// "-Regular.ttf".
export function fontFileName(family: string): string {
  return family.replace(/ /g, "") + "-Regular.ttf";
}

// The ten families the start-up loads: the fallback first.
export const preloadFamilies: readonly string[] = [FALLBACK_FAMILY, ...ownFontFamilies];

export interface FontLoader {
  load(font: string): Promise<unknown>;
}

// Asks for all ten families at 16 px at once and settles when every
// request has loaded or failed; a failure is not reported.
export async function preloadFonts(fonts: FontLoader): Promise<void> {
  const requests = preloadFamilies.map((family) => {
    try {
      return fonts.load(`16px "${family}"`);
    } catch (e) {
      return Promise.reject(e);
    }
  });
  await Promise.allSettled(requests);
}

// Settles once every style sheet linked from the document head is applied
// or has failed, so that the font faces it declares are known to the
// document's font set. A sheet that settled before this was called is
// taken as it is; the window's load event comes after every sheet.
export function styleSheetsSettled(doc: Document = document): Promise<void> {
  const links = Array.from(doc.querySelectorAll<HTMLLinkElement>('link[rel~="stylesheet"]'));
  const pending = links.filter((link) => link.sheet === null);
  if (pending.length === 0 || doc.readyState === "complete") return Promise.resolve();
  const win = doc.defaultView;
  return new Promise<void>((resolve) => {
    let left = pending.length;
    const one = () => {
      if (--left === 0) resolve();
    };
    for (const link of pending) {
      link.addEventListener("load", one, { once: true });
      link.addEventListener("error", one, { once: true });
    }
    win?.addEventListener("load", () => resolve(), { once: true });
  });
}
