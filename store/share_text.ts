// What the store needs of share links beside their codec (share_link.ts,
// loaded when a link is made or found in the address): the limits, the
// messages, the shape of a link's drawing, the record an editable link is
// stored as, and the page address the session start reads it from.
import type { SceneRecord } from "./scene_storage";

export const SHARE_LINK_MARK = "#sketch=";
// Browsers carry addresses up to 2 MiB characters; no longer link is read.
export const MAX_SHARE_LINK_CHARS = 2 * 1024 * 1024;
// The longest link the workspace makes: one that opens within two seconds
// (see share_link.ts).
export const MAX_MADE_LINK_CHARS = 256 * 1024;
// The most UTF-8 bytes a link's drawing may inflate to.
export const MAX_SHARED_SCENE_BYTES = 64 * 1024 * 1024;
export const SHARE_GZIP_LEVEL = 6;

export const SHARED_SKETCH_NAME = "Shared sketch";
// Drawings with more elements than this warn that the link may be long.
export const LARGE_SKETCH_ELEMENTS = 100;
export const LARGE_SKETCH_WARNING = "Large sketch — the share link may be very long.";
export const READ_ONLY_LINK_COPIED = "Read-only link copied.";
export const EDITABLE_LINK_COPIED = "Editable link copied.";
export const LINK_COPY_FAILED = "Could not copy the link.";
export const LINK_TOO_LONG = "This sketch is too large for a share link, which holds at most 256 KB so that it opens within two seconds — save a sketch file instead.";

// The JSON object inside a link, keys in this order.
export interface SharePayload {
  v: 1;
  scene: Record<string, unknown>;
  readonly: boolean;
}

// What a link gives the session: a scene the engine can load.
export interface SharedSketch {
  scene: Record<string, unknown>;
  readonly: boolean;
}

// The record an editable link is stored as, on the receiver's grid and
// paper.
export function sharedSketchRecord(
  scene: Record<string, unknown>,
  paper: { gridMode: string; gridSize: number; background: string },
  id: string,
  now: number = Date.now(),
): SceneRecord {
  return {
    id,
    name: SHARED_SKETCH_NAME,
    created: now,
    modified: now,
    scene,
    gridMode: paper.gridMode,
    gridSize: paper.gridSize,
    background: paper.background,
    scale: null,
  };
}

export const SHARE_LINK_UNREADABLE = "This share link could not be opened — it is incomplete or damaged.";
export const SHARE_LINK_TOO_LONG = "This share link is longer than 2 MB, the most a link may hold, and was not opened — ask for a sketch file instead.";

// The page address as the session start reads and cleans it.
export interface PageAddress {
  hash: string;
  pathname: string;
  // Replaces the address by `path`, without a new history entry.
  replace(path: string): void;
}

export function windowAddress(): PageAddress | null {
  if (typeof window === "undefined" || typeof location === "undefined") return null;
  return {
    hash: location.hash,
    pathname: location.pathname,
    replace: (path) => history.replaceState(history.state, "", path),
  };
}

// What the address holds: no link, a link longer than any is read, a link
// that could not be read, or the drawing of a link.
export type AddressLink = { kind: "none" } | { kind: "too-long" } | { kind: "unreadable" } | { kind: "sketch"; sketch: SharedSketch };

