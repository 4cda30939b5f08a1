// Small controls that several groups of property rows share: a slider
// whose drag is one undo step, and the two flip buttons.
import { useEffect, useRef } from "preact/hooks";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { beginStyleGesture, endStyleGesture } from "./snapshot";

// A slider whose drag over a selection makes one undo step: the history
// waits from the press to the release.
export function GestureSlider(props: {
  engine: DrawingEngine;
  min: number;
  max: number;
  step?: number;
  value: number;
  label?: string;
  gesture: boolean;
  onValue: (v: number) => void;
}) {
  const { engine, gesture } = props;
  const held = useRef(false);
  const finish = () => {
    if (!held.current) return;
    held.current = false;
    endStyleGesture(engine);
  };
  useEffect(() => finish, []);
  const start = () => {
    if (!gesture || held.current) return;
    held.current = true;
    beginStyleGesture(engine);
    const win = window;
    const up = () => {
      win.removeEventListener("pointerup", up, true);
      win.removeEventListener("pointercancel", up, true);
      finish();
    };
    win.addEventListener("pointerup", up, true);
    win.addEventListener("pointercancel", up, true);
  };
  return (
    <input
      type="range"
      min={props.min}
      max={props.max}
      step={props.step ?? 1}
      value={props.value}
      aria-label={props.label}
      style={{ flex: 1, accentColor: "var(--accent)" }}
      onPointerDown={start}
      onChange={finish}
      onBlur={finish}
      onInput={(e) => props.onValue(Number(e.currentTarget.value))}
    />
  );
}

export function FlipButtons({ engine, gap, titled = false }: { engine: DrawingEngine; gap: string; titled?: boolean }) {
  const flip = (label: string, axis: "h" | "v", title: string) => (
    <button
      type="button"
      class="btn"
      title={titled ? title : undefined}
      style={{ flex: 1, justifyContent: "center" }}
      onClick={() => engine.flipSelection(axis)}
    >
      {label}
    </button>
  );
  return (
    <div style={{ display: "flex", gap }}>
      {flip("Flip H", "h", "Flip horizontal")}
      {flip("Flip V", "v", "Flip vertical")}
    </div>
  );
}
