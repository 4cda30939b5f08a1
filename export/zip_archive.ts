// ZIP archives of the exports: the frames archive (PNG files, DEFLATE
// level 6) and the presentation package (entries stored without
// compression, the content types first), made with fflate.
import { zipSync, type Zippable } from "fflate";

export interface ArchiveEntry {
  name: string;
  data: Uint8Array;
}

// Archives beyond this are refused: ZIP without its 64-bit extension ends
// at 4 GiB, and a page cannot hold much more than this in one piece.
export const MAX_ARCHIVE_BYTES = 2 ** 31 - 1;
export const ARCHIVE_TOO_LARGE = "This archive would be too large to make.";
export const ARCHIVE_EMPTY = "There is nothing to put in this archive.";
export const ARCHIVE_BAD_NAME = "Could not create this output.";

// One archive of the entries, in their order. Names must be unique (the
// engine makes them so) and plain: no folder climbing, no absolute path.
export function zipArchive(entries: ArchiveEntry[], level: 0 | 6, mtime: Date): Uint8Array {
  if (entries.length === 0) throw new Error(ARCHIVE_EMPTY);
  let total = 0;
  const files: Zippable = {};
  const seen = new Set<string>();
  for (const e of entries) {
    const parts = e.name.split("/");
    if (
      e.name === "" ||
      e.name.startsWith("/") ||
      e.name.includes("\\") ||
      parts.some((p) => p === "" || p === "." || p === "..") ||
      seen.has(e.name.toLowerCase())
    ) {
      throw new Error(ARCHIVE_BAD_NAME);
    }
    seen.add(e.name.toLowerCase());
    total += e.data.length + 30 + 46 + 2 * e.name.length;
    if (total > MAX_ARCHIVE_BYTES) throw new Error(ARCHIVE_TOO_LARGE);
    files[e.name] = [e.data, { level, mtime }];
  }
  return zipSync(files, { level, mtime });
}

// The frames archive: one PNG per frame, named by the engine
// (ExportScene.frames().entryName).
export function framesArchive(frames: { entryName: string; png: Uint8Array }[], mtime: Date): Uint8Array {
  return zipArchive(
    frames.map((f) => ({ name: f.entryName, data: f.png })),
    6,
    mtime,
  );
}

// The presentation package: the engine's parts (exportPptxParts) and the
// slides' pictures (exportPptxMediaPath order), stored.
export function presentationPackage(
  parts: { path: string; text: string }[],
  media: Uint8Array[],
  mediaPath: (index: number) => string,
  mtime: Date,
): Uint8Array {
  const encoder = new TextEncoder();
  const entries: ArchiveEntry[] = parts.map((p) => ({ name: p.path, data: encoder.encode(p.text) }));
  media.forEach((png, i) => entries.push({ name: mediaPath(i), data: png }));
  return zipArchive(entries, 0, mtime);
}
