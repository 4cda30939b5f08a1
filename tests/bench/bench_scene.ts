// The generated scene of the drawing-area benchmarks: 10,000 unfilled
// rectangles, ellipses, diamonds and lines on a grid of 120-unit cells.
export const ELEMENTS = 10_000;
const COLUMNS = 100;
const CELL = 120;
const STROKE = "#f0f0f4";

// Rectangles, ellipses, diamonds (closed four-point paths) and lines in
// turn, one to a 120-unit cell, each 80 × 60 with its stroke.
export function benchScene(): string {
  const objects: Record<string, unknown>[] = [];
  for (let i = 0; i < ELEMENTS; i++) {
    const left = (i % COLUMNS) * CELL;
    const top = Math.floor(i / COLUMNS) * CELL;
    const common = { originX: "left", originY: "top", left, top, fill: "transparent", stroke: STROKE, strokeWidth: 3 };
    switch (i % 4) {
      case 0:
        objects.push({ type: "Rect", ...common, width: 77, height: 57 });
        break;
      case 1:
        objects.push({ type: "Ellipse", ...common, rx: 38.5, ry: 28.5 });
        break;
      case 2:
        objects.push({
          type: "Path",
          ...common,
          path: [["M", 38.5, 0], ["L", 77, 28.5], ["L", 38.5, 57], ["L", 0, 28.5], ["Z"]],
        });
        break;
      default:
        objects.push({
          type: "Line",
          originX: "center",
          originY: "center",
          left: left + 40,
          top: top + 30,
          x1: -38.5,
          y1: -28.5,
          x2: 38.5,
          y2: 28.5,
          fill: "",
          stroke: STROKE,
          strokeWidth: 3,
        });
    }
  }
  return JSON.stringify({ version: "7.4.0", objects, background: "transparent" });
}

// The same grid drawn by hand: `count` shapes (100 to a row unless the
// grid is made square by a larger count), each 80 × 60 in its 120-unit
// cell, as the drawing tools record them at the "Sketchy" level with a seed
// of their own and no ink version, so that the engine draws every outline
// from its seed as the drawing loads: rectangles, ellipses and diamonds as
// paths with their sketchy record, lines as one bowed stroke. Unfilled,
// stroke #f0f0f4, width 3.
export function sketchyBenchScene(count: number = ELEMENTS): string {
  const columns = Math.max(COLUMNS, Math.ceil(Math.sqrt(count)));
  const w = 80;
  const h = 60;
  const objects: Record<string, unknown>[] = [];
  const outline = (points: { x: number; y: number }[]) => [...points.map((p, i) => [i === 0 ? "M" : "L", p.x, p.y]), ["Z"]];
  for (let i = 0; i < count; i++) {
    const seed = 1000 + i;
    const common = {
      originX: "left",
      originY: "top",
      left: (i % columns) * CELL - 1.5,
      top: Math.floor(i / columns) * CELL - 1.5,
      fill: "transparent",
      stroke: STROKE,
      strokeWidth: 3,
      strokeLineCap: "round",
      strokeLineJoin: "round",
      qsFillColor: "none",
      qsFillHatch: "none",
      qsId: `q${i.toString(36).padStart(7, "0")}`,
    };
    const box = [
      { x: 0, y: 0 },
      { x: w, y: 0 },
      { x: w, y: h },
      { x: 0, y: h },
    ];
    switch (i % 4) {
      case 0:
        objects.push({ type: "Path", ...common, qsKind: "rect", qsSloppy: { level: 1, kind: "poly", pts: box, seed }, qsOrigin: { type: "rect", w, h, r: 0 }, path: outline(box) });
        break;
      case 1:
        objects.push({ type: "Path", ...common, qsKind: "circle", qsSloppy: { level: 1, kind: "ellipse", w, h, seed }, qsOrigin: { type: "ellipse", w, h }, path: outline(box) });
        break;
      case 2: {
        const pts = [
          { x: w / 2, y: 0 },
          { x: w, y: h / 2 },
          { x: w / 2, y: h },
          { x: 0, y: h / 2 },
        ];
        objects.push({ type: "Path", ...common, qsKind: "diamond", qsSloppy: { level: 1, kind: "poly", pts, seed }, qsOrigin: { type: "poly", pts, rounded: true }, path: outline(pts) });
        break;
      }
      default: {
        // The bow of the stroke, from the seed.
        const bow = ((seed * 7919) % 13) / 4 - 1.5;
        objects.push({
          type: "Path",
          ...common,
          fill: "",
          qsKind: "line",
          qsLine: { points: [{ x: 0, y: 0 }, { x: w, y: h }], seed },
          path: [["M", 0, 0], ["Q", w / 2 + bow, h / 2 - bow, w, h]],
        });
      }
    }
  }
  return JSON.stringify({ version: "7.4.0", objects, background: "transparent" });
}
