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

// What the panel keeps clear of: the lower edges of the dock and the
// header (null when missing), the status bar's height (null when missing)
// and the boxes of the other regions that can lie under the panel's column
// (the canvas controls, which move to the bottom of narrower windows).
export interface PageRegions {
  dockBottom: number | null;
  headerBottom: number | null;
  footerHeight: number | null;
  others: readonly ScreenBounds[];
}

// Regions besides the status bar that the panel's bottom keeps clear of.
export const REGIONS_BELOW = ["canvas-controls"] as const;

// The top limit: 12 px under the lower of the dock and the header. The
// bottom reserve: 12 px over the status bar, or over the highest region
// that lies below the top limit within the panel's column.
export function panelLimits(page: PageRegions, viewport: { width: number; height: number }): { topLimit: number; bottomReserve: number } {
  const topLimit = Math.max(page.dockBottom ?? 0, page.headerBottom ?? 0) + PANEL_GAP;
  const width = Math.min(PANEL_WIDTH, viewport.width - 24);
  const left = Math.max(12, viewport.width - width - 16);
  const right = left + width;
  let reserve = page.footerHeight ?? FOOTER_FALLBACK;
  for (const box of page.others) {
    if (box.top >= topLimit && box.left < right && box.right > left) reserve = Math.max(reserve, viewport.height - box.top);
  }
  return { topLimit, bottomReserve: reserve + PANEL_GAP };
}

// The regions whose boxes set the limits: a change of their sizes moves
// the panel.
export const PLACEMENT_REGIONS = ["drawing-dock", "workspace-header", "workspace-footer", ...REGIONS_BELOW] as const;

// The limits from the page's header, dock, status bar and the regions
// below the panel.
export function pageLimits(doc: Document): { topLimit: number; bottomReserve: number } {
  const box = (cls: string) => doc.querySelector(`.${cls}`)?.getBoundingClientRect() ?? null;
  const win = doc.defaultView ?? window;
  const others = REGIONS_BELOW.map(box).filter((b): b is DOMRect => b !== null && b.width > 0 && b.height > 0);
  return panelLimits(
    { dockBottom: box("drawing-dock")?.bottom ?? null, headerBottom: box("workspace-header")?.bottom ?? null, footerHeight: box("workspace-footer")?.height ?? null, others },
    { width: win.innerWidth, height: win.innerHeight },
  );
}

// The property on the html element that holds the tool strip's lower edge
// in window pixels while the strip shows.
export const STRIP_BOTTOM = "--strip-bottom";

// The strip's top: 12 px under the dock.
export function stripTop(doc: Document): number {
  const dock = doc.querySelector(".drawing-dock");
  return (dock ? dock.getBoundingClientRect().bottom : DOCK_FALLBACK_BOTTOM) + PANEL_GAP;
}
