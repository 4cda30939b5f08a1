// The canvas context menu with the two scale-reference actions, and the
// label with the approximate real size of the element under the pointer.
import type { ContextMenuTarget, HoverLabel } from "./root_state";

export const MENU_RESERVE_X = 220;
export const MENU_RESERVE_Y = 100;

// Where the menu box goes for a press at (x, y) in a window of the given
// inner size: at the press, pulled in so that it fits (no lower limit).
export function contextMenuPlace(x: number, y: number, innerWidth: number, innerHeight: number): { left: number; top: number } {
  return { left: Math.min(x, innerWidth - MENU_RESERVE_X), top: Math.min(y, innerHeight - MENU_RESERVE_Y) };
}

export interface CanvasContextMenuProps {
  menu: ContextMenuTarget;
  scaleActive: boolean;
  onSetScale: () => void;
  onClearScale: () => void;
  onClose: () => void;
}

const itemStyle = { width: "100%", justifyContent: "flex-start", border: "none", background: "transparent" };

export function CanvasContextMenu({ menu, scaleActive, onSetScale, onClearScale, onClose }: CanvasContextMenuProps) {
  const { left, top } = contextMenuPlace(menu.x, menu.y, window.innerWidth, window.innerHeight);
  return (
    <>
      <div
        class="context-menu-catcher"
        style={{ position: "fixed", inset: "0", zIndex: "998", background: "transparent" }}
        onMouseDown={(e) => {
          e.stopPropagation();
          onClose();
        }}
        onPointerDown={(e) => e.stopPropagation()}
        onContextMenu={(e) => {
          e.preventDefault();
          onClose();
        }}
      />
      <div
        class="context-menu"
        role="menu"
        style={{
          position: "fixed",
          left: `${left}px`,
          top: `${top}px`,
          zIndex: "999",
          minWidth: "200px",
          background: "var(--bg-elevated)",
          border: "1px solid var(--border)",
          borderRadius: "8px",
          boxShadow: "0 6px 24px #00000070",
          padding: "var(--space-2)",
          fontSize: "var(--text-sm)",
        }}
        onContextMenu={(e) => e.preventDefault()}
      >
        <button type="button" role="menuitem" class="btn" style={itemStyle} onClick={onSetScale}>
          Set as Scale Reference…
        </button>
        <button
          type="button"
          role="menuitem"
          class="btn"
          style={{ ...itemStyle, ...(scaleActive ? {} : { color: "var(--text-tertiary)" }) }}
          disabled={!scaleActive}
          onClick={onClearScale}
        >
          Clear Scale
        </button>
      </div>
    </>
  );
}

export function HoverSizeLabel({ hover }: { hover: HoverLabel }) {
  return (
    <div
      class="hover-size-label"
      style={{
        position: "fixed",
        left: `${hover.x + 14}px`,
        top: `${hover.y + 14}px`,
        zIndex: "997",
        pointerEvents: "none",
        background: "var(--bg-elevated)",
        border: "1px solid var(--border)",
        borderRadius: "6px",
        padding: "3px 8px",
        fontSize: "var(--text-xs)",
        fontFamily: "var(--font-mono)",
        color: "var(--text-secondary)",
        whiteSpace: "nowrap",
      }}
    >
      {hover.label}
    </div>
  );
}
