// The selection's property record, read from the engine once per change
// notification: the record stays the same until the engine's state does.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { EngineState } from "../workspace/engine/types";
import { emptySnapshot, type SelectionSnapshot } from "./shown";

interface Bound {
  selectionProperties?: () => string;
  beginStyleGesture?: () => void;
  endStyleGesture?: () => void;
}

const cache = new WeakMap<DrawingEngine, { state: EngineState; snapshot: SelectionSnapshot }>();

export function selectionSnapshot(engine: DrawingEngine | null): SelectionSnapshot {
  if (!engine) return emptySnapshot;
  const state = engine.state();
  const kept = cache.get(engine);
  if (kept && kept.state === state) return kept.snapshot;
  const bound = engine.wasm as unknown as Bound | null;
  const text = bound?.selectionProperties?.();
  const snapshot = text ? (JSON.parse(text) as SelectionSnapshot) : emptySnapshot;
  cache.set(engine, { state, snapshot });
  return snapshot;
}

// A slider drag over a selection makes one undo step: the history waits
// from the first movement to the release.
export function beginStyleGesture(engine: DrawingEngine | null): void {
  (engine?.wasm as unknown as Bound | null)?.beginStyleGesture?.();
}
export function endStyleGesture(engine: DrawingEngine | null): void {
  (engine?.wasm as unknown as Bound | null)?.endStyleGesture?.();
}
