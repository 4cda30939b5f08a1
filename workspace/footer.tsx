// The status bar under the canvas area: the zoom controls, the hint for
// the current tool, and the element count, the scale marker, the
// local-storage badge and the shortcut-help button. It keeps no state:
// the zoom buttons step from the zoom the root last read.
import { icons } from "./ui";

// One step of the zoom buttons (and of the zoom keys).
export const zoomStep = 1.2;

// The zoom read-out: the factor in percent, rounded halves upward.
export function zoomText(zoom: number): string {
  return `${Math.floor(zoom * 100 + 0.5)}%`;
}

export function countText(count: number): string {
  return `${count} ${count === 1 ? "element" : "elements"}`;
}

const shapeHint = "Drag to draw · Shift to constrain";

// What the current tool expects of the user.
export function footerHint(tool: string, hasSelection: boolean): string {
  if (tool === "bucket") return "Click inside a closed shape or loop · Ctrl + Z to undo";
  if (hasSelection) return "Drag to move · handles to resize · double-click notes to edit";
  switch (tool) {
    case "select":
      return "Hold Space + drag to move around";
    case "pencil":
      return "Let your thoughts wander. Drag to draw.";
    case "line":
    case "spline":
    case "polygon":
      return "Click to place points · Enter to finish";
    case "arrow":
      return "Click the arrowhead first, then the tail · connect to shapes";
    case "callout":
      return "Click the arrow tip, then the text location · type directly on the canvas";
    case "text":
      return "Click anywhere to start writing";
    default:
      return shapeHint;
  }
}

export interface WorkspaceFooterProps {
  tool: string;
  hasSelection: boolean;
  zoom: number;
  count: number;
  scaleActive: boolean;
  onZoom: (factor: number) => void;
  onResetZoom: () => void;
  onFit: () => void;
  // Absent while the shortcut help is not part of the workspace: the
  // button is then shown disabled.
  onHelp: (() => void) | null;
}

export function WorkspaceFooter({ tool, hasSelection, zoom, count, scaleActive, onZoom, onResetZoom, onFit, onHelp }: WorkspaceFooterProps) {
  return (
    <footer class="workspace-footer">
      <div class="zoom-controls">
        <button type="button" title="Zoom out" aria-label="Zoom out" onClick={() => onZoom(zoom / zoomStep)}>
          {icons.minus}
        </button>
        <button type="button" class="zoom-value" title="Reset zoom (Ctrl+0)" onClick={onResetZoom}>
          {zoomText(zoom)}
        </button>
        <button type="button" title="Zoom in" aria-label="Zoom in" onClick={() => onZoom(zoom * zoomStep)}>
          {icons.plus}
        </button>
        <div class="tool-sep" />
        <button type="button" title="Zoom to fit (Ctrl+Shift+H)" aria-label="Zoom to fit" onClick={onFit}>
          {icons.fit}
        </button>
      </div>
      <span class="footer-hint">{footerHint(tool, hasSelection)}</span>
      <div class="footer-meta">
        {scaleActive && <span class="scale-indicator">~ Scale active</span>}
        <span class="element-count">{countText(count)}</span>
        <span class="local-badge">
          <i />
          Local &amp; yours
        </span>
        <button
          type="button"
          class="help-button"
          title="Keyboard shortcuts (?)"
          aria-label="Keyboard shortcuts"
          disabled={!onHelp}
          onClick={() => onHelp?.()}
        >
          ?
        </button>
      </div>
    </footer>
  );
}
