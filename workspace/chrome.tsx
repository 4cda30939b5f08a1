// The workspace chrome above the canvas area: the header with the file
// menu, the drawing dock with its More popover, and the canvas controls
// with the canvas settings. The chrome holds the one open popover of its
// menus; a pointer-down outside the chrome or Escape anywhere closes it.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { saveStatusText, type SaveState } from "../store";
import { BrandWordmark, icons } from "./ui";
import { dockSeparators, dockTools, dockKeyText, moreTools, toolTitle, type ToolChoice, type ToolEntry } from "./tools";

// The chrome's one popover slot: the file menu, the More popover or the
// canvas settings.
export type ChromePopover = "file" | "tools" | "canvas" | null;

export type GridMode = "off" | "dot" | "line";

// The property on the html element that holds the dock's lower edge in
// window pixels.
export const DOCK_BOTTOM = "--dock-bottom";

// The grid spacings offered, in scene units.
export const gridSizes = [5, 10, 20, 50] as const;

// The snap reaches offered, in screen pixels.
export const snapReachChoices: readonly { label: string; reach: number }[] = [
  { label: "Precise", reach: 8 },
  { label: "Loose", reach: 14 },
  { label: "Wide", reach: 22 },
];

// The paper swatches, in the paper table's order.
export const paperSwatches: readonly { id: string; colour: string }[] = [
  { id: "quilora", colour: "#000000" },
  { id: "black", colour: "#000000" },
  { id: "grey", colour: "#808080" },
  { id: "white", colour: "#ffffff" },
  { id: "parchment", colour: "#f5e6c8" },
  { id: "blueprint", colour: "#0d2b5e" },
  { id: "legal", colour: "#f5f0d0" },
];

// The product's one-line tagline, as the entry page's description gives it
// too; with " · v1.0" it stays within the wordmark's width.
export const TAGLINE = "Room for big ideas";
export const SIBLING_PRODUCT_URL = "https://quilora.app/2d";
export const DESKTOP_DOWNLOAD_URL = "https://quilora.app/sketch/download";

export type SaveStateValue = SaveState;

// What the scene-name field hands on when it loses the focus: its text
// without surrounding blanks, or the kept name when that leaves nothing.
export function renamedText(fieldText: string, sceneName: string): string {
  return fieldText.trim() || sceneName;
}

// A handler whose target is not part of the workspace yet is null: its
// control is shown disabled.
type Later<T extends (...args: never[]) => void> = T | null;

export interface WorkspaceChromeProps {
  // The engine's tool as the root last read it.
  tool: string;
  // Picks a tool of the dock or the More popover.
  onPick: (id: ToolChoice) => void;
  viewOnly: boolean;
  sceneName: string;
  onRename: (name: string) => void;
  saveState: SaveStateValue;
  onCommands: Later<() => void>;
  onLibrary: Later<() => void>;
  libraryOpen: boolean;
  theme: "dark" | "light";
  onToggleTheme: () => void;
  // Absent inside the desktop program.
  onShare?: Later<(readOnly: boolean) => void>;
  onExport: Later<() => void>;
  // The file menu's export entries: the export dialog in its last mode,
  // the dialog on its print tab, the drawing as a picture on the clipboard.
  onExportDrawing?: Later<() => void>;
  onPrint?: Later<() => void>;
  onCopyPng?: Later<() => void>;
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  gridMode: string;
  onCycleGrid: () => void;
  gridSize: number;
  onGridSize: (size: number) => void;
  snapEnabled: boolean;
  onToggleSnap: () => void;
  snapRadius: number;
  onSnapRadius: (reach: number) => void;
  background: string;
  onBackground: (id: string) => void;
  isDesktop: boolean;
  // Given only inside the desktop program outside the read-only view.
  onHome?: () => void;
  onSave: Later<() => void>;
  onOpen: Later<() => void>;
  onShortcuts: Later<() => void>;
  onClear: () => void;
}

export function WorkspaceChrome(props: WorkspaceChromeProps) {
  const { tool, onPick, viewOnly } = props;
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

  // The dock's lower edge, for the style sheet: the regions under the
  // dock (the scene panel, the library panel, the read-only banner) start
  // below it, however many rows it takes.
  useLayoutEffect(() => {
    const dock = rootRef.current?.querySelector(".drawing-dock");
    const html = rootRef.current?.ownerDocument.documentElement;
    if (!dock || !html) return;
    const publish = () => html.style.setProperty(DOCK_BOTTOM, `${Math.ceil(dock.getBoundingClientRect().bottom)}px`);
    publish();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(publish) : null;
    observer?.observe(dock);
    window.addEventListener("resize", publish);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", publish);
      html.style.removeProperty(DOCK_BOTTOM);
    };
  }, []);

  return (
    <div ref={rootRef} class="workspace-chrome">
      <WorkspaceHeader {...props} fileOpen={openPopover === "file"} onToggleFile={() => toggle("file")} />
      {openPopover === "file" && <FileMenu {...props} close={() => setOpenPopover(null)} />}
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
      <CanvasControls {...props} settingsOpen={openPopover === "canvas"} onToggleSettings={() => toggle("canvas")} />
      {openPopover === "canvas" && <CanvasSettings {...props} />}
    </div>
  );
}

function themeSwitchText(theme: "dark" | "light"): string {
  return `Switch to ${theme === "dark" ? "light" : "dark"} theme`;
}

function themeIcon(theme: "dark" | "light") {
  return theme === "dark" ? icons.sun : icons.moon;
}

// Shown on a control whose target is not part of the workspace yet.
const NOT_YET = "Not available yet";

interface HeaderProps extends WorkspaceChromeProps {
  fileOpen: boolean;
  onToggleFile: () => void;
}

function WorkspaceHeader(props: HeaderProps) {
  const { viewOnly, theme, fileOpen, onToggleFile, onCommands, onLibrary, libraryOpen, onShare, onExport, onToggleTheme } = props;
  return (
    <header class="workspace-header">
      <div class="brand-section">
        <button
          type="button"
          class="brand-mark"
          title="File and workspace"
          aria-label="File and workspace"
          aria-expanded={fileOpen ? "true" : "false"}
          onClick={onToggleFile}
        >
          <img src="./icon.svg" alt="" width={32} height={32} />
        </button>
        <span class="brand-name">
          <BrandWordmark />
          <small>{`${TAGLINE} · v1.0`}</small>
        </span>
        <div class="header-divider" />
        <div class="document-meta">
          <SceneNameField sceneName={props.sceneName} disabled={viewOnly} onRename={props.onRename} />
          <span class="save-state">
            <i class={props.saveState === "saved" ? "saved-dot" : "saving-dot"} />
            {saveStatusText(props.saveState, viewOnly)}
          </span>
        </div>
      </div>
      <div class="header-actions">
        <button
          type="button"
          class="command-trigger"
          aria-label="Find a tool or action"
          title={onCommands ? "Find a tool or action (Ctrl+K)" : NOT_YET}
          disabled={!onCommands}
          onClick={() => onCommands?.()}
        >
          {icons.search}
          <span>Find a tool or action</span>
          <kbd>Ctrl K</kbd>
        </button>
        <button
          type="button"
          class={libraryOpen ? "btn library-trigger selected" : "btn library-trigger"}
          aria-label="Library"
          title={onLibrary ? undefined : NOT_YET}
          disabled={viewOnly || !onLibrary}
          onClick={() => onLibrary?.()}
        >
          {icons.library}
          <span>Library</span>
        </button>
        <button type="button" class="tool-btn theme-trigger" title={themeSwitchText(theme)} aria-label={themeSwitchText(theme)} onClick={onToggleTheme}>
          {themeIcon(theme)}
        </button>
        {onShare !== undefined && (
          <button
            type="button"
            class="btn share-trigger"
            title={onShare ? "Copy share link · Shift+click for read-only" : NOT_YET}
            disabled={!onShare}
            onClick={(e) => onShare?.(e.shiftKey)}
          >
            {icons.share}
            <span>Share</span>
          </button>
        )}
        <button
          type="button"
          class="btn btn-primary export-trigger"
          title={onExport ? undefined : NOT_YET}
          disabled={!onExport}
          onClick={() => onExport?.()}
        >
          {icons.export}
          <span>Export</span>
        </button>
      </div>
    </header>
  );
}

interface SceneNameFieldProps {
  sceneName: string;
  disabled: boolean;
  onRename: (name: string) => void;
}

function SceneNameField({ sceneName, disabled, onRename }: SceneNameFieldProps) {
  const ref = useRef<HTMLInputElement>(null);
  // A new name drops an edit in progress.
  useEffect(() => {
    if (ref.current) ref.current.value = sceneName;
  }, [sceneName]);
  return (
    <input
      ref={ref}
      aria-label="Scene name"
      defaultValue={sceneName}
      disabled={disabled}
      onKeyDown={(e) => {
        if (e.key === "Enter") e.currentTarget.blur();
        else if (e.key === "Escape") {
          e.currentTarget.value = sceneName;
          e.currentTarget.blur();
        }
      }}
      onBlur={(e) => {
        const name = renamedText(e.currentTarget.value, sceneName);
        e.currentTarget.value = name;
        onRename(name);
      }}
    />
  );
}

function FileMenu(props: WorkspaceChromeProps & { close: () => void }) {
  const { viewOnly, theme, close, onCommands, onHome, onSave, onOpen, onShortcuts, onClear, isDesktop, onToggleTheme } = props;
  const { onExportDrawing = null, onPrint = null, onCopyPng = null } = props;
  // Closes the menu, then runs the item's handler.
  const closing = (run: (() => void) | null | undefined) => () => {
    close();
    run?.();
  };
  return (
    <div class="chrome-popover file-menu" role="menu" aria-label="File and workspace">
      <div class="popover-heading">Your workspace</div>
      <button type="button" disabled={!onCommands} title={onCommands ? undefined : NOT_YET} onClick={closing(onCommands)}>
        {icons.search}
        Find a tool or action
        <kbd>Ctrl K</kbd>
      </button>
      <button type="button" onClick={onToggleTheme}>
        {themeIcon(theme)}
        {themeSwitchText(theme)}
      </button>
      {onHome && (
        <button type="button" onClick={closing(onHome)}>
          {icons.home}
          All scenes
        </button>
      )}
      <button type="button" disabled={!onSave} title={onSave ? undefined : NOT_YET} onClick={closing(onSave)}>
        {icons.export}
        Save sketch file
        <kbd>Ctrl S</kbd>
      </button>
      <button type="button" disabled={viewOnly || !onOpen} title={onOpen ? undefined : NOT_YET} onClick={closing(onOpen)}>
        {icons.import}
        Open sketch file
        <kbd>Ctrl O</kbd>
      </button>
      <button type="button" disabled={!onExportDrawing} title={onExportDrawing ? undefined : NOT_YET} onClick={closing(onExportDrawing)}>
        {icons.export}
        Export drawing
        <kbd>Ctrl Shift E</kbd>
      </button>
      <button type="button" disabled={!onPrint} title={onPrint ? undefined : NOT_YET} onClick={closing(onPrint)}>
        {icons.export}
        Print
        <kbd>Ctrl P</kbd>
      </button>
      <button type="button" disabled={!onCopyPng} title={onCopyPng ? undefined : NOT_YET} onClick={closing(onCopyPng)}>
        {icons.export}
        Copy as PNG
        <kbd>Ctrl Shift C</kbd>
      </button>
      <button type="button" disabled={!onShortcuts} title={onShortcuts ? undefined : NOT_YET} onClick={closing(onShortcuts)}>
        {icons.keyboard}
        Keyboard shortcuts
        <kbd>?</kbd>
      </button>
      <div class="menu-rule" />
      <a href={SIBLING_PRODUCT_URL} target="_blank" rel="noopener noreferrer">
        {icons.external}
        Open Quilora 2D
      </a>
      {!isDesktop && (
        <a href={DESKTOP_DOWNLOAD_URL} target="_blank" rel="noopener noreferrer">
          {icons.external}
          Get the desktop app
        </a>
      )}
      <div class="menu-rule" />
      <button type="button" class="danger-action" disabled={viewOnly} onClick={closing(onClear)}>
        {icons.trash}
        Clear canvas
      </button>
      <div class="menu-footnote">A little space for your next big idea.</div>
    </div>
  );
}

interface CanvasControlsProps extends WorkspaceChromeProps {
  settingsOpen: boolean;
  onToggleSettings: () => void;
}

function CanvasControls({ viewOnly, canUndo, canRedo, onUndo, onRedo, settingsOpen, onToggleSettings }: CanvasControlsProps) {
  return (
    <div class="canvas-controls">
      <button type="button" class="tool-btn" title="Undo (Ctrl+Z)" aria-label="Undo" disabled={!canUndo || viewOnly} onClick={onUndo}>
        {icons.undo}
      </button>
      <button type="button" class="tool-btn" title="Redo (Ctrl+Shift+Z)" aria-label="Redo" disabled={!canRedo || viewOnly} onClick={onRedo}>
        {icons.redo}
      </button>
      <div class="tool-sep" />
      <button
        type="button"
        class={settingsOpen ? "tool-btn active" : "tool-btn"}
        title="Canvas settings"
        aria-label="Canvas settings"
        aria-expanded={settingsOpen ? "true" : "false"}
        onClick={onToggleSettings}
      >
        {icons.sliders}
      </button>
    </div>
  );
}

function CanvasSettings(props: WorkspaceChromeProps) {
  const { gridMode, onCycleGrid, gridSize, onGridSize, snapEnabled, onToggleSnap, snapRadius, onSnapRadius, background, onBackground } = props;
  return (
    <div class="chrome-popover canvas-settings" aria-label="Canvas settings">
      <div class="popover-heading">Canvas settings</div>
      <button type="button" onClick={onCycleGrid}>
        {icons.gridDot}
        {" Grid "}
        <span>{gridMode}</span>
      </button>
      <div class="grid-size-options">
        {gridSizes.map((size) => (
          <button key={size} type="button" class={gridSize === size ? "selected" : undefined} onClick={() => onGridSize(size)}>
            {`${size}px`}
          </button>
        ))}
      </div>
      <button type="button" onClick={onToggleSnap}>
        {icons.magnet}
        {" Loose snap"}
        <span>{snapEnabled ? "On" : "Off"}</span>
      </button>
      <div class="popover-heading">Snap reach</div>
      <div class="grid-size-options">
        {snapReachChoices.map(({ label, reach }) => (
          <button
            key={reach}
            type="button"
            class={snapRadius === reach ? "selected" : undefined}
            aria-pressed={snapRadius === reach ? "true" : "false"}
            onClick={() => onSnapRadius(reach)}
          >
            {label}
          </button>
        ))}
      </div>
      <div class="snap-help">
        Corners, midpoints &amp; centers
        <br />
        Hold Ctrl / Cmd for free placement · M to toggle
      </div>
      <div class="popover-heading">Paper color</div>
      <div class="paper-colors">
        {paperSwatches.map(({ id, colour }) => (
          <PaperSwatch key={id} id={id} colour={colour} selected={background === id} onPick={onBackground} />
        ))}
      </div>
    </div>
  );
}

// The colour reaches the swatch through the style property, never as
// style text.
function PaperSwatch({ id, colour, selected, onPick }: { id: string; colour: string; selected: boolean; onPick: (id: string) => void }) {
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => ref.current?.style.setProperty("background", colour), [colour]);
  return (
    <button
      ref={ref}
      type="button"
      class={selected ? "selected" : undefined}
      title={id}
      aria-label={`Background: ${id}`}
      aria-pressed={selected ? "true" : "false"}
      onClick={() => onPick(id)}
    />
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
