// The body of the floating properties panel (full layout, with the
// selection) and of the tool strip (compact layout, for the active tool).
// It keeps no copy of any value: everything is read again from the engine
// and the selection at every drawing, and every control makes one engine
// call.
import type { VNode } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { ElementRef } from "../workspace/engine/types";
import { fontStacks, icons, type FontKey } from "../workspace/ui";
import { ColorPicker } from "./color_picker";
import { PropertyDropdown, VariesBadge } from "./dropdown";
import { ImageProperties } from "./image_properties";
import { FlipButtons, GestureSlider } from "./row_controls";
import { emptySnapshot, selectionKinds, shownValues, visibleRows, type RowId, type SelectionSnapshot, type ShownValues } from "./shown";
import { selectionSnapshot } from "./snapshot";
import {
  alignments,
  arrowCapChoices,
  calloutShapes,
  capitalWords,
  hatchPatterns,
  letteringChoices,
  lineDash,
  lineStyleChoices,
  routeChoices,
  sloppinessChoices,
  strokeWeights,
  textHeights,
  type ArrowCapChoice,
} from "./tables";

export interface PropertyControlsProps {
  engine: DrawingEngine;
  tool: string;
  selection: readonly ElementRef[];
  tick: number;
  compact?: boolean;
  recentColors: readonly string[];
}

export const NOT_AVAILABLE = "Not available yet";

// The look of a choice button, current or not.
export function choiceStyle(current: boolean): Record<string, string> {
  return current
    ? { background: "var(--accent-subtle)", border: "1px solid var(--accent-border)", color: "var(--accent)", borderRadius: "var(--radius-sm)" }
    : { background: "var(--bg-input)", border: "1px solid var(--border)", color: "var(--text-secondary)", borderRadius: "var(--radius-sm)" };
}

const readOut = { width: "44px", textAlign: "center", fontFamily: "var(--font-mono)", fontSize: "var(--text-xs)", color: "var(--text-tertiary)" };

export function PropertyControls({ engine, tool, selection, tick, compact = false, recentColors }: PropertyControlsProps) {
  void tick;
  const selectionMode = selection.length > 0;
  const snapshot = selectionSnapshot(engine);
  // The record follows the engine's own selection; it counts only while the
  // body shows a selection.
  const snap: SelectionSnapshot = selectionMode ? snapshot : { ...snapshot, count: 0, kinds: [], compared: emptySnapshot.compared, first: null, text: null, arrow: null, image: null, single: null };
  const drawing = engine.style;
  const shown = shownValues(snap, drawing);
  const kinds = selectionMode ? (snap.count > 0 ? snap.kinds : selectionKinds(selection.map((s) => ({ qsKind: s.kind })))) : [];
  const single = selection.length === 1 && snap.single ? { kind: selection[0]?.kind ?? "", label: snap.single.label, canLabel: snap.single.canLabel } : null;
  const rows = visibleRows({
    tool,
    compact,
    kinds,
    selectionCount: selection.length,
    single,
    layoutTargets: snapshot.layoutTargets,
    polygonMode: String(drawing.polygonMode ?? "freedraw"),
  });
  const roundRadius = useRef<number | null>(null);
  if (roundRadius.current === null) roundRadius.current = shown.cornerRadius > 0 ? shown.cornerRadius : 14;
  if (shown.cornerRadius > 0) roundRadius.current = shown.cornerRadius;

  const set = (partial: Record<string, unknown>) => engine.setStyle(partial);
  const ctx: RowArgs = { engine, tool, selection, shown, snap, compact, recentColors, set, selectionMode, roundRadius: roundRadius.current, kinds };
  const bodyStyle = compact
    ? { display: "flex", flexDirection: "row", alignItems: "center", gap: "var(--space-4)" }
    : { display: "flex", flexDirection: "column", gap: "var(--space-1)" };
  return (
    <div class={compact ? "property-controls compact" : "property-controls"} style={bodyStyle}>
      {rows.map((id) => renderRow(id, ctx))}
    </div>
  );
}

interface RowArgs {
  engine: DrawingEngine;
  tool: string;
  selection: readonly ElementRef[];
  shown: ShownValues;
  snap: SelectionSnapshot;
  compact: boolean;
  recentColors: readonly string[];
  set: (partial: Record<string, unknown>) => void;
  selectionMode: boolean;
  roundRadius: number;
  kinds: readonly string[];
}

function renderRow(id: RowId, a: RowArgs): VNode | null {
  switch (id) {
    case "hint":
      return (
        <p key={id} style={{ fontSize: "var(--text-xs)", color: "var(--text-tertiary)", lineHeight: 1.6, margin: 0 }}>
          Pick a tool, or select an element to edit its properties.
        </p>
      );
    case "calloutShape":
      return <CalloutShapeRow key={id} {...a} />;
    case "textBox":
      return <TextBoxRow key={id} {...a} />;
    case "color":
      return <ColourRow key={id} {...a} />;
    case "fill":
      return <FillRow key={id} {...a} />;
    case "diagram":
      return <DiagramRow key={id} {...a} />;
    case "bucketHint":
      return (
        <p key={id} class="bucket-hint" style={{ fontSize: "11px", color: "var(--text-tertiary)", maxWidth: "180px", margin: 0 }}>
          Click inside a shape or closed line/pen loop. None clears its fill. Ctrl + Z undoes.
        </p>
      );
    case "weight":
      return <WeightRow key={id} {...a} />;
    case "style":
      return <StyleRow key={id} {...a} />;
    case "route":
      return <RouteRow key={id} {...a} />;
    case "caps":
      return <CapsRows key={id} {...a} />;
    case "sloppiness":
      return <SloppinessRow key={id} {...a} />;
    case "frame":
      return <FrameRows key={id} {...a} />;
    case "image":
      return <ImageProperties key={id} engine={a.engine} snapshot={a.snap} selectionCount={a.selection.length} />;
    case "opacity":
      return <OpacityRow key={id} {...a} />;
    case "lettering":
      return <LetteringRow key={id} {...a} />;
    case "height":
      return <HeightRow key={id} {...a} />;
    case "edges":
      return <EdgesRow key={id} {...a} />;
    case "smoothing":
      return <SmoothingRow key={id} {...a} />;
    case "polygonMode":
      return <PolygonRow key={id} {...a} />;
    case "sides":
      return <SidesRow key={id} {...a} />;
    case "labelEdit":
      return <LabelEditRow key={id} {...a} />;
    case "labelDetach":
      return <LabelDetachRow key={id} {...a} />;
    case "saveBlock":
      return <SaveBlockRow key={id} {...a} />;
    case "count":
      return <CountRow key={id} {...a} />;
    case "spacing":
      return <SpacingRow key={id} {...a} />;
    case "align":
      return <AlignRow key={id} {...a} />;
  }
}

// --- style rows ---

function CalloutShapeRow({ shown, set }: RowArgs) {
  return (
    <div class="prop-row" data-row="callout-shape">
      <div class="prop-label">Callout shape</div>
      <div role="group" aria-label="Callout shape" style={{ display: "flex", gap: "4px" }}>
        {calloutShapes.map((s) => (
          <button
            type="button"
            class="btn"
            aria-pressed={shown.calloutShape === s}
            style={{ flex: 1, ...(shown.calloutShape === s ? { background: "var(--accent-subtle)" } : {}) }}
            onClick={() => set({ calloutShape: s })}
          >
            {s.charAt(0).toUpperCase() + s.slice(1)}
          </button>
        ))}
      </div>
    </div>
  );
}

function TextBoxRow({ shown, set }: RowArgs) {
  const { box, text, style } = shown;
  const frame = box ? Boolean(box.frame) : text ? false : Boolean(style.textFrame);
  const mask = box ? Boolean(box.mask) : text ? text.background : Boolean(style.textMask);
  const maskColour = String(box?.maskColor ?? style.textMaskColor ?? "#000000");
  return (
    <div class="prop-row text-box-controls" data-row="text-box">
      <label>
        <input type="checkbox" checked={frame} onChange={(e) => set({ textFrame: e.currentTarget.checked })} /> Frame
      </label>
      <label>
        <input type="checkbox" checked={mask} onChange={(e) => set({ textMask: e.currentTarget.checked })} /> Background mask
      </label>
      <label>
        <span class="prop-label">Mask color</span>
        <input type="color" aria-label="Text mask color" value={maskColour} onInput={(e) => set({ textMaskColor: e.currentTarget.value })} />
      </label>
    </div>
  );
}

function ColourRow({ shown, set, selectionMode, tool, recentColors }: RowArgs) {
  const bucket = !selectionMode && tool === "bucket";
  const colour = String(bucket ? shown.style.fill : shown.style.stroke);
  const hatch = String(shown.style.fillHatch ?? "none");
  return (
    <PropertyDropdown
      label={bucket ? "Paint" : "Color"}
      varies={shown.varies.colour}
      preview={<span class="colour-preview" style={{ width: "18px", height: "18px", borderRadius: "50%", backgroundColor: colour, border: "1px solid var(--border-strong)", display: "block" }} />}
    >
      {(close) => (
        <ColorPicker
          current={colour}
          recent={recentColors}
          onPick={(c) => {
            if (bucket) set({ fill: c, fillHatch: hatch === "none" ? "solid" : hatch });
            else set({ stroke: c });
            close();
          }}
        />
      )}
    </PropertyDropdown>
  );
}

function FillColourDropdown({ shown, set, recentColors, hatch }: RowArgs & { hatch: string }) {
  const fill = String(shown.style.fill);
  return (
    <div style={{ marginTop: "var(--space-2)" }}>
      <PropertyDropdown
        label="Colour"
        preview={<span class="fill-preview" style={{ width: "22px", height: "16px", borderRadius: "3px", backgroundColor: fill, border: "1px solid var(--border-strong)", display: "block" }} />}
      >
        {(close) => (
          <ColorPicker
            current={fill}
            recent={recentColors}
            onPick={(c) => {
              set({ fill: c, fillHatch: hatch });
              close();
            }}
          />
        )}
      </PropertyDropdown>
    </div>
  );
}

// The hatch tiles of the swatches, drawn once each.
const hatchPreviews = new Map<string, string>();

function hatchPreviewOf(engine: DrawingEngine, id: string): string {
  const kept = hatchPreviews.get(id);
  if (kept !== undefined) return kept;
  const bound = engine.wasm as unknown as { hatchPreview?: (id: string, colour: string) => string } | null;
  if (typeof bound?.hatchPreview !== "function") return "";
  const url = bound.hatchPreview(id, "#c8c8d0");
  hatchPreviews.set(id, url);
  return url;
}

function FillRow(a: RowArgs) {
  const { shown, set, engine } = a;
  const fill = String(shown.style.fill ?? "none");
  const hatch = String(shown.style.fillHatch ?? "none");
  const mode = fill === "none" ? "none" : hatch !== "solid" && hatch !== "none" ? "hatch" : "solid";
  const base = fill === "none" ? "#808080" : fill;
  const button = (label: string, current: boolean, partial: Record<string, unknown>) => (
    <button type="button" style={{ flex: 1, height: "28px", fontSize: "var(--text-xs)", ...choiceStyle(current) }} aria-pressed={current} onClick={() => set(partial)}>
      {label}
    </button>
  );
  return (
    <div class="prop-row" data-row="fill">
      <div class="prop-label">
        Fill
        <VariesBadge on={shown.varies.fill} />
      </div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {button("✕ None", mode === "none", { fill: "none", fillHatch: "none" })}
        {button("Solid", mode === "solid", { fill: base, fillHatch: "solid" })}
        {button("Hatch", mode === "hatch", { fill: base, fillHatch: mode === "hatch" ? hatch : "diagonal" })}
      </div>
      {mode === "solid" && <FillColourDropdown {...a} hatch="solid" />}
      {mode === "hatch" && (
        <div style={{ marginTop: "var(--space-2)", display: "flex", flexDirection: "column", gap: "var(--space-2)" }}>
          <div style={{ display: "grid", gridTemplateColumns: "1fr 1fr 1fr", gap: "var(--space-2)" }}>
            {hatchPatterns.map((p) => {
              const url = hatchPreviewOf(engine, p.id);
              return (
                <button
                  type="button"
                  title={p.label}
                  aria-label={p.label}
                  aria-pressed={hatch === p.id}
                  onClick={() => set({ fill, fillHatch: p.id })}
                  style={{
                    width: "100%",
                    height: "36px",
                    borderRadius: "var(--radius-sm)",
                    backgroundColor: "var(--bg-input)",
                    backgroundImage: url.startsWith("data:image/") ? `url("${url.replace(/["\\\n]/g, "")}")` : "none",
                    backgroundSize: "14px 14px",
                    backgroundRepeat: "repeat",
                    border: `1px solid ${hatch === p.id ? "var(--accent)" : "var(--border-strong)"}`,
                  }}
                />
              );
            })}
          </div>
          <FillColourDropdown {...a} hatch={hatch} />
        </div>
      )}
    </div>
  );
}

function WeightRow({ shown, set }: RowArgs) {
  const w = Number(shown.style.strokeWidth) || 0;
  return (
    <PropertyDropdown
      label="Weight"
      varies={shown.varies.weight}
      preview={<span style={{ width: "22px", height: `${Math.max(2, w)}px`, borderRadius: `${w}px`, background: "var(--text-secondary)", display: "block" }} />}
    >
      {(close) => (
        <div style={{ display: "flex", flexDirection: "column", gap: "var(--space-2)" }}>
          {strokeWeights.map((n) => (
            <button
              type="button"
              aria-pressed={n === w}
              onClick={() => {
                set({ strokeWidth: n });
                close();
              }}
              style={{
                display: "flex",
                justifyContent: "space-between",
                alignItems: "center",
                gap: "var(--space-3)",
                height: "40px",
                padding: "0 var(--space-4)",
                fontSize: "var(--text-sm)",
                ...choiceStyle(n === w),
                color: "var(--text-secondary)",
              }}
            >
              {n} px
              <span style={{ width: "60px", height: `${n}px`, borderRadius: `${n}px`, background: n === w ? "var(--accent)" : "var(--text-secondary)", display: "block" }} />
            </button>
          ))}
        </div>
      )}
    </PropertyDropdown>
  );
}

function dashText(style: string): string | undefined {
  return lineDash(style, 2)?.join(" ");
}

function StyleRow({ shown, set }: RowArgs) {
  const current = String(shown.style.lineStyle ?? "solid");
  return (
    <PropertyDropdown
      label="Style"
      varies={shown.varies.style}
      preview={
        <svg width="26" height="6" aria-hidden="true">
          <line x1="1" y1="3" x2="25" y2="3" stroke="var(--text-secondary)" stroke-width="2" stroke-linecap="round" stroke-dasharray={dashText(current)} />
        </svg>
      }
    >
      {(close) => (
        <div style={{ display: "flex", flexDirection: "column", gap: "var(--space-2)" }}>
          {lineStyleChoices.map((c) => (
            <button
              type="button"
              aria-pressed={c.id === current}
              onClick={() => {
                set({ lineStyle: c.id });
                close();
              }}
              style={{
                display: "flex",
                flexDirection: "column",
                alignItems: "stretch",
                width: "100%",
                gap: "var(--space-2)",
                padding: "var(--space-3) var(--space-4)",
                fontSize: "var(--text-sm)",
                ...choiceStyle(c.id === current),
                color: "var(--text-secondary)",
              }}
            >
              <span style={{ textAlign: "left" }}>{capitalWords(c.label)}</span>
              <svg width="100%" height="8" viewBox="0 0 160 8" preserveAspectRatio="none" aria-hidden="true">
                <line
                  x1="2"
                  y1="4"
                  x2="158"
                  y2="4"
                  stroke={c.id === current ? "var(--accent)" : "var(--text-secondary)"}
                  stroke-width="2"
                  stroke-linecap="round"
                  stroke-dasharray={dashText(c.id)}
                />
              </svg>
            </button>
          ))}
        </div>
      )}
    </PropertyDropdown>
  );
}

function RouteRow({ engine, shown, compact }: RowArgs) {
  const id = compact ? "tool-route" : "selected-route";
  return (
    <div class="prop-row" data-row="route">
      <label class="prop-label" for={id}>
        Connector route
      </label>
      <select
        id={id}
        class="field"
        aria-label="Connector route"
        value={shown.route}
        onChange={(e) => engine.setArrowRoute(e.currentTarget.value)}
      >
        {routeChoices.map((r) => (
          <option value={r.id}>{r.label}</option>
        ))}
      </select>
    </div>
  );
}

function CapPicture({ choice, mirrored }: { choice: ArrowCapChoice; mirrored: boolean }) {
  const r = choice.render;
  return (
    <svg width="28" height="16" viewBox="0 0 28 16" fill="none" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
      <g transform={mirrored ? "translate(28,0) scale(-1,1)" : undefined}>
        {r.stroked.map((d) => (
          <path d={d} />
        ))}
        {r.filled.map((d) => (
          <path d={d} fill="currentColor" stroke="none" />
        ))}
        {r.dot && <circle cx={r.dot.cx} cy={r.dot.cy} r={r.dot.r} fill="currentColor" stroke="none" />}
      </g>
    </svg>
  );
}

function CapsRows({ engine, shown }: RowArgs) {
  const row = (end: "start" | "end", label: string, current: string) => (
    <div class="prop-row" data-row={`cap-${end}`}>
      <div class="prop-label">{label}</div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {arrowCapChoices.map((c) => (
          <button
            type="button"
            title={c.label}
            aria-label={c.label}
            aria-pressed={c.id === current}
            onClick={() => engine.setArrowCap(end, c.id)}
            style={{ flex: 1, height: "28px", display: "flex", alignItems: "center", justifyContent: "center", ...choiceStyle(c.id === current) }}
          >
            <CapPicture choice={c} mirrored={end === "start"} />
          </button>
        ))}
      </div>
    </div>
  );
  return (
    <>
      {row("start", "Start", shown.startCap)}
      {row("end", "End", shown.endCap)}
    </>
  );
}

function SloppinessRow({ shown, set }: RowArgs) {
  return (
    <div class="prop-row" data-row="sloppiness">
      <div class="prop-label">Sketchiness</div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {sloppinessChoices.map((c) => {
          const current = c.level === shown.sloppiness;
          return (
            <button
              type="button"
              title={c.label}
              aria-label={c.label}
              aria-pressed={current}
              onClick={() => set({ sloppiness: c.level })}
              style={{ flex: 1, height: "28px", display: "flex", alignItems: "center", justifyContent: "center", ...choiceStyle(current) }}
            >
              <svg width="24" height="14" viewBox="0 0 24 14" aria-hidden="true">
                <path d={c.d} fill="none" stroke={current ? "var(--accent)" : "var(--text-secondary)"} stroke-width="2" stroke-linecap="round" />
              </svg>
            </button>
          );
        })}
      </div>
    </div>
  );
}

// The opacity field's rule: a number clamped to 0..100, 0 for anything else.
export function opacityFieldValue(text: string): number {
  const n = text.trim() === "" ? NaN : Number(text);
  if (!Number.isFinite(n)) return 0;
  return Math.min(100, Math.max(0, n));
}

function OpacityRow({ engine, shown, set, selectionMode }: RowArgs) {
  const value = Math.round(Number(shown.style.opacity ?? 1) * 100);
  return (
    <div class="prop-row" data-row="opacity">
      <div class="prop-label">
        Opacity
        <VariesBadge on={shown.varies.opacity} />
      </div>
      <div style={{ display: "flex", alignItems: "center", gap: "var(--space-3)" }}>
        <GestureSlider engine={engine} min={0} max={100} value={value} label="Opacity" gesture={selectionMode} onValue={(v) => set({ opacity: v / 100 })} />
        <input
          class="field field-mono"
          aria-label="Opacity percent"
          style={{ width: "44px", textAlign: "center" }}
          value={String(value)}
          onInput={(e) => {
            const n = opacityFieldValue(e.currentTarget.value);
            set({ opacity: n / 100 });
            e.currentTarget.value = String(Math.round(n));
          }}
        />
      </div>
    </div>
  );
}

function LetteringRow({ shown, set, compact }: RowArgs) {
  return (
    <div class="prop-row" data-row="lettering">
      <div class="prop-label">Lettering</div>
      <div class="font-choices" style={{ display: "flex", flexWrap: "wrap", gap: "var(--space-2)" }}>
        {letteringChoices.map((c) => {
          const current = c.id === shown.font;
          return (
            <button
              type="button"
              title={c.own ? `${c.label} — an original Quilora typeface` : c.label}
              aria-pressed={current}
              onClick={() => set({ font: c.id })}
              style={{
                flex: compact ? "1" : "1 1 30%",
                minWidth: "42px",
                height: "32px",
                fontFamily: fontStacks[c.id as FontKey],
                fontSize: c.own ? "15px" : "11px",
                ...choiceStyle(current),
              }}
            >
              {c.label}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function HeightRow({ shown, set }: RowArgs) {
  const size = Number(shown.style.fontSize);
  return (
    <div class="prop-row" data-row="height">
      <div class="prop-label">
        Height
        <VariesBadge on={shown.varies.height} />
      </div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {textHeights.map((h) => (
          <button
            type="button"
            title={`${h.px}px`}
            aria-pressed={h.px === size}
            onClick={() => set({ fontSize: h.px })}
            style={{ flex: 1, minWidth: "28px", height: "26px", fontSize: "var(--text-xs)", ...choiceStyle(h.px === size) }}
          >
            {h.label}
          </button>
        ))}
      </div>
    </div>
  );
}

function EdgesRow({ engine, shown, set, roundRadius, selectionMode }: RowArgs) {
  const r = shown.cornerRadius;
  const button = (label: string, current: boolean, radius: number) => (
    <button type="button" aria-pressed={current} onClick={() => set({ cornerRadius: radius })} style={{ flex: 1, height: "28px", fontSize: "var(--text-xs)", ...choiceStyle(current) }}>
      {label}
    </button>
  );
  return (
    <div class="prop-row" data-row="edges">
      <div class="prop-label">Edges</div>
      <div style={{ display: "flex", gap: "var(--space-2)", marginBottom: "var(--space-2)" }}>
        {button("□ Sharp", r === 0, 0)}
        {button("▢ Round", r > 0, roundRadius)}
      </div>
      <div style={{ display: "flex", alignItems: "center", gap: "var(--space-3)" }}>
        <GestureSlider engine={engine} min={0} max={48} value={r} label="Corner radius" gesture={selectionMode} onValue={(v) => set({ cornerRadius: v })} />
        <span style={readOut}>{r}px</span>
      </div>
    </div>
  );
}

function SmoothingRow({ engine, shown, set }: RowArgs) {
  const t = Number(shown.style.splineTension ?? 0.5);
  return (
    <div class="prop-row" data-row="smoothing">
      <div class="prop-label">Smoothing</div>
      <div style={{ display: "flex", alignItems: "center", gap: "var(--space-3)" }}>
        <GestureSlider engine={engine} min={0} max={100} value={Math.round(t * 100)} label="Smoothing" gesture={false} onValue={(v) => set({ splineTension: v / 100 })} />
        <span style={readOut}>{t.toFixed(2)}</span>
      </div>
      <div style={{ fontSize: "var(--text-xs)", color: "var(--text-tertiary)", marginTop: "var(--space-2)" }}>
        click to place points · double-click / Enter to finish · Shift+click = hard corner
      </div>
    </div>
  );
}

function PolygonRow({ shown, set }: RowArgs) {
  const mode = String(shown.style.polygonMode ?? "freedraw");
  const button = (label: string, value: string) => (
    <button type="button" aria-pressed={mode === value} onClick={() => set({ polygonMode: value })} style={{ flex: 1, height: "26px", fontSize: "var(--text-xs)", ...choiceStyle(mode === value) }}>
      {label}
    </button>
  );
  return (
    <div class="prop-row" data-row="polygon">
      <div class="prop-label">Polygon</div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {button("Free", "freedraw")}
        {button("Equal", "equilateral")}
      </div>
    </div>
  );
}

// The sides field's rules, those of the n-gon dialog: a number stands for
// itself rounded (halves up) and kept within 3..24, 3 for 0 or no number.
// While typing, a whole number below 3 that one more digit could bring
// into range (the "1" of 12) stays as typed; everything else is clamped at
// once.
export function sidesValue(text: string): number {
  const n = Math.floor((text.trim() === "" ? NaN : Number(text)) + 0.5);
  if (Number.isNaN(n) || n === 0) return 3;
  return Math.min(24, Math.max(3, n));
}

export function sidesFieldText(text: string): string {
  const x = Number(text.trim());
  const pending = text.trim() !== "" && Number.isInteger(x) && x >= 1 && x < 3 && x * 10 <= 24;
  return pending ? text.trim() : String(sidesValue(text));
}

function SidesRow({ shown, set }: RowArgs) {
  const sides = Number(shown.style.polygonSides) || 3;
  const [text, setText] = useState(String(sides));
  useEffect(() => setText(String(sides)), [sides]);
  const apply = (value: string) => {
    const n = sidesValue(value);
    setText(String(n));
    if (n !== sides) set({ polygonSides: n });
  };
  return (
    <div class="prop-row" data-row="sides">
      <div class="prop-label">Sides</div>
      <input
        class="field field-mono"
        type="number"
        min={3}
        max={24}
        aria-label="Sides"
        value={text}
        onInput={(e) => {
          const shownText = sidesFieldText(e.currentTarget.value);
          e.currentTarget.value = shownText;
          // A start of a number waits; anything else applies at once.
          if (String(sidesValue(shownText)) === shownText) apply(shownText);
          else setText(shownText);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") apply(e.currentTarget.value);
        }}
        onBlur={(e) => apply(e.currentTarget.value)}
      />
    </div>
  );
}

// --- object editors and actions ---

function DiagramRow({ engine, selectionMode, kinds, tool }: RowArgs) {
  const first = selectionMode ? (kinds[0] ?? "") : tool;
  const o = engine.diagramOptions();
  const cloud = first === "cloud";
  const head = Math.round(o.head * 100);
  const shaft = Math.round(o.shaft * 100);
  const set = (partial: Record<string, unknown>) => engine.setDiagramOptions(partial);
  return (
    <PropertyDropdown label={cloud ? "Cloud" : "Arrow shape"} preview={<span style={{ fontSize: "11px" }}>{cloud ? o.cloud : o.variant}</span>}>
      {() => (
        <div class="diagram-options">
          {cloud ? (
            <label>
              Bubble style
              <select class="field" aria-label="Cloud style" value={o.cloud} onChange={(e) => set({ cloud: e.currentTarget.value })}>
                <option value="cloud">Cloud</option>
                <option value="thought">Thought bubble</option>
              </select>
            </label>
          ) : (
            <>
              <label>
                Shape
                <select class="field" aria-label="Process arrow shape" value={o.variant} onChange={(e) => set({ variant: e.currentTarget.value })}>
                  <option value="block">Block arrow</option>
                  <option value="ribbon">Ribbon / banner</option>
                  <option value="chevron">Chevron</option>
                </select>
              </label>
              {o.variant === "ribbon" ? (
                <div style={{ fontSize: "11px", color: "var(--text-tertiary)" }}>45° ends · continuous outline</div>
              ) : (
                <label>
                  Arrowhead · {head}%
                  <GestureSlider engine={engine} min={10} max={45} value={head} label="Arrowhead depth" gesture={selectionMode} onValue={(v) => set({ head: v / 100 })} />
                </label>
              )}
              {o.variant === "block" && (
                <label>
                  Shaft · {shaft}%
                  <GestureSlider engine={engine} min={20} max={90} value={shaft} label="Arrow shaft thickness" gesture={selectionMode} onValue={(v) => set({ shaft: v / 100 })} />
                </label>
              )}
            </>
          )}
          {selectionMode && <FlipButtons engine={engine} gap="6px" />}
        </div>
      )}
    </PropertyDropdown>
  );
}

function FrameRows({ engine, snap }: RowArgs) {
  const stored = typeof snap.single?.frameName === "string" ? snap.single.frameName : "";
  const name = stored || "Frame";
  const id = snap.single?.id ?? "";
  const [text, setText] = useState(name);
  const focused = useRef(false);
  useEffect(() => {
    if (!focused.current) setText(name);
  }, [id, name]);
  const order = engine.selectedFrameOrder();
  return (
    <>
      <div class="prop-row" data-row="frame-name">
        <div class="prop-label">Frame name</div>
        <input
          class="field"
          aria-label="Frame name"
          value={text}
          onFocus={() => (focused.current = true)}
          onInput={(e) => setText(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
          onBlur={() => {
            focused.current = false;
            engine.setFrameName(text.trim() || "Frame");
          }}
        />
      </div>
      {order && (
        <div class="prop-row" data-row="slide-order">
          <div class="prop-label">Slide order</div>
          <div style={{ display: "flex", alignItems: "center", gap: "var(--space-2)" }}>
            <button
              type="button"
              class="btn"
              title="Move earlier"
              disabled={order.index <= 1}
              style={{ flex: 1, justifyContent: "center" }}
              onClick={() => engine.moveFrameOrder("up")}
            >
              ↑
            </button>
            <span style={{ ...readOut, width: "auto", minWidth: "40px" }}>{order ? `${order.index} / ${order.total}` : "– / –"}</span>
            <button
              type="button"
              class="btn"
              title="Move later"
              disabled={order.index >= order.total}
              style={{ flex: 1, justifyContent: "center" }}
              onClick={() => engine.moveFrameOrder("down")}
            >
              ↓
            </button>
          </div>
        </div>
      )}
    </>
  );
}

function LabelEditRow({ engine }: RowArgs) {
  return (
    <div class="prop-row" data-row="label-edit">
      <button type="button" class="btn" onClick={() => engine.editAttachedLabel()}>
        {icons.text} Add / edit attached label
      </button>
      <p class="property-help">Double-click a shape to write inside it.</p>
    </div>
  );
}

function LabelDetachRow({ engine }: RowArgs) {
  return (
    <div class="prop-row" data-row="label-detach">
      <span class="prop-label">Attached label</span>
      <button type="button" class="btn" onClick={() => engine.detachLabel()}>
        Detach from shape
      </button>
    </div>
  );
}

function SaveBlockRow({ engine }: RowArgs) {
  // The workspace sets the save handler once it can keep blocks.
  const available = engine.onSaveBlock !== null;
  return (
    <div class="prop-row" data-row="save-block">
      <button type="button" class="btn" disabled={!available} title={available ? undefined : NOT_AVAILABLE} onClick={() => engine.onSaveBlock?.()}>
        {icons.library} Save selection as block
      </button>
    </div>
  );
}

function CountRow({ engine, selection }: RowArgs) {
  const button = (label: string, run: () => void) => (
    <button
      type="button"
      class="btn"
      style={{ flex: 1, height: "24px", justifyContent: "center", fontSize: "var(--text-xs)" }}
      onClick={run}
    >
      {label}
    </button>
  );
  return (
    <div class="prop-row" data-row="count" style={{ marginTop: "var(--space-5)" }}>
      <div class="prop-label">{selection.length} selected</div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {button("Duplicate", () => void engine.duplicateSelection())}
        {button("Delete", () => void engine.deleteSelection())}
      </div>
    </div>
  );
}

function SpacingRow({ engine }: RowArgs) {
  const button = (label: string, name: string, axis: string) => (
    <button type="button" class="btn" aria-label={name} onClick={() => engine.distribute(axis)}>
      {label}
    </button>
  );
  return (
    <div class="prop-row" data-row="spacing">
      <div class="prop-label">Equal spacing</div>
      <div style={{ display: "flex", gap: "6px" }}>
        {button("↔ Horizontal", "Distribute horizontally", "horizontal")}
        {button("↕ Vertical", "Distribute vertically", "vertical")}
      </div>
    </div>
  );
}

function AlignRow({ engine }: RowArgs) {
  return (
    <div class="prop-row" data-row="align">
      <div class="prop-label">Align</div>
      <div style={{ display: "flex", gap: "var(--space-2)" }}>
        {alignments.map((a) => (
          <button
            type="button"
            title={`Align ${a.id}`}
            aria-label={`Align ${a.id}`}
            onClick={() => engine.align(a.id)}
            style={{
              flex: 1,
              height: "28px",
              borderRadius: "var(--radius-sm)",
              display: "flex",
              alignItems: "center",
              justifyContent: "center",
              background: "var(--bg-input)",
              border: "1px solid var(--border)",
              color: "var(--text-secondary)",
            }}
          >
            <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
              <path d={a.path} fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" />
            </svg>
          </button>
        ))}
      </div>
    </div>
  );
}
