// The workspace's drawing tools: one table that the drawing dock, its More
// popover and the command list all read, in its order.
import type { IconName } from "./ui/icons";

export type ToolId =
  | "select"
  | "rect"
  | "circle"
  | "triangle"
  | "diamond"
  | "cloud"
  | "blockarrow"
  | "ribbon"
  | "frame"
  | "polygon"
  | "ngon"
  | "line"
  | "spline"
  | "arrow"
  | "callout"
  | "pencil"
  | "text"
  | "eraser"
  | "bucket";

// A tool choice of the interface: an engine tool, or `image`, which opens
// the picture and PDF picker and never reaches the engine.
export type ToolChoice = ToolId | "image";

export interface ToolEntry {
  id: ToolChoice;
  // Display text only: "—" marks a tool without a shortcut.
  key: string;
  label: string;
  icon: IconName;
}

export const NO_KEY = "—";

export const toolTable: readonly ToolEntry[] = [
  { id: "select", key: "V", label: "Select", icon: "select" },
  { id: "rect", key: "R", label: "Rectangle", icon: "rect" },
  { id: "circle", key: "C", label: "Ellipse", icon: "circle" },
  { id: "diamond", key: "D", label: "Diamond", icon: "diamond" },
  { id: "arrow", key: "A", label: "Arrow", icon: "arrow" },
  { id: "callout", key: "Q", label: "Callout", icon: "callout" },
  { id: "line", key: "L", label: "Line", icon: "line" },
  { id: "pencil", key: "P", label: "Draw", icon: "pencil" },
  { id: "text", key: "T → X", label: "Text", icon: "text" },
  { id: "image", key: "I", label: "Image / PDF", icon: "image" },
  { id: "eraser", key: "E", label: "Eraser", icon: "eraser" },
  { id: "spline", key: "S", label: "Spline", icon: "spline" },
  { id: "triangle", key: "T", label: "Triangle", icon: "triangle" },
  { id: "polygon", key: "Y", label: "Polygon", icon: "polygon" },
  { id: "ngon", key: "N", label: "N-gon", icon: "ngon" },
  { id: "frame", key: "F", label: "Frame", icon: "frame" },
  { id: "cloud", key: NO_KEY, label: "Cloud bubble", icon: "cloud" },
  { id: "blockarrow", key: NO_KEY, label: "Process arrow", icon: "blockarrow" },
  { id: "ribbon", key: NO_KEY, label: "Ribbon arrow", icon: "ribbon" },
  { id: "bucket", key: "B", label: "Paint bucket", icon: "paintBucket" },
];

// The tools the dock shows, in its order.
export const dockOrder: readonly ToolChoice[] = [
  "select",
  "rect",
  "circle",
  "diamond",
  "cloud",
  "blockarrow",
  "ribbon",
  "arrow",
  "callout",
  "line",
  "spline",
  "pencil",
  "text",
  "image",
  "bucket",
  "eraser",
];

// Zero-based dock positions that a separator stands before.
export const dockSeparators: readonly number[] = [1, 7, 9, 12];

// What a dock button whose tool has no key shows under its icon.
export const dockCaptions: Readonly<Partial<Record<ToolChoice, string>>> = { cloud: "Cloud", blockarrow: "Process", ribbon: "Ribbon" };

// The dock's rows, looked up in the table.
export function dockTools(table: readonly ToolEntry[] = toolTable, order: readonly ToolChoice[] = dockOrder): ToolEntry[] {
  return order.flatMap((id) => table.filter((row) => row.id === id));
}

// The rows the dock does not show, in table order: the More popover.
export function moreToolsOf(table: readonly ToolEntry[] = toolTable, order: readonly ToolChoice[] = dockOrder): ToolEntry[] {
  return table.filter((row) => !order.includes(row.id));
}

export const moreTools: readonly ToolEntry[] = moreToolsOf();

// Title and accessible name of a tool button: the label, and the key in
// parentheses when the tool has one.
export function toolTitle(row: ToolEntry): string {
  return row.key === NO_KEY ? row.label : `${row.label} (${row.key})`;
}

// What a dock button shows under its icon: the key, or the caption of a
// tool without one.
export function dockKeyText(row: ToolEntry): string {
  return row.key === NO_KEY ? (dockCaptions[row.id] ?? "") : row.key;
}
