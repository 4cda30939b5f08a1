// The rows that edit pictures: border, displayed size with an aspect lock,
// flips and a crop of up to 45 % from each edge.
import { useState } from "preact/hooks";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { icons } from "../workspace/ui";
import { FlipButtons, GestureSlider } from "./row_controls";
import type { SelectionSnapshot } from "./shown";
import { defaultPictureBorder, pictureBorderWidths } from "./tables";

export interface ImagePropertiesProps {
  engine: DrawingEngine;
  snapshot: SelectionSnapshot;
  selectionCount: number;
}

const edges = ["top", "right", "bottom", "left"] as const;
type Crop = Record<(typeof edges)[number], number>;

// The size a width or height entry asks for: [width, height], either null
// to leave it; null for an entry that applies nothing.
export function sizeFromEntry(which: "w" | "h", value: number, locked: boolean, free: boolean, size: { w: number; h: number }): [number | null, number | null] | null {
  if (!Number.isFinite(value) || value < 1) return null;
  const ratio = size.h === 0 ? 1 : size.w / size.h;
  const keep = locked && !free;
  if (which === "w") return [value, keep ? Math.floor(value / ratio + 0.5) : null];
  return [keep ? Math.floor(value * ratio + 0.5) : null, value];
}

export function ImageProperties({ engine, snapshot, selectionCount }: ImagePropertiesProps) {
  const [locked, setLocked] = useState(true);
  const [cropOpen, setCropOpen] = useState(false);
  const single = selectionCount === 1;
  const picture = snapshot.image;
  const measured = single ? engine.imageDisplaySize() : null;
  const size = measured ?? (single && picture ? { w: picture.width, h: picture.height } : { w: 0, h: 0 });
  const c = picture?.crop ?? null;
  const crop: Crop = { top: Number(c?.top) || 0, right: Number(c?.right) || 0, bottom: Number(c?.bottom) || 0, left: Number(c?.left) || 0 };
  const borderColour = typeof picture?.stroke === "string" ? picture.stroke : defaultPictureBorder;
  const width = picture?.hasStroke ? Number(picture.strokeWidth) || 0 : 0;
  const shownColour = /^#[0-9a-f]{6}$/i.test(borderColour) ? borderColour : defaultPictureBorder;
  const apply = (which: "w" | "h", text: string, free: boolean) => {
    const wanted = sizeFromEntry(which, Number(text === "" ? NaN : text), locked, free, size);
    if (wanted) engine.setImageSize(wanted[0], wanted[1]);
  };
  // A field applies each value once: Enter applies it (as free with
  // Shift), and leaving the field applies only a value it has not shown or
  // applied yet. So the blur of a field that the new size replaces, or that
  // is left after Enter, applies nothing again (with the lock).
  const sizeField = (which: "w" | "h") => {
    const shown = String(which === "w" ? size.w : size.h);
    return (
      <input
        key={`${which}-${size.w}x${size.h}`}
        type="number"
        class="field"
        min={1}
        title={which === "w" ? "Width" : "Height"}
        aria-label={which === "w" ? "Width" : "Height"}
        defaultValue={shown}
        data-applied={shown}
        style={{ width: "100%", minWidth: 0 }}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          const field = e.currentTarget;
          field.dataset.applied = field.value;
          apply(which, field.value, e.shiftKey);
        }}
        onBlur={(e) => {
          const field = e.currentTarget;
          if (field.value === field.dataset.applied) return;
          field.dataset.applied = field.value;
          apply(which, field.value, false);
        }}
      />
    );
  };
  return (
    <>
      <div class="prop-row image-border-controls" data-row="picture-border">
        <div class="prop-label">Picture border</div>
        <div style={{ display: "flex", alignItems: "center", gap: "8px" }}>
          <input
            type="color"
            aria-label="Picture border color"
            value={shownColour}
            onChange={(e) => engine.setImageBorder(e.currentTarget.value, width === 0 ? 3 : width)}
          />
          <select
            class="field"
            aria-label="Picture border width"
            value={String(width)}
            style={{ flex: 1 }}
            onChange={(e) => engine.setImageBorder(borderColour, Number(e.currentTarget.value))}
          >
            {pictureBorderWidths.map((n) => (
              <option value={String(n)}>{n === 0 ? "No border" : `${n} px`}</option>
            ))}
          </select>
        </div>
      </div>
      {single && (
        <div class="prop-row" data-row="picture-size">
          <div class="prop-label">Size (px) · Shift = free</div>
          <div style={{ display: "flex", alignItems: "center", gap: "var(--space-2)" }}>
            {sizeField("w")}
            <button
              type="button"
              class="tool-btn"
              title={locked ? "Aspect locked" : "Aspect free"}
              aria-pressed={locked}
              style={{ width: "26px", height: "26px", flexShrink: 0 }}
              onClick={() => setLocked((l) => !l)}
            >
              {locked ? icons.link : icons.unlink}
            </button>
            {sizeField("h")}
          </div>
        </div>
      )}
      <div class="prop-row" data-row="picture">
        <div class="prop-label">Image</div>
        <div style={{ display: "flex", gap: "var(--space-2)" }}>
          <div style={{ flex: 2 }}>
            <FlipButtons engine={engine} gap="var(--space-2)" titled />
          </div>
          <button
            type="button"
            class="btn"
            title="Crop edges"
            disabled={!single}
            style={{ flex: 1, justifyContent: "center", ...(cropOpen && single ? { background: "var(--accent-subtle)", borderColor: "var(--accent-border)" } : {}) }}
            onClick={() => setCropOpen((o) => !o)}
          >
            Crop
          </button>
        </div>
      </div>
      {cropOpen && single && (
        <div class="prop-row" data-row="crop">
          <div class="prop-label">Crop edges (%)</div>
          {edges.map((edge) => (
            <div style={{ display: "flex", alignItems: "center", gap: "var(--space-3)", marginTop: "var(--space-2)" }}>
              <span style={{ width: "48px", fontSize: "var(--text-xs)", color: "var(--text-tertiary)" }}>{edge.charAt(0).toUpperCase() + edge.slice(1)}</span>
              <GestureSlider
                engine={engine}
                min={0}
                max={45}
                value={Math.round(crop[edge] * 100)}
                label={`Crop ${edge}`}
                gesture
                onValue={(v) => engine.cropImage({ ...crop, [edge]: v / 100 })}
              />
            </div>
          ))}
          <button
            type="button"
            class="btn"
            style={{ width: "100%", justifyContent: "center", marginTop: "var(--space-3)" }}
            onClick={() => engine.cropImage({ top: 0, right: 0, bottom: 0, left: 0 })}
          >
            Reset crop
          </button>
        </div>
      )}
    </>
  );
}
