// The export dialog "Export & print" and the paper-window chooser, the
// full-window overlay in which the user draws the window to export, in
// the shape of the paper's printable area.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";

import type { ExportModule, SceneRect } from "./drawing_copy";
import type { ExportFormat, FramesKind } from "./handlers";
import type { ExportArea, ExportMode, PrintSettings } from "./print_settings";

export const DIALOG_TITLE = "Export & print";
export const DIALOG_WIDTH = 440;
export const NO_MESSAGE = "Could not create this output.";

const FORMATS: readonly { id: ExportFormat; label: string }[] = [
  { id: "pdf", label: "PDF" },
  { id: "png", label: "PNG image" },
  { id: "svg", label: "SVG vector" },
  { id: "dxf", label: "DXF drawing" },
];
const MARGINS: readonly { value: number; label: string }[] = [
  { value: 0, label: "None" },
  { value: 0.25, label: "¼ inch" },
  { value: 0.5, label: "½ inch" },
];
const RESOLUTIONS = [96, 150, 300] as const;
const MULTIPLIERS = [1, 2, 4] as const;

export interface ExportDialogProps {
  // What the dialog computes its paper notes with.
  paper: ExportModule;
  hasSelection: boolean;
  hasWindow: boolean;
  settings: PrintSettings;
  onSettings: (next: PrintSettings) => void;
  area: ExportArea;
  onArea: (area: ExportArea) => void;
  mode: ExportMode;
  onMode: (mode: ExportMode) => void;
  frameCount: number;
  // Each action tells how far it has come: `done` of `total` steps.
  onPrint: (progress: (done: number, total: number) => void) => Promise<void>;
  onExport: (format: ExportFormat, area: ExportArea, multiplier: number, settings: PrintSettings | undefined, progress: (done: number, total: number) => void) => Promise<void>;
  onFramesExport: (kind: FramesKind, multiplier: number, progress: (done: number, total: number) => void) => Promise<void>;
  onChooseWindow: () => void;
  // Tells the shell whether closing is allowed now (not while busy).
  onBusy: (busy: boolean) => void;
}

// Number formats by locale: making one takes far longer than using it.
const numberFormats = new Map<string, Intl.NumberFormat>();

function numberFormat(locale?: string): Intl.NumberFormat {
  const key = locale ?? "";
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale);
    numberFormats.set(key, format);
  }
  return format;
}

// The note under the paper settings.
export function paperNote(paper: ExportModule, settings: PrintSettings, locale?: string): string {
  const g = paper.exportPageGeometry(settings);
  const b = paper.exportPagePixelBudget(settings);
  const format = numberFormat(locale);
  const n = (x: number) => format.format(x);
  let text = `${g.width} × ${g.height} inches · ${n(b.width)} × ${n(b.height)} px`;
  if (b.limited) text += ` · limited to ${Math.floor(b.dpi)} DPI for this sheet`;
  return `${text}. Fits the chosen area to one page.`;
}

// The paper sizes' options by engine module: the sizes never change, and
// asking the engine for them takes longer than drawing them.
const paperOptions = new WeakMap<ExportModule, { id: string; label: string }[]>();

function paperSizeOptions(paper: ExportModule): { id: string; label: string }[] {
  let options = paperOptions.get(paper);
  if (!options) {
    options = paper.exportPaperSizes().map((p) => ({ id: p.id, label: `${p.name} · ${p.width} × ${p.height} in` }));
    paperOptions.set(paper, options);
  }
  return options;
}

export function ExportDialog(props: ExportDialogProps) {
  const { paper, settings, onSettings, area, mode, frameCount } = props;
  // Made again only when the settings change, not as the progress moves.
  const note = useMemo(() => paperNote(paper, settings), [paper, settings]);
  const [format, setFormat] = useState<ExportFormat>("pdf");
  const [multiplier, setMultiplier] = useState(2);
  const [usePaper, setUsePaper] = useState(true);
  const [busy, setBusy] = useState(false);
  // How far the action in progress has come, 0 to 1.
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState("");
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const exporting = mode === "export";
  const dxf = exporting && format === "dxf";
  const paperShown = !exporting || ((format === "png" || format === "pdf") && usePaper);
  const blocked = area === "custom" && !props.hasWindow && !dxf;

  const run = (action: (progress: (done: number, total: number) => void) => Promise<void>) => {
    setBusy(true);
    setProgress(0);
    props.onBusy(true);
    setError("");
    const onProgress = (done: number, total: number) => {
      if (alive.current && total > 0) setProgress(Math.min(1, done / total));
    };
    let running: Promise<void>;
    try {
      running = action(onProgress);
    } catch (e) {
      running = Promise.reject(e);
    }
    running
      .catch((e: unknown) => {
        if (alive.current) setError(e instanceof Error && e.message ? e.message : NO_MESSAGE);
      })
      .finally(() => {
        props.onBusy(false);
        if (alive.current) setBusy(false);
      });
  };
  const change = <K extends keyof PrintSettings>(key: K, value: PrintSettings[K]) => onSettings({ ...settings, [key]: value });

  const primaryText = busy ? "Preparing…" : exporting ? `Export ${format.toUpperCase()}` : "Open print dialog";
  const primary = () =>
    run((onProgress) => (exporting ? props.onExport(format, area, multiplier, paperShown ? settings : undefined, onProgress) : props.onPrint(onProgress)));

  return (
    <div class="paper-dialog">
      <div class="paper-tabs">
        <button type="button" class={exporting ? "btn btn-primary" : "btn"} onClick={() => props.onMode("export")}>
          Export file
        </button>
        <button type="button" class={exporting ? "btn" : "btn btn-primary"} onClick={() => props.onMode("print")}>
          Print
        </button>
      </div>
      {exporting && (
        <label>
          <span class="prop-label">Format</span>
          <select aria-label="Export format" value={format} onChange={(e) => setFormat(e.currentTarget.value as ExportFormat)}>
            {FORMATS.map((f) => (
              <option key={f.id} value={f.id}>
                {f.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {dxf ? (
        <p class="paper-description">DXF exports the full drawing in scene units, without paper cropping.</p>
      ) : (
        <>
          <label>
            <span class="prop-label">Area</span>
            <select aria-label="Export area" value={area} onChange={(e) => props.onArea(e.currentTarget.value as ExportArea)}>
              <option value="full">Full canvas</option>
              <option value="selection" disabled={!props.hasSelection}>
                Selection bounds
              </option>
              <option value="custom">Window selection</option>
            </select>
          </label>
          {area === "custom" && (
            <>
              <button type="button" class="btn" disabled={busy} onClick={props.onChooseWindow}>
                {props.hasWindow ? "Redraw window" : "Choose window on canvas"}
              </button>
              <p class="paper-description">Everything inside the window is included. Its shape follows the printable area.</p>
            </>
          )}
        </>
      )}
      {exporting && (format === "png" || format === "pdf") && (
        <label class="paper-check">
          <input type="checkbox" checked={usePaper} onChange={(e) => setUsePaper(e.currentTarget.checked)} />
          Use a paper size
        </label>
      )}
      {paperShown && (
        <div class="paper-settings">
          <label>
            <span class="prop-label">Paper size</span>
            <select aria-label="Paper size" value={settings.size} onChange={(e) => change("size", e.currentTarget.value)}>
              {paperSizeOptions(paper).map((p) => (
                <option key={p.id} value={p.id}>
                  {p.label}
                </option>
              ))}
            </select>
          </label>
          <div class="paper-columns">
            <label>
              <span class="prop-label">Orientation</span>
              <select
                aria-label="Orientation"
                value={settings.orientation === "landscape" ? "landscape" : "portrait"}
                onChange={(e) => change("orientation", e.currentTarget.value as PrintSettings["orientation"])}
              >
                <option value="landscape">Landscape</option>
                <option value="portrait">Portrait</option>
              </select>
            </label>
            <label>
              <span class="prop-label">Margin</span>
              <select aria-label="Page margin" value={String(settings.margin)} onChange={(e) => change("margin", Number(e.currentTarget.value))}>
                {MARGINS.map((m) => (
                  <option key={m.value} value={String(m.value)}>
                    {m.label}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <div class="paper-columns">
            <label>
              <span class="prop-label">Resolution</span>
              <select aria-label="Resolution" value={String(settings.dpi)} onChange={(e) => change("dpi", Number(e.currentTarget.value))}>
                {RESOLUTIONS.map((d) => (
                  <option key={d} value={String(d)}>
                    {`${d} DPI`}
                  </option>
                ))}
              </select>
            </label>
            <label>
              <span class="prop-label">Paper color</span>
              <select aria-label="Output background" value={settings.background} onChange={(e) => change("background", e.currentTarget.value)}>
                <option value="white">White paper</option>
                <option value="canvas">Canvas color</option>
              </select>
            </label>
          </div>
          <p class="paper-description">{note}</p>
          {settings.background === "white" && <p class="paper-description">Pale neutral ink prints dark. Photo and PDF pixels keep their colors.</p>}
          {!exporting && (
            <p class="paper-description">
              Choose matching paper and 100% / actual size in your printer dialog. Large sheets need a compatible printer or Save as PDF.
            </p>
          )}
        </div>
      )}
      {exporting && format === "png" && !paperShown && (
        <label>
          <span class="prop-label">Resolution</span>
          <select aria-label="Image resolution" value={String(multiplier)} onChange={(e) => setMultiplier(Number(e.currentTarget.value))}>
            {MULTIPLIERS.map((m) => (
              <option key={m} value={String(m)}>
                {`${m}×`}
              </option>
            ))}
          </select>
        </label>
      )}
      {error && (
        <div class="paper-error" role="alert">
          {error}
        </div>
      )}
      <div class="paper-actions">
        <button type="button" class="btn btn-primary" disabled={busy || blocked} onClick={primary}>
          {primaryText}
        </button>
      </div>
      {busy && (
        <div class="paper-progress">
          <progress aria-label="Export progress" max={100} value={Math.round(progress * 100)} />
          <span>{`${Math.round(progress * 100)} %`}</span>
        </div>
      )}
      {exporting && frameCount > 0 && (
        <div class="paper-frames">
          <span class="prop-label">{`Frames / slides (${frameCount})`}</span>
          <div class="paper-actions">
            {(["png", "pdf", "pptx"] as const).map((kind) => (
              <button key={kind} type="button" class="btn" disabled={busy} onClick={() => run((onProgress) => props.onFramesExport(kind, multiplier, onProgress))}>
                {kind.toUpperCase()}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}

// --- the paper-window chooser ---

export const MIN_WINDOW_PX = 12;

export interface PaperWindowChooserProps {
  // The printable area's width / height.
  aspect: number;
  aspectLockedRect: ExportModule["exportAspectLockedRect"];
  // The window at opening, in client pixels, or null.
  initial: SceneRect | null;
  onDone: (window: SceneRect) => void;
  onCancel: () => void;
}

function usable(rect: SceneRect | null): rect is SceneRect {
  return rect !== null && rect.width >= MIN_WINDOW_PX && rect.height >= MIN_WINDOW_PX;
}

type Drag = { kind: "move"; x: number; y: number; from: SceneRect } | { kind: "draw"; x: number; y: number };

export function PaperWindowChooser({ aspect, aspectLockedRect, initial, onDone, onCancel }: PaperWindowChooserProps) {
  const [rect, setRect] = useState<SceneRect | null>(initial);
  const drag = useRef<Drag | null>(null);
  const rectRef = useRef(rect);
  rectRef.current = rect;
  const doneRef = useRef({ onDone, onCancel });
  doneRef.current = { onDone, onCancel };

  useLayoutEffect(() => {
    const keyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopImmediatePropagation();
        doneRef.current.onCancel();
      } else if (e.key === "Enter") {
        const r = rectRef.current;
        if (!usable(r)) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        doneRef.current.onDone(r);
      }
    };
    window.addEventListener("keydown", keyDown, true);
    return () => window.removeEventListener("keydown", keyDown, true);
  }, []);

  const point = (e: PointerEvent) => {
    const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const down = (e: PointerEvent) => {
    if (e.target instanceof Element && e.target.closest(".paper-window-help")) return;
    const p = point(e);
    (e.currentTarget as HTMLElement).setPointerCapture?.(e.pointerId);
    const r = rectRef.current;
    if (r && p.x >= r.left && p.x <= r.left + r.width && p.y >= r.top && p.y <= r.top + r.height) {
      drag.current = { kind: "move", x: p.x, y: p.y, from: r };
    } else {
      drag.current = { kind: "draw", x: p.x, y: p.y };
      setRect(null);
    }
  };
  const move = (e: PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    const p = point(e);
    if (d.kind === "move") setRect({ ...d.from, left: d.from.left + p.x - d.x, top: d.from.top + p.y - d.y });
    else setRect(aspectLockedRect({ x: d.x, y: d.y }, p, aspect));
  };
  const up = () => {
    drag.current = null;
  };

  return (
    <div class="paper-window-overlay" role="application" aria-label="Choose paper window" onPointerDown={down} onPointerMove={move} onPointerUp={up} onPointerCancel={up}>
      <svg aria-hidden="true">
        <defs>
          <mask id="paper-window-hole">
            <rect x="0" y="0" width="100%" height="100%" fill="white" />
            {rect && <rect x={rect.left} y={rect.top} width={rect.width} height={rect.height} fill="black" />}
          </mask>
        </defs>
        <rect x="0" y="0" width="100%" height="100%" fill="black" fill-opacity="0.62" mask="url(#paper-window-hole)" />
        {rect && (
          <rect class="paper-window-frame" x={rect.left} y={rect.top} width={rect.width} height={rect.height} fill="none" stroke="#c3b1ff" stroke-width="2" stroke-dasharray="8 6" />
        )}
      </svg>
      <div class="paper-window-help">
        <strong>Frame your page</strong>
        <span>Drag to draw · drag inside to move · drag outside to redraw</span>
        <div>
          <button type="button" class="btn" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" class="btn btn-primary" disabled={!usable(rect)} onClick={() => usable(rect) && onDone(rect)}>
            Use window ↵
          </button>
        </div>
      </div>
    </div>
  );
}
