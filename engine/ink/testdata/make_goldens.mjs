// Makes ink_goldens.json: reference outputs of the hand-drawn generators,
// computed here in JavaScript, step by step as the generators are defined,
// independently of the engine's C++. The native tests (engine/ink) and the
// WebAssembly tests (workspace/engine/ink_golden.test.ts) both check the
// engine against this table.
//
//   node engine/ink/testdata/make_goldens.mjs
//
// Numbers are written with String(x) and x.toFixed(2), which is what the
// engine's numberText and fixedText reproduce.
import { writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// --- inkRandom: xorshift32 on one 32-bit word ---

const toUint32 = (seed) => seed >>> 0;

function inkRandom(state) {
  let x = state >>> 0;
  const step = () => {
    x = (x ^ (x << 13)) >>> 0;
    x = (x ^ (x >>> 17)) >>> 0;
    x = (x ^ (x << 5)) >>> 0;
    return x;
  };
  return {
    next: () => (step() / 4294967295) * 2 - 1,
    centred: (a) => (step() / 4294967295 - 0.5) * a,
  };
}

const seedOr17 = (seed) => inkRandom(seed === undefined || seed === 0 ? 17 : toUint32(seed));
const plainSeed = (seed) => inkRandom(seed === undefined ? 0 : toUint32(seed));
const seventeenWhenAbsent = (seed) => inkRandom(seed === undefined ? 17 : toUint32(seed));

// --- polygonRandom: s = 48271 * s (32 bits), value (s & 0x7fffffff) / 2^31 ---

function polygonRandom(seed) {
  let s = seed | 0;
  if (seed === undefined || s === 0) throw new Error("unseeded polygons are not reproducible");
  return () => {
    s = Math.imul(48271, s);
    return (s & 2147483647) / 2 ** 31;
  };
}

// --- the sketchy polygon ---

const presets = { 1: [0.65, 0.5, 1.2], 2: [1.8, 1.5, 3] };
const preset = (level) => presets[level] ?? [1, 1, 2];

function sketchyPolygon(points, { roughness: R, bowing: B, maxRandomnessOffset: M, seed }) {
  let edges = [];
  if (points.length >= 3) {
    for (let i = 0; i + 1 < points.length; i++) edges.push([points[i], points[i + 1]]);
    edges.push([points[points.length - 1], points[0]]);
  } else if (points.length === 2) {
    edges = [[points[0], points[1]]];
  } else {
    return "";
  }
  let random = null;
  const draw = () => {
    random ??= polygonRandom(seed);
    return random();
  };
  let text = "";
  for (const [[x1, y1], [x2, y2]] of edges) {
    const L2 = (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
    const L = Math.sqrt(L2);
    const g = L < 200 ? 1 : L > 500 ? 0.4 : -0.0016668 * L + 1.233334;
    let O = M;
    if (O * O * 100 > L2) O = L / 10;
    const offsetDraw = (E) => {
      const u = draw();
      return R * g * (u * (E - -E) + -E);
    };
    const f = 0.2 + 0.2 * draw();
    let bx = (B * M * (y2 - y1)) / 200;
    let by = (B * M * (x1 - x2)) / 200;
    bx = offsetDraw(bx);
    by = offsetDraw(by);
    const c1x = bx + x1 + (x2 - x1) * f + offsetDraw(O);
    const c1y = by + y1 + (y2 - y1) * f + offsetDraw(O);
    const c2x = bx + x1 + 2 * (x2 - x1) * f + offsetDraw(O);
    const c2y = by + y1 + 2 * (y2 - y1) * f + offsetDraw(O);
    text += `M${x1} ${y1} C${c1x} ${c1y}, ${c2x} ${c2y}, ${x2} ${y2} `;
  }
  return text.slice(0, -1);
}

function roughPolygonPath(points, level, seed) {
  if (level === 0) return "";
  const [roughness, bowing, maxRandomnessOffset] = preset(level);
  const text = sketchyPolygon(points, { roughness, bowing, maxRandomnessOffset, seed });
  let first = true;
  return (
    text.replace(/M/g, (m) => {
      if (first) {
        first = false;
        return m;
      }
      return "L";
    }) + " Z"
  );
}

// --- wobbled closed curves, ellipses, pencil jitter ---

function wobbleClosedPath(points, level, seed) {
  const random = seedOr17(seed);
  const A = level === 1 ? 1.25 : 2.6;
  const N = points.length;
  // The drift of the second trace takes the seed as passed in; a missing
  // seed drifts as 17, the value the generator then starts from.
  const drift = seed === undefined ? 17 : seed;
  const pass = (p) => {
    const q = [];
    for (let k = 0; k < N; k++) {
      const prev = points[(k - 1 + N) % N];
      const next = points[(k + 1) % N];
      const dx = next.x - prev.x;
      const dy = next.y - prev.y;
      // The engine measures lengths as the square root of the sum of
      // squares (the same on every system); Math.hypot is not that.
      let d = Math.sqrt(dx * dx + dy * dy);
      if (d === 0) d = 1;
      let f = random.next() * A;
      if (p === 1) f = f + Math.sin(k * 0.7 + drift) * A * 0.5;
      q.push({ x: points[k].x - (dy / d) * f, y: points[k].y + (dx / d) * f });
    }
    let text = `M ${q[0].x} ${q[0].y}`;
    for (let e = 0; e < N; e++) {
      const T = q[(e - 1 + N) % N];
      const C = q[e];
      const R = q[(e + 1) % N];
      const I = q[(e + 2) % N];
      const nums = [C.x + (R.x - T.x) / 6, C.y + (R.y - T.y) / 6, R.x - (I.x - C.x) / 6, R.y - (I.y - C.y) / 6, R.x, R.y];
      text += ` C ${nums.join(" ")}`;
    }
    return text + " Z";
  };
  let out = pass(0);
  if (level === 2) out += " " + pass(1);
  return out;
}

function roughEllipsePath(w, h, level, seed) {
  if (level === 0) return "";
  const N = Math.min(160, Math.max(24, Math.ceil((Math.PI * (w + h)) / 32)));
  const points = [];
  for (let k = 0; k < N; k++) {
    const a = (k * 2 * Math.PI) / N;
    points.push({ x: w / 2 + (Math.cos(a) * w) / 2, y: h / 2 + (Math.sin(a) * h) / 2 });
  }
  return wobbleClosedPath(points, level, seed);
}

function jitterPolyline(points, level, seed) {
  if (level === 0) return points;
  const A = level === 1 ? 0.8 : 2.5;
  const random = plainSeed(seed);
  return points.map((p, i) => {
    if (i === 0 || i === points.length - 1) return p;
    const x = p[0] + random.next() * A;
    const y = p[1] + random.next() * A;
    return [x, y];
  });
}

// --- diagram outlines and clouds ---

const defaults = { variant: "block", head: 0.24, shaft: 0.48, cloud: "cloud" };

function diagramOutline(w, h, options) {
  const o = { ...defaults, ...(options ?? {}) };
  if (o.variant === "ribbon") {
    const W = Math.max(w, h);
    const n = h / 2;
    return [[0, 0], [W - n, 0], [W, n], [W - n, h], [0, h], [n, n]];
  }
  const i = w * Math.min(0.45, Math.max(0.1, o.head));
  if (o.variant === "chevron") return [[0, 0], [w - i, 0], [w, h / 2], [w - i, h], [0, h], [i, h / 2]];
  const a = (h * (1 - Math.min(0.9, Math.max(0.2, o.shaft)))) / 2;
  return [[0, a], [w - i, a], [w - i, 0], [w, h / 2], [w - i, h], [w - i, h - a], [0, h - a]];
}

const lobes = [
  [[0.02, 0.86], [-0.03, 0.58], [0.1, 0.48]],
  [[0.02, 0.25], [0.2, 0.1], [0.34, 0.23]],
  [[0.38, -0.04], [0.64, -0.03], [0.69, 0.19]],
  [[0.85, 0.04], [1.03, 0.25], [0.92, 0.45]],
  [[1.1, 0.61], [0.98, 0.88], [0.8, 0.8]],
  [[0.78, 1.02], [0.51, 1.06], [0.43, 0.88]],
  [[0.34, 1.01], [0.15, 0.99], null],
];

function cloudPath(w, h, level = 0, seed, variant = "cloud") {
  const random = seventeenWhenAbsent(seed);
  const J = level === 1 ? 0.007 : level === 2 ? 0.018 : 0;
  const pt = ([u, v]) => {
    const x = (u + random.centred(J)) * w;
    const y = (v + random.centred(J)) * h;
    return `${x.toFixed(2)} ${y.toFixed(2)}`;
  };
  const S = pt([0.2, 0.82]);
  let base = `M ${S}`;
  for (const lobe of lobes) base += " C " + lobe.map((u) => (u === null ? S : pt(u))).join(" ");
  base += " Z";
  let text = base;
  if (level === 1 || level === 2) {
    const n = base.split(" ").filter((t) => !/^[MCZ]$/.test(t)).map(Number);
    if (n.length !== 44) throw new Error("cloud base");
    const points = [];
    let c0 = [n[0], n[1]];
    for (let s = 0; s < 7; s++) {
      const at = 2 + s * 6;
      const c1 = [n[at], n[at + 1]];
      const c2 = [n[at + 2], n[at + 3]];
      const c3 = [n[at + 4], n[at + 5]];
      const len = (a, b) => Math.sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
      const total = len(c0, c1) + len(c1, c2) + len(c2, c3);
      const m = Math.min(36, Math.max(5, Math.ceil(total / 15)));
      for (let j = 0; j < m; j++) {
        const t = j / m;
        const r = 1 - t;
        const at2 = (k) => r * r * r * c0[k] + 3 * r * r * t * c1[k] + 3 * r * t * t * c2[k] + t * t * t * c3[k];
        points.push({ x: at2(0), y: at2(1) });
      }
      c0 = c3;
    }
    text = wobbleClosedPath(points, level, seed === undefined ? 17 : seed);
  }
  if (variant !== "cloud") {
    for (const [cx, cy, r] of [[0.19, 1.06, 0.06], [0.1, 1.2, 0.032]]) {
      text += ` M ${(cx - r) * w} ${cy * h} a ${r * w} ${r * h} 0 1 0 ${2 * r * w} 0 a ${r * w} ${r * h} 0 1 0 ${-2 * r * w} 0 Z`;
    }
  }
  return text;
}

// --- line styles ---

function lineDash(style, w) {
  const gap = Math.max(9, w * 3.5);
  const dot = Math.max(0.1, w * 0.08);
  if (style === "dashed") return [Math.max(14, w * 5), gap];
  if (style === "dotted") return [dot, gap];
  if (style === "dotdash") return [Math.max(16, w * 5), gap, dot, gap];
  return null;
}

// --- the worked examples of the definitions: the generator checks itself first ---

const xy = (pts) => pts.map(([x, y]) => ({ x, y }));

function check(name, got, want) {
  if (got !== want) throw new Error(`${name}:\n got  ${got}\n want ${want}`);
}
{
  const r = seedOr17(17);
  check("inkRandom from 17", JSON.stringify([r.next(), r.next(), r.next()]), "[-0.9978597089643263,-0.46446963294047616,-0.34341787485019715]");
  const p = polygonRandom(12345);
  check("polygonRandom from 12345", JSON.stringify([p(), p(), p()]), "[0.2774901199154556,0.7255784389562905,0.3968268590979278]");
  check("rough rectangle", roughPolygonPath([[0, 0], [100, 0], [100, 60], [0, 60]], 1, 12345),
    "M0 0 C25.127534603383392 -0.2884913344541565, 51.34883241130039 -0.21357415212783964, 100 0 L100 0 C99.8240248771524 22.51452334513888, 99.9214402856445 43.27321196151898, 100 60 L100 60 C67.0771996039711 60.21347822102253, 35.926406360100955 59.251078031980434, 0 60 L0 60 C-0.011905777945183188 44.38767846113071, -0.2549064957043156 30.628291577529158, 0 0 Z");
  check("rough triangle", roughPolygonPath([[50, 0], [100, 80], [0, 80]], 2, 1103527590),
    "M50 0 C58.97303872711956 21.747847007727252, 66.42443757250905 31.80672882995568, 100 80 L100 80 C78.3074606154114 81.43708809381351, 49.687743867561224 81.38955924278126, 0 80 L0 80 C8.429880016669632 58.253783986484635, 24.429715372622013 37.87863088301383, 50 0 Z");
  check("wobble", wobbleClosedPath(xy([[0, 0], [40, 0], [40, 30]]), 1, 17),
    "M -1.2473246362054078 0 C -1.189265932087848 -5.148956996083871 33.47379811867113 -5.536015023534268 40.34835222470536 -0.4644696329404762 C 47.22290633073959 4.607075757653315 46.932612810151795 30.351860738072666 40 30.429272343562747 C 33.067387189848205 30.506683949052828 -1.3053833403229675 5.148956996083871 -1.2473246362054078 0 Z");
  check("rough wobble start", wobbleClosedPath(xy([[0, 0], [40, 0], [40, 30]]), 2, 17).slice(0, 24), "M -2.5944352433072484 0 ");
  check("jitter", JSON.stringify(jitterPolyline([[0, 0], [10, 5], [20, 0], [30, 5]], 1, 1103527590)),
    "[[0,0],[9.676899367309385,4.683166794963919],[19.554757580988753,-0.7989191450176107],[30,5]]");
  check("jitter from 0", JSON.stringify(jitterPolyline([[0, 0], [10, 5], [20, 0]], 2, 0)), "[[0,0],[7.5,2.5],[20,0]]");
  check("block arrow", JSON.stringify(diagramOutline(200, 100)), "[[0,26],[152,26],[152,0],[200,50],[152,100],[152,74],[0,74]]");
  check("clamped", JSON.stringify(diagramOutline(200, 100, { head: 0.9, shaft: 0.05 })), "[[0,40],[110,40],[110,0],[200,50],[110,100],[110,60],[0,60]]");
  check("narrow ribbon", JSON.stringify(diagramOutline(60, 100, { variant: "ribbon" })), "[[0,0],[50,0],[100,50],[50,100],[0,100],[50,50]]");
  const clean = "M 24.00 65.60 C 2.40 68.80 -3.60 46.40 12.00 38.40 C 2.40 20.00 24.00 8.00 40.80 18.40 C 45.60 -3.20 76.80 -2.40 82.80 15.20 C 102.00 3.20 123.60 20.00 110.40 36.00 C 132.00 48.80 117.60 70.40 96.00 64.00 C 93.60 81.60 61.20 84.80 51.60 70.40 C 40.80 80.80 18.00 79.20 24.00 65.60 Z";
  check("clean cloud", cloudPath(120, 80), clean);
  check("thought cloud", cloudPath(120, 80, 0, 17, "thought"), clean +
    " M 15.600000000000001 84.80000000000001 a 7.199999999999999 4.8 0 1 0 14.399999999999999 0 a 7.199999999999999 4.8 0 1 0 -14.399999999999999 0 Z M 8.16 96 a 3.84 2.56 0 1 0 7.68 0 a 3.84 2.56 0 1 0 -7.68 0 Z");
  check("dash", JSON.stringify([lineDash("dashed", 3), lineDash("dotted", 3), lineDash("dotdash", 3), lineDash("dashed", 1), lineDash("dotted", 1)]),
    "[[15,10.5],[0.24,10.5],[16,10.5,0.24,10.5],[14,9],[0.1,9]]");
}

// --- the table ---

const square = [[0, 0], [100, 0], [100, 60], [0, 60]];
const triangle = [[50, 0], [100, 80], [0, 80]];
const pentagon = [[60, 0], [117.06, 41.46], [95.27, 108.54], [24.73, 108.54], [2.94, 41.46]];
const wide = [[0, 0], [640, 0], [640, 12], [320, 260], [0, 12]];
const withRepeat = [[0, 0], [30, 0], [30, 0], [30, 40]];
const threshold = [[0, 0], [199.99, 0], [399.99, 0], [899.99, 0], [899.99, 350], [399.99, 350], [-100.0001, 350]];

const cases = [];
const add = (name, args, value, trig = false) => cases.push({ name, args, expected: value, trig });

for (const [rule, make] of [["seedOr17", seedOr17], ["plainSeed", plainSeed], ["seventeenWhenAbsent", seventeenWhenAbsent]]) {
  for (const seed of [17, 0, undefined, 1103527590, 2147483647, 4294967295, -5]) {
    const r = make(seed);
    const draws = [0, 1, 2, 3, 4].map(() => r.next());
    add(`inkRandom ${rule} seed ${seed}`, { fn: "inkRandom", rule, seed, draws: 5 }, JSON.stringify(draws));
  }
}
{
  const r = seventeenWhenAbsent(377401600);
  add("inkRandom centred draws", { fn: "inkRandom", rule: "seventeenWhenAbsent", seed: 377401600, draws: 4, centred: 0.018 },
    JSON.stringify([0, 1, 2, 3].map(() => r.centred(0.018))));
}
for (const seed of [12345, 1, 2147483647, -1, 4294967296 + 7]) {
  const r = polygonRandom(seed);
  add(`polygonRandom seed ${seed}`, { fn: "polygonRandom", seed, draws: 6 }, JSON.stringify([0, 1, 2, 3, 4, 5].map(() => r())));
}

const sk = (name, points, o) => add(`sketchyPolygon ${name}`, { fn: "sketchyPolygon", points, ...o }, sketchyPolygon(points, o));
sk("one edge", [[0, 0], [10, 0]], { roughness: 0.65, bowing: 0.5, maxRandomnessOffset: 1.2, seed: 12345 });
sk("square", square, { roughness: 1, bowing: 1, maxRandomnessOffset: 2, seed: 99 });
sk("repeated point", withRepeat, { roughness: 1.8, bowing: 1.5, maxRandomnessOffset: 3, seed: 611429056 });
sk("gain thresholds", threshold, { roughness: 1, bowing: 1, maxRandomnessOffset: 2, seed: 314102912 });

for (const level of [0, 1, 2, 3]) {
  for (const [shape, pts, seed] of [["square", square, 12345], ["triangle", triangle, 1103527590], ["pentagon", pentagon, 333417792], ["wide", wide, 1995203584]]) {
    add(`roughPolygonPath ${shape} level ${level}`, { fn: "roughPolygonPath", points: pts, level, seed }, roughPolygonPath(pts, level, seed));
  }
}

const wobbleRing = [[0, 0], [40, 0], [40, 30]];
const ring = [[0, 0], [30, 0], [60, 10], [60, 40], [30, 50], [0, 40]];
for (const level of [1, 2]) {
  for (const seed of [17, 0, undefined, 611429056]) {
    add(`wobbleClosedPath triangle level ${level} seed ${seed}`, { fn: "wobbleClosedPath", points: wobbleRing, level, seed },
      wobbleClosedPath(xy(wobbleRing), level, seed), level === 2);
  }
  add(`wobbleClosedPath ring level ${level}`, { fn: "wobbleClosedPath", points: ring, level, seed: 1995203584 },
    wobbleClosedPath(xy(ring), level, 1995203584), level === 2);
}
// Level 0 never reaches the wobble from a shape, but the routine itself
// draws one trace at the rough amplitude.
add("wobbleClosedPath ring level 0", { fn: "wobbleClosedPath", points: ring, level: 0, seed: 5 }, wobbleClosedPath(xy(ring), 0, 5));
add("wobbleClosedPath coincident neighbours", { fn: "wobbleClosedPath", points: [[0, 0], [5, 5], [0, 0]], level: 1, seed: 9 },
  wobbleClosedPath(xy([[0, 0], [5, 5], [0, 0]]), 1, 9));

// 24 points for the small boxes; the 69 points of a 400 x 300 box once.
for (const level of [0, 1, 2]) {
  for (const [w, h, seed] of [[100, 60, 377401600], [37.5, 12.25, undefined], ...(level === 1 ? [[400, 300, 17]] : [])]) {
    add(`roughEllipsePath ${w}x${h} level ${level} seed ${seed}`, { fn: "roughEllipsePath", w, h, level, seed },
      roughEllipsePath(w, h, level, seed), level !== 0);
  }
}

const stroke = [[0, 0], [10, 5], [20, 0], [30, 5]];
const longStroke = [[3.5, 7.25], [9, 11], [15.5, 12], [24, 10.5], [31, 6], [40.75, 4]];
for (const level of [0, 1, 2]) {
  for (const seed of [1103527590, 0, undefined]) {
    add(`jitterPolyline level ${level} seed ${seed}`, { fn: "jitterPolyline", points: stroke, level, seed }, JSON.stringify(jitterPolyline(stroke, level, seed)));
  }
  add(`jitterPolyline longer level ${level}`, { fn: "jitterPolyline", points: longStroke, level, seed: 314102912 },
    JSON.stringify(jitterPolyline(longStroke, level, 314102912)));
}

for (const [name, w, h, options] of [
  ["block defaults", 200, 100, undefined],
  ["chevron", 200, 100, { variant: "chevron" }],
  ["ribbon", 200, 100, { variant: "ribbon" }],
  ["ribbon widened", 60, 100, { variant: "ribbon" }],
  ["clamped", 200, 100, { head: 0.9, shaft: 0.05 }],
  ["unknown variant", 133, 71, { variant: "zigzag", head: 0.3, shaft: 0.7 }],
]) {
  add(`diagramOutline ${name}`, { fn: "diagramOutline", w, h, options }, JSON.stringify(diagramOutline(w, h, options)));
  for (const level of [1, 2]) {
    add(`roughPolygonPath of diagramOutline ${name} level ${level}`, { fn: "roughPolygonPath", points: diagramOutline(w, h, options), level, seed: 611429056 },
      roughPolygonPath(diagramOutline(w, h, options), level, 611429056));
  }
}

for (const level of [0, 1, 2]) {
  const sizes = [[120, 80, 17, "cloud"], [57, 91, 0, "thought"], [90, 60, undefined, "cloud"]];
  if (level === 0) sizes.push([120, 80, 17, "thought"], [400, 300, 1103527590, "cloud"]);
  for (const [w, h, seed, variant] of sizes) {
    add(`cloudPath ${w}x${h} level ${level} seed ${seed} ${variant}`, { fn: "cloudPath", w, h, level, seed, variant }, cloudPath(w, h, level, seed, variant), level === 2);
  }
}

for (const style of ["solid", "dashed", "dotted", "dotdash", "wavy"]) {
  for (const width of [1, 3, 0.5, 12]) {
    add(`lineDash ${style} ${width}`, { fn: "lineDash", style, width }, JSON.stringify(lineDash(style, width)));
  }
}

// The engine's element seeds, in JavaScript doubles: the product rounds
// before the low 31 bits are taken.
{
  const seeds = [];
  let counter = 1;
  for (let i = 0; i < 3000; ++i) seeds.push((counter = ((counter * 1103515245 + 12345) >>> 0) & 0x7fffffff));
  add("seedSequence 3000", { fn: "seedSequence", count: 3000 }, JSON.stringify(seeds));
}

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, "ink_goldens.json");
// One case per line, so that a change of the table reads as a change of
// the cases it touches.
const lines = cases.map((c) => "  " + JSON.stringify(c));
writeFileSync(out, `{"generator": "engine/ink/testdata/make_goldens.mjs", "cases": [\n${lines.join(",\n")}\n]}\n`);
console.log(`${cases.length} cases written to ${out}`);
