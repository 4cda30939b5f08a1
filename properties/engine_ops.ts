// The engine operations the property rows call by the names the editor
// knows them by. Operations the engine does not offer yet give null, and
// the rows that need them are shown disabled.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";

type Operation = (...args: never[]) => unknown;

export type OperationName =
  | "setArrowRoute"
  | "setArrowCap"
  | "flipSelection"
  | "setFrameName"
  | "selectedFrameOrder"
  | "moveFrameOrder"
  | "canLabel"
  | "editAttachedLabel"
  | "detachLabel"
  | "duplicateSelection"
  | "deleteSelection"
  | "layoutTargets"
  | "distribute"
  | "align"
  | "recolorNote"
  | "imageDisplaySize"
  | "setImageBorder"
  | "setImageSize"
  | "cropImage";

// The operation bound to its owner: the page's engine object first, then
// the bound engine itself; null when neither has it.
export function engineOp<A extends unknown[] = unknown[], R = unknown>(engine: DrawingEngine | null, name: OperationName): ((...args: A) => R) | null {
  if (!engine) return null;
  const own = (engine as unknown as Record<string, unknown>)[name];
  if (typeof own === "function") return (own as Operation).bind(engine) as unknown as (...args: A) => R;
  const wasm = engine.wasm as unknown as Record<string, unknown> | null;
  const bound = wasm?.[name];
  if (typeof bound === "function") return (bound as Operation).bind(wasm) as unknown as (...args: A) => R;
  return null;
}

export function hasOp(engine: DrawingEngine | null, name: OperationName): boolean {
  return engineOp(engine, name) !== null;
}

// Calls the operation when the engine has it.
export function callOp(engine: DrawingEngine | null, name: OperationName, ...args: unknown[]): unknown {
  return engineOp(engine, name)?.(...args);
}
