// Share links in the workspace: copying a link of the drawing to the
// clipboard, and opening the link a page was started with.
//
// A link is read and checked whole before anything is made of it. An
// editable link is loaded into the engine first; only a drawing the engine
// took is stored as the new scene "Shared sketch", and only then is the
// link taken out of the address. A read-only link is shown in the
// read-only view and stored nowhere. A link that cannot be read opens
// nothing: the stored scenes open as without it, the fragment stays in the
// address, and a toast says so.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { randomId, showToast, type Store, type ToastSlot } from "../workspace/ui";
import { commitSceneList, loadSceneRecord, type StoreHost } from "./session";
import {
  EDITABLE_LINK_COPIED,
  LARGE_SKETCH_ELEMENTS,
  LARGE_SKETCH_WARNING,
  LINK_COPY_FAILED,
  READ_ONLY_LINK_COPIED,
  SHARE_LINK_MARK,
  buildShareLink,
  readShareLink,
  sharedSketchRecord,
  type SharedSketch,
} from "./share_link";

export const SHARE_LINK_UNREADABLE = "This share link could not be opened — it is incomplete or damaged.";

// What copying a link needs of the engine.
export type ShareEngine = Pick<DrawingEngine, "count" | "toSceneJSON">;

export interface ShareHost {
  state: Store<ToastSlot>;
  engine(): ShareEngine | null;
}

export interface TextClipboard {
  writeText(text: string): Promise<void>;
}

function pageClipboard(): TextClipboard | null {
  return typeof navigator !== "undefined" && navigator.clipboard ? navigator.clipboard : null;
}

// Copies a link of the drawing (read-only or editable) to the clipboard
// and says by toast how it went. A link too long to open is not copied.
export async function copyShareLink(
  host: ShareHost,
  readonly: boolean,
  clipboard: TextClipboard | null = pageClipboard(),
  href: string = typeof location === "undefined" ? "http://localhost/" : location.href,
): Promise<void> {
  const engine = host.engine();
  if (!engine) return;
  if (engine.count() > LARGE_SKETCH_ELEMENTS) showToast(host.state, LARGE_SKETCH_WARNING);
  const built = buildShareLink(engine.toSceneJSON(), readonly, href);
  if (!built.ok) {
    showToast(host.state, built.message);
    return;
  }
  try {
    if (!clipboard) throw new Error("no clipboard");
    await clipboard.writeText(built.link);
  } catch {
    showToast(host.state, LINK_COPY_FAILED);
    return;
  }
  showToast(host.state, readonly ? READ_ONLY_LINK_COPIED : EDITABLE_LINK_COPIED);
}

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

// What the address holds: no link, a link that could not be read, or the
// drawing of a link.
export type AddressLink = { kind: "none" } | { kind: "unreadable" } | { kind: "sketch"; sketch: SharedSketch };

export function linkInAddress(address: PageAddress | null): AddressLink {
  if (!address || !address.hash.includes(SHARE_LINK_MARK)) return { kind: "none" };
  const sketch = readShareLink(address);
  // "#sketch=" with nothing after it is no link at all.
  if (sketch === null) return /#sketch=(?!&|$)/.test(address.hash) ? { kind: "unreadable" } : { kind: "none" };
  return { kind: "sketch", sketch };
}

// Opens the drawing of a link as the session's first scene. Gives false
// when the engine could not load it: nothing was stored, the address keeps
// the link, and the caller opens the stored scenes instead.
export async function openSharedSketch(host: StoreHost, sketch: SharedSketch, address: PageAddress): Promise<boolean> {
  const engine = host.engine();
  if (!engine) return false;
  const { refs } = host;
  if (sketch.readonly) {
    refs.loadingScene = true;
    try {
      await engine.loadSceneJSON(JSON.stringify(sketch.scene));
    } catch {
      return false;
    } finally {
      refs.loadingScene = false;
    }
    // The engine holds no stored scene's content: nothing is flushed.
    refs.loadedSceneId = null;
    engine.setViewOnly(true);
    host.state.update({ viewOnly: true });
    address.replace(address.pathname);
    return true;
  }
  const record = sharedSketchRecord(sketch.scene, { gridMode: engine.gridMode, gridSize: engine.gridSize, background: engine.background }, randomId(10));
  try {
    await loadSceneRecord(host, record);
  } catch {
    return false;
  }
  void commitSceneList(host, [record, ...refs.sceneRecords]);
  address.replace(address.pathname);
  return true;
}
