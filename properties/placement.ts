// Where the floating properties panel goes: at the right edge of the
// window, at the height of the selection, clear of the header, the dock and
// the status bar.
import type { ScreenBounds } from "../workspace/engine/types";

export interface PanelPlacement {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
}

export const initialPlacement: PanelPlacement = Object.freeze({ top: 155, left: 0, width: 252, maxHeight: 500 });
export const PANEL_WIDTH = 252;
export const PANEL_GAP = 12;
export const FOOTER_FALLBACK = 52;
export const UNRENDERED_PANEL_HEIGHT = 240;
export const DOCK_FALLBACK_BOTTOM = 142;
export const EXIT_DELAY_MS = 110;

export function placeFloatingPanel(
  box: ScreenBounds,
  viewport: { width: number; height: number },
  panel: { width: number; height: number },
  topLimit: number,
  bottomReserve: number,
): PanelPlacement {
  const width = Math.min(panel.width, viewport.width - 24);
  const maxHeight = Math.max(64, viewport.height - topLimit - bottomReserve);
  const height = Math.min(panel.height, maxHeight);
  const left = Math.max(12, viewport.width - width - 16);
  const top = Math.max(topLimit, Math.min((box.top + box.bottom - height) / 2, viewport.height - bottomReserve - height));
  return { top, left, width, maxHeight };
}

export function samePlacement(a: PanelPlacement, b: PanelPlacement): boolean {
  return a.top === b.top && a.left === b.left && a.width === b.width && a.maxHeight === b.maxHeight;
}

// The top limit and bottom reserve from the page's header, dock and status
// bar (missing ones count 0, 0 and 52).
export function pageLimits(doc: Document): { topLimit: number; bottomReserve: number } {
  const bottom = (cls: string) => doc.querySelector(`.${cls}`)?.getBoundingClientRect().bottom ?? 0;
  const footer = doc.querySelector(".workspace-footer");
  const footerHeight = footer ? footer.getBoundingClientRect().height : FOOTER_FALLBACK;
  return { topLimit: Math.max(bottom("drawing-dock"), bottom("workspace-header")) + PANEL_GAP, bottomReserve: footerHeight + PANEL_GAP };
}

// The strip's top: 12 px under the dock.
export function stripTop(doc: Document): number {
  const dock = doc.querySelector(".drawing-dock");
  return (dock ? dock.getBoundingClientRect().bottom : DOCK_FALLBACK_BOTTOM) + PANEL_GAP;
}
