// The workspace chrome above the canvas area: the drawing dock with its
// More popover. The chrome holds the one open popover of its menus; a
// pointer-down outside the chrome or Escape anywhere closes it.
import { useEffect, useRef, useState } from "preact/hooks";

import { icons } from "./ui";
import { dockSeparators, dockTools, dockKeyText, moreTools, toolTitle, type ToolChoice, type ToolEntry } from "./tools";

// The chrome's one popover slot: the file menu, the More popover or the
// canvas settings.
export type ChromePopover = "file" | "tools" | "canvas" | null;

export interface WorkspaceChromeProps {
  // The engine's tool as the root last read it.
  tool: string;
  // Picks a tool of the dock or the More popover.
  onPick: (id: ToolChoice) => void;
  viewOnly: boolean;
}

export function WorkspaceChrome({ tool, onPick, viewOnly }: WorkspaceChromeProps) {
  const [openPopover, setOpenPopover] = useState<ChromePopover>(null);
  const rootRef = useRef<HTMLDivElement>(null);
  const toggle = (which: Exclude<ChromePopover, null>) => setOpenPopover((open) => (open === which ? null : which));

  // Both in the bubbling phase: an event another component stops on its
  // way does not close the popover.
  useEffect(() => {
    const pointerDown = (e: PointerEvent) => {
      const root = rootRef.current;
      if (root && !(e.target instanceof Node && root.contains(e.target))) setOpenPopover(null);
    };
    const keyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpenPopover(null);
    };
    window.addEventListener("pointerdown", pointerDown);
    window.addEventListener("keydown", keyDown);
    return () => {
      window.removeEventListener("pointerdown", pointerDown);
      window.removeEventListener("keydown", keyDown);
    };
  }, []);

  return (
    <div ref={rootRef} class="workspace-chrome">
      <DrawingDock
        tool={tool}
        viewOnly={viewOnly}
        moreOpen={openPopover === "tools"}
        onPick={onPick}
        onToggleMore={() => toggle("tools")}
        onPickMore={(id) => {
          setOpenPopover(null);
          onPick(id);
        }}
      />
    </div>
  );
}

interface DrawingDockProps {
  tool: string;
  viewOnly: boolean;
  moreOpen: boolean;
  onPick: (id: ToolChoice) => void;
  onToggleMore: () => void;
  onPickMore: (id: ToolChoice) => void;
}

const dockRows = dockTools();

function DrawingDock({ tool, viewOnly, moreOpen, onPick, onToggleMore, onPickMore }: DrawingDockProps) {
  const moreActive = moreTools.some((row) => row.id === tool);
  return (
    <div class="drawing-dock" role="toolbar" aria-label="Drawing tools">
      {dockRows.map((row, n) => (
        <div key={row.id} class="dock-item">
          {dockSeparators.includes(n) && <div class="tool-sep" />}
          <ToolButton row={row} active={tool === row.id} disabled={viewOnly} onPick={onPick} />
        </div>
      ))}
      <div class="tool-sep" />
      <button
        type="button"
        class={moreActive ? "drawing-tool active" : "drawing-tool"}
        title="More drawing tools"
        aria-label="More drawing tools"
        aria-expanded={moreOpen ? "true" : "false"}
        onClick={onToggleMore}
      >
        {icons.plus}
        <span class="tool-key">More</span>
      </button>
      {moreOpen && (
        <div class="chrome-popover more-tools">
          {moreTools.map((row) => (
            <button key={row.id} type="button" disabled={viewOnly} onClick={() => onPickMore(row.id)}>
              {icons[row.icon]}
              {row.label}
              <kbd>{row.key}</kbd>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

interface ToolButtonProps {
  row: ToolEntry;
  active: boolean;
  disabled: boolean;
  onPick: (id: ToolChoice) => void;
}

function ToolButton({ row, active, disabled, onPick }: ToolButtonProps) {
  const title = toolTitle(row);
  return (
    <button
      type="button"
      class={active ? "drawing-tool active" : "drawing-tool"}
      title={title}
      aria-label={title}
      aria-pressed={active ? "true" : "false"}
      disabled={disabled}
      onClick={() => onPick(row.id)}
    >
      {icons[row.icon]}
      <span class="tool-key">{dockKeyText(row)}</span>
    </button>
  );
}
