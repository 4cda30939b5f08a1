// The fixed choice tables of the property rows and the small rules the rows
// share. Data is declared once, in the order of the buttons on screen.
import type { FontKey } from "../workspace/ui";

export const strokeWeights: readonly number[] = [1, 3, 6, 10];

export interface LineStyleChoice {
  id: "solid" | "dashed" | "dotdash" | "dotted";
  label: string;
}
export const lineStyleChoices: readonly LineStyleChoice[] = [
  { id: "solid", label: "Solid" },
  { id: "dashed", label: "Dashed" },
  { id: "dotdash", label: "Dash · dot" },
  { id: "dotted", label: "Dotted" },
];

export interface LetteringChoice {
  id: FontKey;
  label: string;
  own: boolean;
}
export const letteringChoices: readonly LetteringChoice[] = [
  { id: "field", label: "Field", own: true },
  { id: "scribble", label: "Scribble", own: true },
  { id: "hand", label: "Hand", own: false },
  { id: "code", label: "Code", own: false },
  { id: "fast", label: "Fast", own: true },
  { id: "aptos", label: "Aptos", own: false },
];

export interface TextHeight {
  label: string;
  px: number;
}
export const textHeights: readonly TextHeight[] = [
  { label: "S", px: 13 },
  { label: "M", px: 23 },
  { label: "L", px: 33 },
  { label: "XL", px: 43 },
];

// Kinds (and tools) that get a Fill row; `bucket` counts only as a tool.
export const fillableKinds: ReadonlySet<string> = new Set(["rect", "circle", "triangle", "diamond", "polygon", "ngon", "cloud", "blockarrow", "ribbon", "bucket"]);
// Kinds (and tools) that get an Edges row.
export const edgeKinds: ReadonlySet<string> = new Set(["rect", "triangle", "diamond"]);

export const quickColors: readonly string[] = ["#000000", "#ffffff", "#8b5cf6", "#ef4444", "#14b8a6", "#eab308"];
export const paletteColors: readonly string[] = ["#ef4444", "#f97316", "#eab308", "#22c55e", "#3b82f6", "#8b5cf6", "#000000", "#ffffff"];

export interface SloppinessChoice {
  level: 0 | 1 | 2;
  label: string;
  d: string;
}
export const sloppinessChoices: readonly SloppinessChoice[] = [
  { level: 0, label: "Clean", d: "M2 7 H22" },
  { level: 1, label: "Sketchy", d: "M2 7 Q7 5 12 7 T22 7" },
  { level: 2, label: "Rough", d: "M2 7 Q7 3 12 7 T22 7" },
];

// A cap preview: stroked paths, then filled paths and dots in the current
// colour, all in a 28 x 16 box with the cap at the right.
export interface CapPreview {
  stroked: readonly string[];
  filled: readonly string[];
  dot: { cx: number; cy: number; r: number } | null;
}
export interface ArrowCapChoice {
  id: "none" | "open" | "closed" | "dot";
  label: string;
  render: CapPreview;
}
export const arrowCapChoices: readonly ArrowCapChoice[] = [
  { id: "none", label: "None", render: { stroked: ["M3 8 H25"], filled: [], dot: null } },
  { id: "open", label: "Open", render: { stroked: ["M3 8 H24 M24 8 L19 4 M24 8 L19 12"], filled: [], dot: null } },
  { id: "closed", label: "Closed", render: { stroked: ["M3 8 H18"], filled: ["M25 8 L17 4 L17 12 Z"], dot: null } },
  { id: "dot", label: "Dot", render: { stroked: ["M3 8 H19"], filled: [], dot: { cx: 22, cy: 8, r: 3 } } },
];

export const hatchPatterns: readonly { id: string; label: string }[] = [
  { id: "diagonal", label: "Diagonal" },
  { id: "earth", label: "Earth" },
  { id: "concrete", label: "Concrete" },
  { id: "crosshatch", label: "Cross" },
  { id: "brick", label: "Brick" },
];

export const routeChoices: readonly { id: string; label: string }[] = [
  { id: "straight", label: "Straight" },
  { id: "elbow-h", label: "Elbow · horizontal first" },
  { id: "elbow-v", label: "Elbow · vertical first" },
];

export const calloutShapes: readonly string[] = ["rectangle", "oval", "cloud"];

export const alignments: readonly { id: string; path: string }[] = [
  { id: "left", path: "M3 2v12M3 5h8M3 9h5" },
  { id: "centerH", path: "M8 2v12M4 5h8M5 9h6" },
  { id: "right", path: "M13 2v12M5 5h8M8 9h5" },
  { id: "top", path: "M2 3h12M5 3v8M9 3v5" },
  { id: "centerV", path: "M2 8h12M5 4v8M9 5v6" },
  { id: "bottom", path: "M2 13h12M5 5v8M9 8v5" },
];

// The five sticky-note colours with the names their swatches are read by.
export const stickyColors: readonly { colour: string; name: string }[] = [
  { colour: "#eed48c", name: "yellow" },
  { colour: "#c8b8ed", name: "purple" },
  { colour: "#b5d6c3", name: "green" },
  { colour: "#eabacd", name: "pink" },
  { colour: "#b7ccef", name: "blue" },
];

export const pictureBorderWidths: readonly number[] = [0, 1, 2, 3, 4, 6, 8, 10, 12, 16, 24];
export const defaultPictureBorder = "#b4a1ed";

// The style keys each tool remembers, in filing order.
export const rememberedStyleKeys = [
  "stroke",
  "strokeWidth",
  "lineStyle",
  "opacity",
  "font",
  "fontSize",
  "sloppiness",
  "arrowStartCap",
  "arrowEndCap",
  "arrowRoute",
  "calloutShape",
  "textFrame",
  "textMask",
  "textMaskColor",
] as const;

// A typed or sampled colour as "#" and six lower-case hex digits, or null.
export function normalizeHex(text: string): string | null {
  let s = text.trim();
  if (s.startsWith("#")) s = s.slice(1);
  s = s.toLowerCase();
  if (/^[0-9a-f]{3}$/.test(s)) s = s.replace(/./g, (c) => c + c);
  return /^[0-9a-f]{6}$/.test(s) ? "#" + s : null;
}

// Whether the elements disagree on the value the accessor reads; values
// are compared as JSON, a missing value counting as null.
export function valuesVary<T>(elements: readonly T[], read: (element: T) => unknown): boolean {
  if (elements.length < 2) return false;
  const text = (e: T) => JSON.stringify(read(e) ?? null);
  const [first, ...rest] = elements as T[];
  const reference = text(first as T);
  for (const e of rest) if (text(e) !== reference) return true;
  return false;
}

// The dash pattern of a line style at a stroke width; null for unbroken.
export function lineDash(lineStyle: string, width: number): number[] | null {
  const gap = Math.max(9, 3.5 * width);
  const dot = Math.max(0.1, 0.08 * width);
  switch (lineStyle) {
    case "dashed":
      return [Math.max(14, 5 * width), gap];
    case "dotted":
      return [dot, gap];
    case "dotdash":
      return [Math.max(16, 5 * width), gap, dot, gap];
    default:
      return null;
  }
}

// The line style a stored dash array reads back as.
export function lineStyleFromDash(dash: readonly number[] | null | undefined): string {
  if (!dash || dash.length === 0) return "solid";
  if (dash.length > 2) return "dotdash";
  if ((dash[0] ?? 0) < 0.2 * (dash[1] ?? 0)) return "dotted";
  return "dashed";
}

// "dash · dot" as "Dash · Dot".
export function capitalWords(text: string): string {
  return text.replace(/(^|\s)(\S)/g, (_m, space: string, c: string) => space + c.toUpperCase());
}
