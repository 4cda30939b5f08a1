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

