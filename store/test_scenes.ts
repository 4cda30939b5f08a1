// Generated drawings for the tests and benchmarks of sketch files and share
// links: element records of the kinds a workspace stores, with the numbers
// of hand-drawn ink, from a seed.

// A small seeded generator (xorshift32) for reproducible test data.
export function seededRandom(seed: number): () => number {
  let x = seed >>> 0 || 17;
  return () => {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    return x / 4294967296;
  };
}

const round4 = (v: number) => Math.round(v * 10_000) / 10_000 || 0;

function idOf(next: () => number): string {
  const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  let id = "";
  for (let i = 0; i < 8; i++) id += alphabet[Math.floor(next() * 64)];
  return id;
}

function common(next: () => number, type: string): Record<string, unknown> {
  return {
    type,
    version: "7.4.0",
    originX: "left",
    originY: "top",
    left: round4(next() * 4000),
    top: round4(next() * 3000),
    width: round4(20 + next() * 300),
    height: round4(20 + next() * 200),
    fill: "transparent",
    stroke: "#f0f0f4",
    strokeWidth: 3,
    strokeLineCap: "round",
    strokeLineJoin: "round",
    angle: next() < 0.2 ? round4(next() * 360) : 0,
  };
}

function sketchyPath(next: () => number, points: number): unknown[] {
  const path: unknown[] = [["M", next() * 10, next() * 10]];
  for (let i = 0; i < points; i++) path.push(["C", next() * 300, next() * 200, next() * 300, next() * 200, next() * 300, next() * 200]);
  path.push(["Z"]);
  return path;
}

function element(next: () => number, i: number): Record<string, unknown> {
  const qsId = idOf(next);
  switch (i % 5) {
    case 0:
      return { rx: 14, ry: 14, qsFillColor: "none", qsFillHatch: "none", qsId, qsKind: "rect", qsOrigin: { type: "rect", w: 120, h: 80, r: 14 }, ...common(next, "Rect") };
    case 1:
      return {
        qsFillColor: "#b4a1ed",
        qsFillHatch: "solid",
        qsId,
        qsKind: "diamond",
        qsSloppy: { seed: Math.floor(next() * 2 ** 31), level: 1 },
        qsInkVersion: 4,
        ...common(next, "Path"),
        path: sketchyPath(next, 8),
      };
    case 2: {
      const text = `Note ${i}: ${"hand-lettered words ".repeat(1 + (i % 3))}`.trim();
      const styles = [...text].map((_, g) => ({ start: g, end: g + 1, style: { deltaY: round4(next() - 0.5), fontSize: round4(22 + next() * 2) } }));
      return { fontSize: 23, fontFamily: "'Quilora Field', 'Patrick Hand', cursive", text, styles, qsTextFont: "field", qsTextRoughness: 1, qsId, qsKind: "text", ...common(next, "IText") };
    }
    case 3:
      return {
        qsLine: { base: [next() * 100, next() * 100, next() * 100, next() * 100], level: 1, seed: Math.floor(next() * 2 ** 31) },
        qsId,
        qsKind: "line",
        ...common(next, "Path"),
        path: sketchyPath(next, 3),
      };
    default:
      return {
        subTargetCheck: false,
        interactive: false,
        qsArrow: { x1: 0, y1: 0, x2: round4(next() * 300), y2: round4(next() * 300), startCap: "none", endCap: "closed" },
        qsId,
        qsKind: "arrow",
        ...common(next, "Group"),
        layoutManager: { type: "layoutManager", strategy: "fit-content" },
        objects: [
          { ...common(next, "Path"), path: sketchyPath(next, 2) },
          { ...common(next, "Polygon"), points: [{ x: 0, y: 0 }, { x: 12, y: 6 }, { x: 0, y: 12 }] },
        ],
      };
  }
}

// A SceneJSON of `count` elements.
export function generatedScene(count: number, seed = 1): { version: string; objects: Record<string, unknown>[]; background: string } {
  const next = seededRandom(seed);
  const objects: Record<string, unknown>[] = [];
  for (let i = 0; i < count; i++) objects.push(element(next, i));
  return { version: "7.4.0", objects, background: "transparent" };
}

// `count` bytes of noise, which does not compress.
export function noiseBytes(count: number, seed = 7): Uint8Array {
  const next = seededRandom(seed);
  const bytes = new Uint8Array(count);
  for (let i = 0; i < count; i++) bytes[i] = Math.floor(next() * 256);
  return bytes;
}
