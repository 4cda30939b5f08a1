// The colour chooser of the colour rows: recent colours, quick colours, a
// palette, a hex field and, where the browser has one, a screen sampler.
import { useState } from "preact/hooks";

import { normalizeHex, paletteColors, quickColors } from "./tables";

export interface ColorPickerProps {
  current: string;
  recent?: readonly string[] | null;
  onPick: (colour: string) => void;
}

interface EyeDropperLike {
  open(): Promise<{ sRGBHex: string }>;
}
type EyeDropperConstructor = new () => EyeDropperLike;

// The screen colour sampler of the browser, when it has one.
export function screenSampler(win: Window | undefined = typeof window === "undefined" ? undefined : window): EyeDropperConstructor | null {
  const ctor = (win as unknown as { EyeDropper?: unknown } | undefined)?.EyeDropper;
  return typeof ctor === "function" ? (ctor as EyeDropperConstructor) : null;
}

function Swatch({ colour, size, current, onPick }: { colour: string; size: number; current: string; onPick: (c: string) => void }) {
  const marked = colour.toLowerCase() === current.toLowerCase();
  const white = colour.toLowerCase() === "#ffffff";
  return (
    <button
      type="button"
      class="swatch"
      title={colour}
      aria-pressed={marked}
      onClick={() => onPick(colour)}
      style={{
        width: `${size}px`,
        height: `${size}px`,
        borderRadius: "50%",
        // Set as a DOM property: a stored text that is no colour is dropped
        // by the browser and never reaches other declarations.
        backgroundColor: colour,
        border: marked ? "2px solid var(--accent)" : "1px solid var(--border-strong)",
        boxShadow: white ? "inset 0 0 0 1px var(--border)" : "none",
        flexShrink: 0,
        padding: 0,
      }}
    />
  );
}

export function ColorPicker({ current, recent, onPick }: ColorPickerProps) {
  const [hex, setHex] = useState("");
  const apply = () => {
    const colour = normalizeHex(hex);
    if (!colour) return;
    setHex("");
    onPick(colour);
  };
  const Sampler = screenSampler();
  const sample = () => {
    if (!Sampler) return;
    new Sampler()
      .open()
      .then((result) => {
        const colour = normalizeHex(String(result?.sRGBHex ?? ""));
        if (colour) onPick(colour);
      })
      .catch(() => {});
  };
  const row = { display: "flex", flexWrap: "wrap", gap: "var(--space-2)" };
  const recentList = (recent ?? []).slice(0, 5);
  return (
    <div class="color-picker" style={{ display: "flex", flexDirection: "column", gap: "var(--space-3)", minWidth: "184px" }}>
      {recentList.length > 0 && (
        <div class="recent-colors">
          <div style={{ fontSize: "9px", color: "var(--text-secondary)", marginBottom: "4px" }}>RECENT</div>
          <div style={row}>
            {recentList.map((c) => (
              <Swatch colour={c} size={22} current={current} onPick={onPick} />
            ))}
          </div>
        </div>
      )}
      <div class="quick-colors" style={row}>
        {quickColors.map((c) => (
          <Swatch colour={c} size={28} current={current} onPick={onPick} />
        ))}
      </div>
      <div class="palette-colors" style={row}>
        {paletteColors.map((c) => (
          <Swatch colour={c} size={22} current={current} onPick={onPick} />
        ))}
      </div>
      <div style={{ display: "flex", alignItems: "center", gap: "var(--space-2)" }}>
        <span style={{ fontSize: "var(--text-sm)", color: "var(--text-tertiary)" }}>#</span>
        <input
          class="field field-mono"
          placeholder="rrggbb"
          aria-label="Hex colour"
          value={hex}
          style={{ flex: 1, minWidth: 0 }}
          onInput={(e) => setHex(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") apply();
          }}
          onBlur={apply}
        />
        {Sampler && (
          <button type="button" class="btn" title="Pick colour from screen" style={{ height: "24px", padding: "0 8px" }} onClick={sample}>
            ⊙
          </button>
        )}
      </div>
    </div>
  );
}
