import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { Op } from "./renderer";
import {
  CONTENT_GROWTH,
  LAYER_MARGIN,
  MAX_LAYER_SIDE,
  SceneLayer,
  layerBox,
  neededRect,
  viewGeometry,
  type LayerCanvas,
  type PixelBox,
  type Rect,
  type SceneSource,
} from "./scene_layer";

type Bounds = [number, number, number, number];

describe("what the view needs and what a layer holds", () => {
  const cases: {
    name: string;
    viewport: number[];
    content: Bounds | null;
    size: [number, number];
    dpr: number;
    needed: Rect | null;
    box: PixelBox | null;
  }[] = [
    {
      name: "a small scene in view: the content, grown",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [100, 100, 200, 100],
      size: [1000, 800],
      dpr: 1,
      needed: { left: 98, top: 98, width: 204, height: 104 },
      box: { x0: 98, y0: 98, x1: 302, y1: 202 },
    },
    {
      name: "zoomed and panned: pan-free pixels are scene units times the zoom",
      viewport: [2, 0, 0, 2, -300, 40],
      content: [100, 100, 200, 100],
      size: [1000, 800],
      dpr: 1,
      // Content ×2 grown: [198, 198, 404, 204]; the view is [300, -40, 1000, 800].
      needed: { left: 300, top: 198, width: 302, height: 204 },
      box: { x0: 198, y0: 198, x1: 602, y1: 402 },
    },
    {
      name: "a large scene: the view grown by the margin",
      viewport: [1, 0, 0, 1, -5000, -4000],
      content: [0, 0, 20000, 20000],
      size: [1000, 800],
      dpr: 1,
      needed: { left: 5000, top: 4000, width: 1000, height: 800 },
      box: { x0: 5000 - LAYER_MARGIN, y0: 4000 - LAYER_MARGIN, x1: 6000 + LAYER_MARGIN, y1: 4800 + LAYER_MARGIN },
    },
    {
      name: "fractional edges snap outwards to whole device pixels",
      viewport: [1, 0, 0, 1, 0.25, 0],
      content: [10.3, 20.1, 5, 5],
      size: [1000, 800],
      dpr: 1.5,
      needed: { left: 8.3, top: 18.1, width: 9, height: 9 },
      // 8.3 × 1.5 = 12.45 → 12; 17.3 × 1.5 = 25.95 → 26; 18.1 × 1.5 = 27.15 → 27; 27.1 × 1.5 = 40.65 → 41.
      box: { x0: 12, y0: 27, x1: 26, y1: 41 },
    },
    {
      name: "a layer side past the limit: the largest layer, centred on the view",
      viewport: [1, 0, 0, 1, -50000, -50000],
      content: [0, 0, 100000, 100000],
      size: [1000, 800],
      dpr: 5,
      needed: { left: 50000, top: 50000, width: 1000, height: 800 },
      // View centre (50500, 50400) × 5.
      box: {
        x0: 252500 - MAX_LAYER_SIDE / 2,
        y0: 252000 - MAX_LAYER_SIDE / 2,
        x1: 252500 + MAX_LAYER_SIDE / 2,
        y1: 252000 + MAX_LAYER_SIDE / 2,
      },
    },
    {
      name: "a capped layer stays inside the content",
      viewport: [1, 0, 0, 1, -300, 0],
      content: [0, 0, 100000, 300],
      size: [1000, 800],
      dpr: 5,
      needed: { left: 300, top: 0, width: 1000, height: 300 + CONTENT_GROWTH },
      // Centred on the view the layer would start at (800 × 5 - 4096) = -96,
      // left of the content's grown edge at -2 × 5.
      box: { x0: -CONTENT_GROWTH * 5, y0: -CONTENT_GROWTH * 5, x1: MAX_LAYER_SIDE - CONTENT_GROWTH * 5, y1: (300 + CONTENT_GROWTH) * 5 },
    },
    {
      name: "content just out of view: nothing needed, the margin would hold it",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [1200, 0, 100, 100],
      size: [1000, 800],
      dpr: 1,
      needed: null,
      box: { x0: 1198, y0: -2, x1: 1302, y1: 102 },
    },
    {
      name: "content far out of view: nothing needed, nothing held",
      viewport: [1, 0, 0, 1, 0, 0],
      content: [2000, 0, 100, 100],
      size: [1000, 800],
      dpr: 1,
      needed: null,
      box: null,
    },
    {
      name: "an empty scene: nothing needed, nothing held",
      viewport: [1, 0, 0, 1, 0, 0],
      content: null,
      size: [1000, 800],
      dpr: 1,
      needed: null,
      box: null,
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
      assert.deepEqual(layerBox(g, c.dpr), c.box);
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
  drawImage(image: unknown, x: number, y: number): void {
    this.log.push(["drawImage", image, x, y]);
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
  const layer = new SceneLayer(() => {
    const c = new FakeCanvas();
    canvases.push(c);
    return c;
  });
  const target = new FakeContext();
  const paint = (size: [number, number] = [1000, 800], dpr = 1) =>
    layer.paint(target as unknown as CanvasRenderingContext2D, source, size[0], size[1], dpr, () => undefined);
  const draws = () => target.log.filter((e) => e[0] === "drawImage").map((e) => [e[2], e[3]]);
  return { source, canvases, layer, target, paint, draws };
}

describe("the scene layer", () => {
  test("draws the scene once into the layer and places it where the region lies", () => {
    const s = setup([1, 0, 0, 1, 10.4, 20.6], [100, 100, 200, 100]);
    s.paint();
    // Content grown: [98, 98, 204, 104] pan-free; in the canvas +e, +f.
    assert.deepEqual(s.source.renders, [[98 + 10.4, 98 + 20.6, 204, 104, 1]]);
    assert.equal(s.canvases.length, 1);
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [204, 104]);
    assert.deepEqual(s.draws(), [[Math.round(98 + 10.4), Math.round(98 + 20.6)]]);
    // The ops come last, after every other engine call of the render.
    const calls = s.source.calls;
    assert.deepEqual(calls.slice(calls.indexOf("renderScene")), ["renderScene", "sceneStrings", "sceneOps"]);
    // The layer was cleared in device pixels before the replay drew on it.
    const ctxLog = s.canvases[0]!.ctx.log.map((e) => e[0]);
    assert.deepEqual(ctxLog, ["setTransform", "clearRect", "fillRect"]);
  });

  test("the device pixel ratio scales the layer and its place", () => {
    const s = setup([1, 0, 0, 1, 3, 0], [10, 10, 50, 20]);
    s.paint([400, 300], 2);
    // [8, 8, 54, 24] pan-free → device [16, 16, 124, 64].
    assert.deepEqual(s.source.renders, [[8 + 3, 8, 54, 24, 2]]);
    assert.deepEqual([s.canvases[0]!.width, s.canvases[0]!.height], [108, 48]);
    assert.deepEqual(s.draws(), [[16 + 6, 16]]);
  });

  test("a pan inside the layer only moves it; past its edge the layer is made again", () => {
    const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
    s.paint();
    assert.equal(s.layer.renders, 1);
    const pans: { e: number; f: number; again: boolean }[] = [
      { e: -300, f: -200, again: false },
      { e: -LAYER_MARGIN, f: -LAYER_MARGIN, again: false },
      { e: -LAYER_MARGIN - 1, f: 0, again: true },
      { e: -LAYER_MARGIN - 401, f: -0.4, again: false },
    ];
    // The pan in force when the layer was last made.
    let madeAt = { e: 0, f: 0 };
    for (const p of pans) {
      const before: number = s.layer.renders;
      s.source.viewportValue = [1, 0, 0, 1, p.e, p.f];
      s.paint();
      assert.equal(s.layer.renders - before, p.again ? 1 : 0, `pan to (${p.e}, ${p.f})`);
      if (p.again) madeAt = p;
      // The layer's box in pan-free pixels, moved by the pan in force now.
      const [left, top] = s.source.renders.at(-1)!;
      const box = { x0: left! - madeAt.e, y0: top! - madeAt.f };
      assert.deepEqual(s.draws().at(-1), [Math.round(box.x0 + p.e), Math.round(box.y0 + p.f)], `pan to (${p.e}, ${p.f})`);
    }
    assert.equal(s.draws().length, 1 + pans.length, "one drawImage a frame");
  });

  // Each change alone makes the layer again: the content covers more than
  // the view, so what the view needs stays inside the layer throughout.
  const changes: { name: string; viewport?: number[]; version?: number; size?: [number, number]; dpr?: number }[] = [
    { name: "the scene version", version: 2 },
    { name: "the zoom", viewport: [0.999, 0, 0, 0.999, 0, 0] },
    { name: "the canvas size", size: [900, 800] },
    { name: "the device pixel ratio", dpr: 1.25 },
  ];
  for (const c of changes) {
    test(`a change of ${c.name} makes the layer again`, () => {
      const s = setup([1, 0, 0, 1, 0, 0], [0, 0, 20000, 20000]);
      s.paint();
      s.paint();
      assert.equal(s.layer.renders, 1, "nothing changed: the layer serves");
      if (c.viewport) s.source.viewportValue = c.viewport;
      if (c.version) s.source.version = c.version;
      s.paint(c.size, c.dpr);
      assert.equal(s.layer.renders, 2);
      assert.equal(s.canvases.length, 1, "the layer canvas is reused");
    });
  }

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
