// Makes connector_goldens.json: reference outputs of the connector path
// geometry (the wobble of connector paths, Catmull-Rom and multi-point line
// paths, arrow routes), computed here in JavaScript step by step as the
// geometry is defined, independently of the engine's C++. The engine's
// tests check it against this table.
//
//   node engine/connectors/testdata/make_connector_goldens.mjs
//
// Numbers are written with String(x) and x.toFixed(2), which is what the
// engine's numberText and fixedText reproduce.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// --- the ink generator: xorshift32, draws in [-1, 1] ---

function inkRandom(seed) {
  let x = (seed === undefined || seed === 0 ? 17 : seed) >>> 0;
  return () => {
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    return (x / 4294967295) * 2 - 1;
  };
}

// --- the wobble of path commands ---

function wobble(commands, level, seed) {
  if (!level) return commands.map((c) => c.slice());
  const next = inkRandom(seed);
  const A = level === 1 ? 0.7 : 2.5;
  let cx = 0;
  let cy = 0;
  const out = [];
  for (const c of commands) {
    const op = c[0];
    if (op === "M") {
      out.push(c.slice());
      cx = c[1];
      cy = c[2];
      continue;
    }
    if (op !== "L" && op !== "C" && op !== "Q") {
      out.push(c.slice());
      continue;
    }
    const ex = c[c.length - 2];
    const ey = c[c.length - 1];
    const dx = ex - cx;
    const dy = ey - cy;
    const len = Math.hypot(dx, dy) || 1;
    const u = Math.min(A, len * 0.025);
    const nx = -dy / len;
    const ny = dx / len;
    if (op === "L") {
      const r1 = next();
      const r2 = next();
      out.push([
        "C",
        cx + dx / 3 + nx * (r1 * u),
        cy + dy / 3 + ny * (r1 * u),
        cx + (dx * 2) / 3 + nx * (r2 * u),
        cy + (dy * 2) / 3 + ny * (r2 * u),
        ex,
        ey,
      ]);
    } else {
      const m = c.slice();
      const controls = op === "C" ? 2 : 1;
      for (let k = 0; k < controls; k++) {
        const r = next();
        m[1 + 2 * k] += nx * (r * u);
        m[2 + 2 * k] += ny * (r * u);
      }
      out.push(m);
    }
    cx = ex;
    cy = ey;
  }
  return out;
}

const spaced = (commands) => commands.map((c) => c.map(String).join(" ")).join(" ");

// --- line paths ---

function catmullRom(points, tension) {
  const n = points.length;
  if (n < 2) return "";
  const parts = [`M ${points[0][0]} ${points[0][1]}`];
  if (n === 2 || tension <= 0) {
    for (let i = 1; i < n; i++) parts.push(`L ${points[i][0]} ${points[i][1]}`);
    return parts.join(" ");
  }
  for (let i = 0; i < n - 1; i++) {
    const a = points[i - 1] ?? points[i];
    const b = points[i];
    const c = points[i + 1];
    const d = points[i + 2] ?? points[i + 1];
    const c1x = b[0] + ((c[0] - a[0]) / 6) * tension * 2;
    const c1y = b[1] + ((c[1] - a[1]) / 6) * tension * 2;
    const c2x = c[0] - ((d[0] - b[0]) / 6) * tension * 2;
    const c2y = c[1] - ((d[1] - b[1]) / 6) * tension * 2;
    parts.push("C " + [c1x, c1y, c2x, c2y, c[0], c[1]].map((v) => v.toFixed(2)).join(" "));
  }
  return parts.join(" ");
}

function multiPoint(points, tension) {
  if (points.length < 2) return "";
  if (points.length === 2) return `M ${points[0][0]} ${points[0][1]} L ${points[1][0]} ${points[1][1]}`;
  const runs = [[points[0]]];
  for (let i = 1; i < points.length; i++) {
    runs[runs.length - 1].push(points[i]);
    if (points[i][2] && i < points.length - 1) runs.push([points[i]]);
  }
  const xy = (run) => run.map((p) => [p[0], p[1]]);
  let text = catmullRom(xy(runs[0]), tension);
  for (const run of runs.slice(1)) text += " " + catmullRom(xy(run), tension).replace(/^M /, "L ");
  return text;
}

// --- arrow routes ---

function route(start, end, kind) {
  let pts;
  if (kind === "elbow-h") {
    const mx = (start[0] + end[0]) / 2;
    pts = [start, [mx, start[1]], [mx, end[1]], end];
  } else if (kind === "elbow-v") {
    const my = (start[1] + end[1]) / 2;
    pts = [start, [start[0], my], [end[0], my], end];
  } else {
    pts = [start, end];
  }
  return pts.filter((p, i) => i === 0 || p[0] !== pts[i - 1][0] || p[1] !== pts[i - 1][1]);
}

// --- the cases ---

const cases = [];
const add = (name, args, expected) => cases.push({ name, args, expected });

const bases = {
  polyline: [["M", 0, 0], ["L", 100, 0], ["L", 100, 80], ["L", -40.5, 12.25]],
  short: [["M", 3, 4], ["L", 13, 4]],
  zeroLength: [["M", 5, 5], ["L", 5, 5], ["L", 25, 5]],
  curves: [["M", 0, 0], ["C", 30, -20, 70, -20, 100, 0], ["Q", 150, 60, 200, 0]],
  closed: [["M", 0, 0], ["L", 50, 0], ["L", 50, 50], ["Z"], ["L", 10, 90]],
  spline: [["M", 0, 0], ["C", 16.67, 0, 83.33, -16.67, 100, 0], ["C", 116.67, 16.67, 100, 83.33, 100, 100]],
  long: [["M", -250.125, 1000.5], ["L", 750.75, -333.3333333333333], ["L", 0.1, 0.2]],
};
for (const [name, base] of Object.entries(bases)) {
  for (const level of [0, 1, 2]) {
    for (const seed of [undefined, 0, 17, 1, 424242, 2147483646, 987654.75]) {
      if (level === 0 && seed !== 17) continue;
      const args = { fn: "wobble", base, level };
      if (seed !== undefined) args.seed = seed;
      add(`wobble ${name} level ${level} seed ${seed}`, args, spaced(wobble(base, level, seed)));
    }
  }
}

const pointSets = {
  two: [[0, 0], [10, 5]],
  corner: [[0, 0], [100, 0], [100, 100]],
  zigzag: [[0, 0], [40, 30], [80, -10], [120, 35.5], [160, 0]],
  // Values whose exact binary form lies on, or just off, a half hundredth.
  halves: [[0.125, 0.375], [10.625, -3.125], [-20.875, 7.375], [0.005, -0.015]],
  negatives: [[-10, -10], [-30.5, 20.25], [-70.125, -5.5], [-1.3, 44.7]],
  fractions: [[0.1, 0.2], [0.3, 0.7], [1.1, 2.2], [3.3, 0.4]],
};
for (const [name, pts] of Object.entries(pointSets)) {
  for (const tension of [0, 0.25, 0.5, 0.73, 1]) {
    add(`catmullRom ${name} tension ${tension}`, { fn: "catmullRom", points: pts, tension }, catmullRom(pts, tension));
  }
}

const linePointSets = {
  one: [[5, 5, false]],
  twoHard: [[0, 0, true], [10, 10, true]],
  middleHard: [[0, 0, false], [50, 0, true], [50, 50, false]],
  endsHard: [[0, 0, true], [30, 10, false], [60, 0, false], [90, 10, true]],
  twoCorners: [[0, 0, false], [30, 40, false], [60, 0, true], [90, 40, false], [120, 0, true], [150, 40, false], [180, 0, false]],
  halves: [[0.125, 0.375, false], [10.625, -3.125, false], [-20.875, 7.375, true], [0.005, -0.015, false], [3.5, 2.5, false]],
};
for (const [name, pts] of Object.entries(linePointSets)) {
  for (const tension of [0, 0.5, 1]) {
    add(`multiPoint ${name} tension ${tension}`, { fn: "multiPoint", points: pts, tension }, multiPoint(pts, tension));
  }
}

const routeCases = [
  [[0, 0], [100, 60]],
  [[0, 0], [100, 0]],
  [[0, 0], [0, 80]],
  [[5, 5], [5, 5]],
  [[-20.5, 10.25], [33.75, -7.125]],
  [[0.1, 0.2], [0.3, 0.7]],
];
for (const [start, end] of routeCases) {
  for (const kind of ["straight", "elbow-h", "elbow-v", "zigzag"]) {
    add(`route ${kind} ${JSON.stringify(start)} ${JSON.stringify(end)}`, { fn: "route", start, end, route: kind },
      JSON.stringify(route(start, end, kind).map(([x, y]) => ({ x, y }))));
  }
}

const here = dirname(fileURLToPath(import.meta.url));
// One case a line, so that a changed case shows as one changed line.
writeFileSync(join(here, "connector_goldens.json"), `{"cases":[\n${cases.map((c) => JSON.stringify(c)).join(",\n")}\n]}\n`);
console.log(`${cases.length} cases`);
