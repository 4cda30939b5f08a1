// The two floating surfaces of the property controls: the properties panel
// beside the selection and the tool strip under the drawing dock.
import { render } from "preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { ElementRef } from "../workspace/engine/types";
import { icons } from "../workspace/ui";
import { PropertyControls } from "./controls";
import { EXIT_DELAY_MS, initialPlacement, pageLimits, placeFloatingPanel, samePlacement, stripTop, PANEL_WIDTH, PLACEMENT_REGIONS, STRIP_BOTTOM, UNRENDERED_PANEL_HEIGHT, type PanelPlacement } from "./placement";
import { stickyColors } from "./tables";

export type Phase = "entering" | "visible" | "exiting";

// Mounts a surface one frame before it shows as entering, shows it the
// frame after, and keeps it for 110 ms while it fades out.
export function useEnterExit(open: boolean): { mounted: boolean; phase: Phase } {
  const [mounted, setMounted] = useState(open);
  const [phase, setPhase] = useState<Phase>(open ? "visible" : "exiting");
  useEffect(() => {
    let frame = 0;
    let second = 0;
    let timer: ReturnType<typeof setTimeout> | 0 = 0;
    if (open) {
      frame = requestAnimationFrame(() => {
        setMounted(true);
        setPhase("entering");
        second = requestAnimationFrame(() => setPhase("visible"));
      });
    } else if (mounted) {
      frame = requestAnimationFrame(() => setPhase("exiting"));
      timer = setTimeout(() => setMounted(false), EXIT_DELAY_MS);
    }
    return () => {
      cancelAnimationFrame(frame);
      cancelAnimationFrame(second);
      if (timer) clearTimeout(timer);
    };
  }, [open, mounted]);
  return { mounted, phase };
}

// Pointer-downs inside a surface stay there: window listeners (such as the
// one closing a header popover) do not see them.
const keepPointer = (e: Event) => e.stopPropagation();

export interface PropertiesPanelProps {
  engine: DrawingEngine;
  tool: string;
  selection: readonly ElementRef[];
  tick: number;
  onClose: () => void;
  recentColors: readonly string[];
}

// The controls of a first selection run code the page has not run before,
// match styles, fonts and icons the page has not used yet: the browser
// compiles, matches and lays them out for the first time in the frame
// after the press that selected, and the first drag of a page would wait
// for it (some 50 ms on a large scene). Drawn once while the page is idle,
// for a shape, in a panel placed out of sight and laid out at once, all of
// that is done before the user's first press. Drawing reads the engine and
// changes nothing.
const WARM_SELECTION: readonly ElementRef[] = [{ index: -1, id: "", kind: "rectangle" }];
// The recent colours show only in the colour popups, which it leaves shut.
const NO_COLOURS: readonly string[] = [];

function useWarmControls(engine: DrawingEngine, open: boolean) {
  const done = useRef(false);
  useEffect(() => {
    // A selection made first compiled and laid out the controls itself.
    if (open) done.current = true;
    if (done.current) return;
    const idle = typeof requestIdleCallback === "function" ? requestIdleCallback : (fn: () => void) => setTimeout(fn, 200);
    const cancelIdle = typeof cancelIdleCallback === "function" ? cancelIdleCallback : clearTimeout;
    const handle = idle(() => {
      done.current = true;
      const host = document.createElement("div");
      host.className = "properties-panel-float";
      host.style.cssText = "position:fixed;left:-10000px;top:0;visibility:hidden;pointer-events:none";
      document.body.appendChild(host);
      render(<PropertyControls engine={engine} tool="select" selection={WARM_SELECTION} tick={0} recentColors={NO_COLOURS} />, host);
      // Laid out once, its styles matched, its fonts and icons taken in.
      host.getBoundingClientRect();
      render(null, host);
      host.remove();
    });
    return () => cancelIdle(handle as never);
  }, [engine, open]);
}

export function PropertiesPanel({ engine, tool, selection, tick, onClose, recentColors }: PropertiesPanelProps) {
  const open = selection.length > 0;
  useWarmControls(engine, open);
  const { mounted, phase } = useEnterExit(open);
  const [placement, setPlacement] = useState<PanelPlacement>(initialPlacement);
  const panelRef = useRef<HTMLDivElement>(null);
  const kept = useRef(placement);
  kept.current = placement;

  // What the placement reads of the page's layout: the panel's height and
  // the limits the regions around it set. They are read when the panel
  // opens or mounts, and again when the layout is up to date anyway: a
  // size observed of the panel or of the regions, a resize of the window.
  // A change of the selection (every step of a drag) places the panel
  // from them, without making the browser lay out the page in the middle
  // of the change; a change of the panel's height the same change brings
  // is observed before the frame is painted, and the panel placed again.
  const measured = useRef<{ height: number; topLimit: number; bottomReserve: number } | null>(null);
  const placeRef = useRef<(fresh: boolean) => void>(() => {});
  placeRef.current = (fresh) => {
    const box = engine.selectionScreenBounds();
    if (!box) return;
    const doc = panelRef.current?.ownerDocument ?? document;
    const win = doc.defaultView ?? window;
    if (fresh || !measured.current) {
      const height = panelRef.current ? panelRef.current.getBoundingClientRect().height : UNRENDERED_PANEL_HEIGHT;
      measured.current = { height, ...pageLimits(doc) };
    }
    const { height, topLimit, bottomReserve } = measured.current;
    const next = placeFloatingPanel(box, { width: win.innerWidth, height: win.innerHeight }, { width: PANEL_WIDTH, height }, topLimit, bottomReserve);
    if (!samePlacement(next, kept.current)) {
      kept.current = next;
      setPlacement(next);
    }
  };

  useLayoutEffect(() => {
    if (!open) {
      measured.current = null;
      return;
    }
    const place = () => placeRef.current(true);
    place();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(place) : null;
    if (panelRef.current) observer?.observe(panelRef.current);
    for (const cls of PLACEMENT_REGIONS) {
      const region = document.querySelector(`.${cls}`);
      if (region) observer?.observe(region);
    }
    window.addEventListener("resize", place);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [open, mounted, engine]);

  useLayoutEffect(() => {
    if (open) placeRef.current(false);
  }, [open, mounted, tick, selection.length, engine]);

  if (!mounted) return null;
  const note = selection.length === 1 && selection[0]?.kind === "note" ? selection[0] : null;
  return (
    <div
      ref={panelRef}
      class={`properties-panel-float ${phase}`}
      style={{ top: `${placement.top}px`, left: `${placement.left}px`, width: `${placement.width}px`, maxHeight: `${placement.maxHeight}px` }}
      onPointerDown={keepPointer}
      onMouseDown={keepPointer}
    >
      <button type="button" class="panel-close" title="Close (Esc)" aria-label="Close (Esc)" onClick={onClose}>
        {icons.close}
      </button>
      {note ? (
        <NoteCard engine={engine} note={note} />
      ) : (
        <PropertyControls engine={engine} tool={tool} selection={selection} tick={tick} recentColors={recentColors} />
      )}
    </div>
  );
}

export function NoteCard({ engine, note }: { engine: DrawingEngine; note: ElementRef }) {
  return (
    <div class="note-properties">
      <span class="eyebrow">A LITTLE STICKY</span>
      <h3>A thought worth keeping.</h3>
      <p>Double-click your note to edit it.</p>
      <button type="button" class="btn" onClick={() => engine.onEditNote?.(note)}>
        {icons.text} Edit thought
      </button>
      <div class="sticky-colors">
        {stickyColors.map((s) => (
          <button
            type="button"
            aria-label={`Make note ${s.name}`}
            style={{ backgroundColor: s.colour }}
            onClick={() => engine.recolorNote(note, s.colour)}
          />
        ))}
      </div>
      <div class="note-actions">
        <button type="button" class="btn" onClick={() => void engine.duplicateSelection()}>
          Duplicate
        </button>
        <button type="button" class="btn" onClick={() => engine.deleteSelection()}>
          Delete
        </button>
      </div>
    </div>
  );
}

export interface ToolStripProps {
  engine: DrawingEngine;
  tool: string;
  active: boolean;
  tick: number;
  recentColors: readonly string[];
}

const noSelection: readonly ElementRef[] = [];

export function ToolStrip({ engine, tool, active, tick, recentColors }: ToolStripProps) {
  const { mounted, phase } = useEnterExit(active);
  const [top, setTop] = useState(154);
  const stripRef = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (!mounted) return;
    const place = () => setTop(stripTop(document));
    place();
    const dock = document.querySelector(".drawing-dock");
    const observer = typeof ResizeObserver === "function" && dock ? new ResizeObserver(place) : null;
    if (dock) observer?.observe(dock);
    window.addEventListener("resize", place);
    return () => {
      observer?.disconnect();
      window.removeEventListener("resize", place);
    };
  }, [mounted]);
  // The strip's lower edge, for the regions that keep below it (the scene
  // panel in the narrowest windows).
  useLayoutEffect(() => {
    const strip = stripRef.current;
    if (!mounted || !strip) return;
    const html = strip.ownerDocument.documentElement;
    const publish = () => html.style.setProperty(STRIP_BOTTOM, `${Math.ceil(strip.getBoundingClientRect().bottom)}px`);
    publish();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(publish) : null;
    observer?.observe(strip);
    return () => {
      observer?.disconnect();
      html.style.removeProperty(STRIP_BOTTOM);
    };
  }, [mounted, top]);
  if (!mounted) return null;
  return (
    <div ref={stripRef} class={`tool-strip ${phase}`} style={{ top: `${top}px` }} onPointerDown={keepPointer} onMouseDown={keepPointer}>
      <PropertyControls engine={engine} tool={tool} selection={noSelection} tick={tick} compact recentColors={recentColors} />
    </div>
  );
}
