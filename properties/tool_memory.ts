// The per-tool style memory and the recent colours, both kept in the
// preferences record. Both change the record through one update that starts
// from the record as it is at that moment, so neither overwrites the other
// with a stale copy.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { knownPaper, paperColour } from "../workspace/engine/paper";
import type { ToolId } from "../workspace/ui";
import { rememberedStyleKeys } from "./tables";

type Prefs = { toolPrefs: Record<string, Record<string, unknown>>; recentColors: string[] };

export interface ToolMemoryHost<P extends Prefs = Prefs> {
  engine: DrawingEngine | null;
  // Replaces the preferences record by the one `change` makes of the
  // current record, and stores it.
  changePreferences(change: (record: P) => P): void;
  // The tool under which the next switch files the style; `select` at page
  // start, not stored.
  memory: ToolMemory;
}

export interface ToolMemory {
  lastChosenTool: ToolId;
  // Set while a switch brings a remembered style back: the colours it
  // passes to the engine are no new use.
  restoring: boolean;
}

export function createToolMemory(): ToolMemory {
  return { lastChosenTool: "select", restoring: false };
}

// The remembered keys of a drawing style, with their values.
export function rememberedStyle(style: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of rememberedStyleKeys) out[key] = style[key];
  return out;
}

// The part of a remembered entry that can be restored: the remembered keys
// whose value is present; nothing for an entry that is no record.
export function restorableStyle(entry: unknown): Record<string, unknown> | null {
  if (!entry || typeof entry !== "object" || Array.isArray(entry)) return null;
  const out: Record<string, unknown> = {};
  for (const key of rememberedStyleKeys) {
    const v = (entry as Record<string, unknown>)[key];
    if (v !== undefined && v !== null) out[key] = v;
  }
  return out;
}

// Changes the tool at the user's request: files the engine's style under the
// tool being left and brings back the remembered style of the tool chosen.
export function selectTool<P extends Prefs>(host: ToolMemoryHost<P>, id: ToolId): void {
  const engine = host.engine;
  if (!engine) return;
  if (engine.viewOnly) return;
  const memory = host.memory;
  const filed = rememberedStyle(engine.style);
  const left = memory.lastChosenTool;
  // The restored values must reach no element.
  engine.selectObjects([]);
  let toolPrefs: Record<string, Record<string, unknown>> = {};
  host.changePreferences((record) => {
    const current = record.toolPrefs && typeof record.toolPrefs === "object" ? record.toolPrefs : {};
    toolPrefs = { ...current, [left]: filed };
    return { ...record, toolPrefs };
  });
  const entry = Object.prototype.hasOwnProperty.call(toolPrefs, id) ? toolPrefs[id] : undefined;
  memory.restoring = true;
  try {
    if (entry === undefined && id === "callout") {
      engine.setStyle({ textFrame: true, textMask: true, textMaskColor: paperColour(knownPaper(engine.background)) });
    } else if (entry !== undefined) {
      const restore = restorableStyle(entry);
      if (restore) engine.setStyle(restore);
    }
  } finally {
    memory.restoring = false;
  }
  memory.lastChosenTool = id;
  engine.setTool(id);
}

// The recent colours after a use of `colour`: newest first, lower case, no
// duplicates, at most five; null when the colour is no hex text.
export function nextRecentColors(list: readonly string[] | null | undefined, colour: string): string[] | null {
  if (typeof colour !== "string" || !colour.startsWith("#")) return null;
  const c = colour.toLowerCase();
  const rest = (Array.isArray(list) ? list : []).filter((x) => x !== c);
  return [c, ...rest].slice(0, 5);
}

// The engine reports a colour the user drew with.
export function rememberColour<P extends Prefs>(host: ToolMemoryHost<P>, colour: string): void {
  if (host.memory.restoring) return;
  if (nextRecentColors([], colour) === null) return;
  host.changePreferences((record) => {
    const next = nextRecentColors(record.recentColors, colour);
    return next ? { ...record, recentColors: next } : record;
  });
}
