// Share links in the workspace: copying a link of the drawing to the
// clipboard. The session start opens the link a page was started with
// (openSharedSketch in session.ts).
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { showToast, type Store, type ToastSlot } from "../workspace/ui";
import { EDITABLE_LINK_COPIED, LARGE_SKETCH_ELEMENTS, LARGE_SKETCH_WARNING, LINK_COPY_FAILED, READ_ONLY_LINK_COPIED } from "./share_text";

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
  // The codec is loaded with the first link made.
  const { buildShareLink } = await import("./share_link");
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
