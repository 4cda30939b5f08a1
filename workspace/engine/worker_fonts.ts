// The page's font faces loaded into a worker: a worker sees none of the
// page's style sheets, so a worker that draws or measures text adds the
// faces to its own font set from the page's @font-face sources.
import type { FontSource } from "./sliced_raster";

interface FontScope {
  fonts?: FontFaceSet;
}

// Each face once, by its family, descriptors and source; settled when it
// has loaded or failed (a face that fails draws with the fallback, as on
// the page).
const faces = new Map<string, Promise<unknown>>();

// Whether this scope can take font faces at all.
export function canLoadFaces(scope: FontScope = self as unknown as FontScope): boolean {
  return !!scope.fonts && typeof FontFace === "function";
}

// Settles once every face has loaded or failed.
export function loadFontFaces(fonts: readonly FontSource[], scope: FontScope = self as unknown as FontScope): Promise<unknown> {
  const set = scope.fonts;
  if (!set || typeof FontFace !== "function") return Promise.resolve();
  const loads: Promise<unknown>[] = [];
  for (const face of fonts) {
    const key = `${face.family}|${face.style}|${face.weight}|${face.source}`;
    let load = faces.get(key);
    if (!load) {
      try {
        const made = new FontFace(face.family, face.source, { style: face.style, weight: face.weight });
        set.add(made);
        load = made.load().catch(() => undefined);
      } catch {
        load = Promise.resolve();
      }
      faces.set(key, load);
    }
    loads.push(load);
  }
  return Promise.all(loads);
}
