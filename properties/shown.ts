// What the property rows show: the selection's property record from the
// engine, the shown style derived from it and the drawing style, and which
// rows stand in the body for a selection or a tool.
import { edgeKinds, fillableKinds, lineStyleFromDash, valuesVary } from "./tables";

// Per compared value, the first selected element's value and, when one
// differs, the first that does.
export interface ComparedValues {
  colour: unknown[];
  fill: unknown[];
  weight: unknown[];
  opacity: unknown[];
  dash: unknown[];
  height: unknown[];
}

export interface FirstProps {
  stroke: string | null;
  strokeWidth: number;
  dash: number[] | null;
  opacity: number;
  textFill: string | null;
  hasFill: boolean;
  patternFill: boolean;
  fill: string | null;
  fillColor: unknown;
  fillHatch: unknown;
  level: number | null;
}

export interface TextBoxRecord {
  weight?: number;
  dash?: number[] | null;
  shape?: string;
  frame?: boolean;
  mask?: boolean;
  maskColor?: string;
}

export interface TextProps {
  fill: string | null;
  fontSize: number;
  font: string;
  roughness: number;
  background: boolean;
  box: TextBoxRecord | null;
}

export interface ImageProps {
  stroke: string | null;
  strokeWidth: number;
  hasStroke: boolean;
  crop: { top?: number; right?: number; bottom?: number; left?: number } | null;
  width: number;
  height: number;
}

export interface SingleProps {
  id: string;
  frameName: unknown;
  label: boolean;
  canLabel: boolean;
}

export interface SelectionSnapshot {
  count: number;
  kinds: string[];
  compared: ComparedValues;
  layoutTargets: number;
  first: FirstProps | null;
  text: TextProps | null;
  arrow: { startCap?: string; endCap?: string; route?: string } | null;
  image: ImageProps | null;
  single: SingleProps | null;
}

export const emptySnapshot: SelectionSnapshot = Object.freeze({
  count: 0,
  kinds: [],
  compared: { colour: [], fill: [], weight: [], opacity: [], dash: [], height: [] },
  layoutTargets: 0,
  first: null,
  text: null,
  arrow: null,
  image: null,
  single: null,
}) as SelectionSnapshot;

export interface KindSource {
  qsKind?: string | null;
  type?: string;
}

// The kinds of the elements, each once, in the order of the elements: an
// element's qsKind, or its canvas type name when it has none.
export function selectionKinds(elements: readonly KindSource[]): string[] {
  const seen = new Set<string>();
  for (const e of elements) seen.add(e.qsKind || e.type || "");
  return [...seen];
}

export interface ShownValues {
  style: Record<string, unknown>;
  sloppiness: number;
  calloutShape: string;
  font: string;
  startCap: string;
  endCap: string;
  route: string;
  cornerRadius: number;
  box: TextBoxRecord | null;
  text: TextProps | null;
  varies: { colour: boolean; fill: boolean; weight: boolean; opacity: boolean; style: boolean; height: boolean };
}

const noVaries = { colour: false, fill: false, weight: false, opacity: false, style: false, height: false };

const isString = (v: unknown): v is string => typeof v === "string";

// The values the rows display: the drawing style in tool mode; in selection
// mode the first element's own values over a copy of it.
export function shownValues(snapshot: SelectionSnapshot, drawing: Record<string, unknown>): ShownValues {
  const style: Record<string, unknown> = { ...drawing };
  const f = snapshot.first;
  const text = f ? snapshot.text : null;
  const box = text?.box && typeof text.box === "object" ? text.box : null;
  let sloppiness = Number(drawing.sloppiness) || 0;
  let varies = noVaries;
  if (f) {
    const c = snapshot.compared;
    const same = (v: unknown) => v;
    if (isString(f.textFill)) style.stroke = f.textFill;
    else if (isString(f.stroke)) style.stroke = f.stroke;
    style.strokeWidth = f.strokeWidth ?? drawing.strokeWidth;
    style.opacity = f.opacity;
    style.lineStyle = lineStyleFromDash(f.dash);
    if (f.fillColor !== null && f.fillColor !== undefined) style.fill = f.fillColor;
    else if (f.hasFill && isString(f.fill)) style.fill = f.fill;
    else if (f.hasFill && f.patternFill) style.fill = drawing.fill;
    else style.fill = "none";
    if (f.fillHatch !== null && f.fillHatch !== undefined) style.fillHatch = f.fillHatch;
    else if (f.hasFill && f.patternFill) style.fillHatch = "diagonal";
    else if (f.hasFill) style.fillHatch = "solid";
    else style.fillHatch = "none";
    if (box) {
      if (typeof box.weight === "number") style.strokeWidth = box.weight;
      style.lineStyle = lineStyleFromDash(box.dash ?? null);
    }
    if (text) {
      if (isString(text.fill)) style.stroke = text.fill;
      style.fontSize = text.fontSize;
      sloppiness = text.roughness;
    } else {
      sloppiness = typeof f.level === "number" ? f.level : 0;
    }
    varies = {
      colour: valuesVary(c.colour, same),
      fill: valuesVary(c.fill, same),
      weight: valuesVary(c.weight, same),
      opacity: valuesVary(c.opacity, same),
      style: valuesVary(c.dash, same),
      height: valuesVary(c.height, same),
    };
  }
  const arrow = snapshot.arrow;
  return {
    style,
    sloppiness,
    calloutShape: String(box?.shape ?? style.calloutShape ?? "rectangle"),
    font: String(text ? text.font : (style.font ?? "field")),
    startCap: String(arrow?.startCap ?? style.arrowStartCap ?? "none"),
    endCap: String(arrow?.endCap ?? style.arrowEndCap ?? "open"),
    route: String(arrow?.route ?? style.arrowRoute ?? "straight"),
    cornerRadius: Number(drawing.cornerRadius) || 0,
    box,
    text,
    varies,
  };
}

export type RowId =
  | "hint"
  | "calloutShape"
  | "textBox"
  | "color"
  | "fill"
  | "diagram"
  | "bucketHint"
  | "weight"
  | "style"
  | "route"
  | "caps"
  | "sloppiness"
  | "frame"
  | "image"
  | "opacity"
  | "lettering"
  | "height"
  | "edges"
  | "smoothing"
  | "polygonMode"
  | "sides"
  | "labelEdit"
  | "labelDetach"
  | "saveBlock"
  | "count"
  | "spacing"
  | "align";

export interface RowContext {
  tool: string;
  compact: boolean;
  // The kinds of the selection (empty in tool mode), first kind first.
  kinds: readonly string[];
  selectionCount: number;
  // For exactly one selected element.
  single: { kind: string; label: boolean; canLabel: boolean } | null;
  layoutTargets: number;
  polygonMode: string;
}

const diagramKinds = new Set(["cloud", "blockarrow", "ribbon"]);

// The rows of the body, in order.
export function visibleRows(c: RowContext): RowId[] {
  const selection = c.selectionCount > 0;
  const full = !c.compact;
  if (!selection && c.tool === "select") return ["hint"];
  const bucket = !selection && c.tool === "bucket";
  const first = selection ? (c.kinds[0] ?? "") : c.tool;
  const has = (...kinds: string[]) => (selection ? kinds.some((k) => c.kinds.includes(k)) : kinds.includes(c.tool));
  const inSet = (set: ReadonlySet<string>) => (selection ? c.kinds.some((k) => set.has(k)) : set.has(c.tool));
  const rows: RowId[] = [];
  const add = (id: RowId, when: boolean) => {
    if (when) rows.push(id);
  };
  add("calloutShape", first === "callout");
  add("textBox", has("text", "callout"));
  add("color", true);
  add("fill", inSet(fillableKinds) && (full || bucket));
  add("diagram", diagramKinds.has(first));
  add("bucketHint", bucket);
  add("weight", !bucket);
  add("style", !bucket && first !== "text");
  add("route", !bucket && has("arrow"));
  add("caps", !bucket && full && has("arrow"));
  add("sloppiness", !bucket);
  add("frame", full && selection && c.selectionCount === 1 && c.single?.kind === "frame");
  add("image", full && selection && c.kinds.includes("image"));
  add("opacity", true);
  add("lettering", has("text", "callout"));
  add("height", has("text", "callout"));
  add("edges", full && inSet(edgeKinds));
  // Drawing-style keys no other control sets: offered with their tools.
  add("smoothing", !selection && c.tool === "spline");
  add("polygonMode", !selection && c.tool === "polygon");
  add("sides", !selection && (c.tool === "ngon" || (c.tool === "polygon" && c.polygonMode === "equilateral")));
  add("labelEdit", full && c.selectionCount === 1 && c.single?.canLabel === true);
  add("labelDetach", full && c.selectionCount === 1 && c.single?.label === true);
  add("saveBlock", full && selection);
  add("count", selection);
  add("spacing", full && c.layoutTargets >= 3);
  add("align", full && c.layoutTargets >= 2);
  return rows;
}
