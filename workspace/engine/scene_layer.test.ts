import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { Op } from "./renderer";
import {
  CONTENT_GROWTH,
  AHEAD_MARGIN,
  AHEAD_BUDGET_MS,
  IN_VIEW_BUDGET_MS,
  SceneLayer,
  TILE_SIDE,
  neededRect,
  viewGeometry,
  type LayerCanvas,
  type Rect,
  type SceneSource,
} from "./scene_layer";

type Bounds = [number, number, number, number];

describe("what the view needs of the scene", () => {
  const cases: {
    name: string;
    viewport: number[];
    content: Bounds | null;
    size: [number, number];
    needed: Rect | null;
  }[] = [
    {
      name: "a small scene in view: the content, grown",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [100, 100, 200, 100],
      size: [1000, 800],
      needed: { left: 98, top: 98, width: 204, height: 104 },
    },
    {
      name: "zoomed and panned: pan-free pixels are scene units times the zoom",
      viewport: [2, 0, 0, 2, -300, 40],
      content: [100, 100, 200, 100],
      size: [1000, 800],
      // Content ×2 grown: [198, 198, 404, 204]; the view is [300, -40, 1000, 800].
      needed: { left: 300, top: 198, width: 302, height: 204 },
    },
    {
      name: "a large scene: the view grown by the margin",
      viewport: [1, 0, 0, 1, -5000, -4000],
      content: [0, 0, 20000, 20000],
      size: [1000, 800],
      needed: { left: 5000, top: 4000, width: 1000, height: 800 },
    },
    {
      name: "fractional edges snap outwards to whole device pixels",
      viewport: [1, 0, 0, 1, 0.25, 0],
      content: [10.3, 20.1, 5, 5],
      size: [1000, 800],
      needed: { left: 8.3, top: 18.1, width: 9, height: 9 },
      // 8.3 × 1.5 = 12.45 → 12; 17.3 × 1.5 = 25.95 → 26; 18.1 × 1.5 = 27.15 → 27; 27.1 × 1.5 = 40.65 → 41.
    },
    {
      name: "a layer side past the limit: the largest layer, centred on the view",
      viewport: [1, 0, 0, 1, -50000, -50000],
      content: [0, 0, 100000, 100000],
      size: [1000, 800],
      needed: { left: 50000, top: 50000, width: 1000, height: 800 },
      // View centre (50500, 50400) × 5.
    },
    {
      name: "a capped layer stays inside the content",
      viewport: [1, 0, 0, 1, -300, 0],
      content: [0, 0, 100000, 300],
      size: [1000, 800],
      needed: { left: 300, top: 0, width: 1000, height: 300 + CONTENT_GROWTH },
      // Centred on the view the layer would start at (800 × 5 - 4096) = -96,
      // left of the content's grown edge at -2 × 5.
    },
    {
      name: "content just out of view: nothing needed, the margin would hold it",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [1200, 0, 100, 100],
      size: [1000, 800],
      needed: null,
    },
    {
      name: "content far out of view: nothing needed, nothing held",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [2000, 0, 100, 100],
      size: [1000, 800],
      needed: null,
    },
    {
      name: "an empty scene: nothing needed, nothing held",
      viewport: [1, 0, 0, 1, 0, 0],
      content: null,
      size: [1000, 800],
      needed: null,
    },
  ];
  for (const c of cases) {
    test(c.name, () => {
      const g = viewGeometry(c.viewport, c.content, c.size[0], c.size[1]);
      const needed = neededRect(g);
      if (c.needed === null) {
        assert.equal(needed, null);
      } else {
        assert.ok(needed);
        for (const k of ["left", "top", "width", "height"] as const) {
          assert.ok(Math.abs(needed[k] - c.needed[k]) < 1e-9, `${k}: ${needed[k]} vs ${c.needed[k]}`);
        }
      }
    });
  }
});

// A source whose scene is `content` under `viewport`, recording what the
// layer asks of it.
class FakeSource implements SceneSource {
  calls: string[] = [];
  renders: number[][] = [];
  version = 1;
  constructor(
    public viewportValue: number[],
    public content: Bounds | null,
  ) {}
  viewport(): number[] {
    this.calls.push("viewport");
    return [...this.viewportValue];
  }
  contentBounds(): Bounds | null {
    this.calls.push("contentBounds");
    return this.content;
  }
  sceneVersion(): number {
    this.calls.push("sceneVersion");
    return this.version;
  }
  renderScene(...args: number[]): void {
    this.calls.push("renderScene");
    this.renders.push(args);
  }
  // The hash of the list of a region (the arguments of renderScene).
  listOf: (region: number[]) => number = () => 1;
  sceneHash(): number {
    this.calls.push("sceneHash");
    return this.listOf(this.renders[this.renders.length - 1] ?? []);
  }
  sceneStrings(): string[] {
    this.calls.push("sceneStrings");
    return ["red"];
  }
  sceneOps(): Float64Array {
    this.calls.push("sceneOps");
    return Float64Array.from([Op.FillRect, 0, 0, 1, 1, 0]);
  }
}

class FakeContext {
  log: unknown[][] = [];
  fillStyle: unknown = "";
  save(): void {}
  restore(): void {}
  beginPath(): void {}
  rect(...args: number[]): void {
    this.log.push(["rect", ...args]);
  }
  clip(): void {
    this.log.push(["clip"]);
  }
  getTransform(): DOMMatrix2DInit {
    return { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
  }
  setTransform(...args: unknown[]): void {
    this.log.push(["setTransform", ...args]);
  }
  clearRect(...args: number[]): void {
    this.log.push(["clearRect", ...args]);
  }
  fillRect(...args: number[]): void {
    this.log.push(["fillRect", ...args]);
  }
  drawImage(image: unknown, x: number, y: number, w?: number, h?: number): void {
    this.log.push(w === undefined ? ["drawImage", image, x, y] : ["drawImage", image, x, y, w, h]);
  }
}

class FakeCanvas implements LayerCanvas {
  width = 300;
  height = 150;
  sizes: [number, number][] = [];
  readonly ctx = new FakeContext();
  getContext(): CanvasRenderingContext2D {
    this.sizes.push([this.width, this.height]);
    return this.ctx as unknown as CanvasRenderingContext2D;
  }
}

function setup(viewport: number[], content: Bounds | null) {
  const source = new FakeSource(viewport, content);
  const canvases: FakeCanvas[] = [];
  // A clock that stands still: every tile ahead fits in the frame's budget.
  let now = 0;
  const layer = new SceneLayer(
    () => {
      const c = new FakeCanvas();
      canvases.push(c);
      return c;
    },
    () => now,
  );
  const target = new FakeContext();
  const paint = (size: [number, number] = [1000, 800], dpr = 1) =>
    layer.paint(target as unknown as CanvasRenderingContext2D, source, size[0], size[1], dpr, () => undefined);
  const draws = () => target.log.filter((e) => e[0] === "drawImage").map((e) => [e[2], e[3]]);
  const drawsOf = (from: number) => target.log.slice(from).filter((e) => e[0] === "drawImage").map((e) => [e[2], e[3]]);
  const advance = (ms: number) => (now += ms);
  return { source, canvases, layer, target, paint, draws, drawsOf, advance };
}

// The tile of a pan-free device pixel.
const tileOf = (x: number) => Math.floor(x / TILE_SIDE);

describe("the scene layer", () => {
  test("a small scene is one tile, drawn once and placed where the region lies", () => {
    const s = setup([1, 0, 0, 1, 10.4, 20.6], [10, 10, 200, 100]);
    s.paint();
    // Content grown: [8, 8, 204, 104] pan-free; in the canvas +e, +f.
    assert.deepEqual(s.source.renders, [[8 + 10.4, 8 + 20.6, 204, 104, 1]]);
    assert.equal(s.canvases.length, 1);
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [204, 104]);
    assert.deepEqual(s.draws(), [[Math.round(8 + 10.4), Math.round(8 + 20.6)]]);
    // The ops come last, after every other engine call of the render.
    const calls = s.source.calls;
    assert.deepEqual(calls.slice(calls.indexOf("renderScene")), ["renderScene", "sceneHash", "sceneStrings", "sceneOps"]);
    // The tile was cleared in device pixels before the replay drew on it.
    const ctxLog = s.canvases[0]!.ctx.log.map((e) => e[0]);
    assert.deepEqual(ctxLog, ["setTransform", "clearRect", "fillRect"]);
    s.paint();
    assert.equal(s.layer.renders, 1, "nothing changed: the tile serves");
  });

  test("the device pixel ratio scales the tile and its place", () => {
    const s = setup([1, 0, 0, 1, 3, 0], [10, 10, 50, 20]);
    s.paint([400, 300], 2);
    // [8, 8, 54, 24] pan-free → device [16, 16, 124, 64].
    assert.deepEqual(s.source.renders, [[8 + 3, 8, 54, 24, 2]]);
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [108, 48]);
    assert.deepEqual(s.draws(), [[16 + 6, 16]]);
  });

  test("a large scene is tiled on a fixed grid; the tiles meet without gaps", () => {
    const s = setup([1, 0, 0, 1, -100.3, -50], [0, 0, 20000, 20000]);
    s.paint();
    // Tiles in view: pan-free [100.3, 1100.3) × [50, 850).
    const xs = [tileOf(100), tileOf(1100)];
    const ys = [tileOf(50), tileOf(849)];
    const inView = (xs[1]! - xs[0]! + 1) * (ys[1]! - ys[0]! + 1);
    const placed = s.draws();
    assert.equal(placed.length, inView);
    const columns = [...new Set(placed.map((p) => p[0] as number))].sort((a, b) => a - b);
    for (let i = 1; i < columns.length; i++) assert.equal(columns[i]! - columns[i - 1]!, TILE_SIDE, "columns a tile apart");
    for (const r of s.source.renders) {
      // Every tile starts on the grid (or at the content's edge) and is at
      // most a tile wide.
      const x0 = r[0]! + 100.3;
      const y0 = r[1]! + 50;
      assert.ok(Math.abs(x0 - Math.round(x0)) < 1e-9 && Math.round(x0) % TILE_SIDE === 0 || Math.round(x0) === -CONTENT_GROWTH, `x0 ${x0}`);
      assert.ok(Math.round(y0) % TILE_SIDE === 0 || Math.round(y0) === -CONTENT_GROWTH, `y0 ${y0}`);
      assert.ok(r[2]! <= TILE_SIDE && r[3]! <= TILE_SIDE);
    }
  });

  test("a pan draws only the tiles it brings into view; no frame draws the whole view again", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
    s.paint();
    const first = s.layer.renders;
    for (let e = -8; e >= -2000; e -= 8) {
      const before = s.layer.renders;
      s.source.viewportValue = [1, 0, 0, 1, e, 0];
      s.paint();
      // At most one new column of tiles in view, and the ones drawn ahead.
      assert.ok(s.layer.renders - before <= 2 * Math.ceil(800 / TILE_SIDE + 2), `pan to ${e}: ${s.layer.renders - before} tiles`);
    }
    // Tiles were drawn ahead: the view's new columns were ready before it
    // reached them.
    const fresh = s.layer.renders - first;
    assert.ok(fresh < ((2000 + AHEAD_MARGIN) / TILE_SIDE + 2) * (Math.ceil((800 + 2 * AHEAD_MARGIN) / TILE_SIDE) + 1), `${fresh} tiles for the pan`);
  });

  test("tiles ahead of the view wait for later frames when the budget is spent", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [-20000, -20000, 40000, 40000]);
    const clockAdvancing = () => s.advance(AHEAD_BUDGET_MS);
    // The first frame draws the tiles in view, then finds the budget spent.
    s.source.renderScene = function (...args: number[]) {
      this.renders.push(args);
      clockAdvancing();
    };
    const more = s.paint();
    assert.equal(more, true, "another frame is asked for");
    const inView = s.layer.renders;
    s.source.renderScene = function (...args: number[]) {
      this.renders.push(args);
    };
    assert.equal(s.paint(), false, "all tiles ahead drawn");
    assert.ok(s.layer.renders > inView);
  });

  test("a change of the scene draws again only the tiles whose list changed", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
    s.paint();
    const tiles = s.layer.renders;
    const canvases = s.canvases.length;
    // What lies left of x = 300 changed: the first two columns of tiles.
    s.source.listOf = (r) => (r[0]! < 300 ? 2 : 1);
    s.source.version = 2;
    const from = s.target.log.length;
    const asked = s.source.renders.length;
    s.paint();
    // Each tile in view (and ahead) was listed again; those left of x = 300
    // were drawn again on their own canvases, the others kept, and every
    // tile in view was shown.
    const listed = s.source.renders.slice(asked);
    const changed = listed.filter((r) => r[0]! < 300).length;
    assert.ok(changed >= Math.ceil(300 / TILE_SIDE) * Math.ceil(800 / TILE_SIDE));
    assert.equal(s.layer.renders - tiles, changed);
    assert.equal(s.layer.checks, listed.length - changed);
    assert.equal(listed.length, tiles, "every tile listed once");
    assert.equal(s.canvases.length, canvases, "no canvas made");
    assert.equal(s.drawsOf(from).length, Math.ceil(1000 / TILE_SIDE) * Math.ceil(800 / TILE_SIDE));
    // The same version again: nothing checked or drawn.
    const checks = s.layer.checks;
    const renders = s.layer.renders;
    s.paint();
    assert.equal(s.layer.checks, checks);
    assert.equal(s.layer.renders, renders);
  });

  test("a tile whose share of the content changes is drawn again at its new size", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [10, 10, 100, 100]);
    s.paint();
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [104, 104]);
    // The same list, but the content reaches further into the tile.
    s.source.content = [10, 10, 150, 100];
    s.source.version = 2;
    s.paint();
    assert.equal(s.layer.renders, 2);
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [154, 104]);
    assert.equal(s.canvases.length, 1);
  });

  // Each change alone makes the tiles again.
  const changes: { name: string; viewport?: number[]; version?: number; dpr?: number }[] = [
    { name: "the zoom", viewport: [0.999, 0, 0, 0.999, 0, 0] },
    { name: "the device pixel ratio", dpr: 1.25 },
  ];
  for (const c of changes) {
    test(`a change of ${c.name} makes the tiles again`, () => {
      const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
      s.paint();
      const tiles = s.layer.renders;
      s.paint();
      assert.equal(s.layer.renders, tiles, "nothing changed: the tiles serve");
      if (c.viewport) s.source.viewportValue = c.viewport;
      if (c.version) s.source.version = c.version;
      s.paint(undefined, c.dpr);
      const again = s.layer.renders - tiles;
      assert.ok(again >= tiles * 0.9, `${again} of ${tiles} tiles drawn again`);
      // A new zoom keeps the old tiles until the new ones in view are drawn
      // (the tiles ahead take the old canvases); a new pixel ratio reuses
      // their canvases at once.
      const dpr = c.dpr ?? 1;
      const inView = Math.ceil((1000 * dpr) / TILE_SIDE) * Math.ceil((800 * dpr) / TILE_SIDE);
      assert.equal(s.canvases.length, c.dpr ? Math.max(tiles, again) : tiles + inView);
      // Another zoom makes at most the tiles in view anew.
      const made = s.canvases.length;
      s.source.viewportValue = [0.5, 0, 0, 0.5, 0, 0];
      s.paint(undefined, c.dpr);
      assert.ok(s.canvases.length <= made + inView, `${s.canvases.length} canvases for ${made}`);
    });
  }

  test("a redraw larger than a frame's budget is drawn over frames, the zoom before shown scaled meanwhile", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
    s.paint();
    const before = s.layer.renders;
    const oldTiles = s.canvases.slice();
    // From now on each tile takes a quarter of the budget.
    s.source.renderScene = function (...args: number[]) {
      this.renders.push(args);
      s.advance(IN_VIEW_BUDGET_MS / 4);
    };
    s.source.viewportValue = [2, 0, 0, 2, 0, 0];
    const from = s.target.log.length;
    assert.equal(s.paint(), true, "another frame is asked for");
    const drawn = s.layer.renders - before;
    assert.equal(drawn, 4, "the tiles the budget allows");
    // The old tiles are drawn scaled by 2 under a clip, then the new ones.
    const log = s.target.log.slice(from);
    const scaled = log.filter((e) => e[0] === "drawImage" && oldTiles.includes(e[1] as FakeCanvas));
    assert.ok(scaled.length > 0);
    assert.ok(log.some((e) => e[0] === "clip"));
    // The frames after draw the rest; once the view is whole the old tiles
    // are no longer drawn (scaled) or kept.
    const inView = Math.ceil(1000 / TILE_SIDE) * Math.ceil(800 / TILE_SIDE);
    let frames = 1;
    while (s.paint()) {
      frames++;
      assert.ok(frames < 200, "the drawing ends");
    }
    assert.ok(frames >= inView / 4, `${frames} frames`);
    assert.ok(s.layer.renders - before >= inView);
    const end = s.target.log.length;
    s.paint();
    const last = s.target.log.slice(end).filter((e) => e[0] === "drawImage");
    assert.equal(last.length, inView);
    assert.ok(last.every((e) => e.length === 4), "nothing drawn scaled");
  });

  test("nothing in view: nothing rendered, nothing drawn", () => {
    const s = setup([1, 0, 0, 1, 0, 0], null);
    s.paint();
    s.source.content = [5000, 5000, 10, 10];
    s.paint();
    assert.equal(s.layer.renders, 0);
    assert.deepEqual(s.draws(), []);
    assert.ok(!s.source.calls.includes("renderScene"));
  });
});
