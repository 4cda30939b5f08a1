// Loads the built page with a fixture scene and reads the canvas back.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { untilToast } from "./workspace";

type RGBA = [number, number, number, number];

// A point in scene units and what the canvas must show there: a colour, or
// nothing at all. Every point is a few px away from any edge, so
// antialiasing does not reach it.
interface Probe {
  what: string;
  x: number;
  y: number;
  want: RGBA | "empty";
}

const RED: RGBA = [255, 0, 0, 255];
const BLUE: RGBA = [0, 0, 255, 255];

// tests/e2e/fixtures/shapes.json
const SHAPES: readonly Probe[] = [
  { what: "rect fill", x: 72, y: 52, want: RED },
  { what: "rect fill near the stroke", x: 26, y: 78, want: RED },
  { what: "rect stroke, left side", x: 21, y: 52, want: BLUE },
  { what: "rect stroke, top side", x: 72, y: 21, want: BLUE },
  { what: "rect stroke, bottom right corner", x: 122, y: 82, want: BLUE },
  { what: "above the rect", x: 72, y: 12, want: "empty" },
  { what: "between rect and ellipse", x: 135, y: 52, want: "empty" },
  { what: "ellipse centre", x: 210, y: 50, want: [0, 255, 0, 255] },
  { what: "ellipse right end", x: 255, y: 50, want: [0, 255, 0, 255] },
  { what: "ellipse box corner outside the ellipse", x: 164, y: 24, want: "empty" },
  { what: "triangle body", x: 340, y: 65, want: [255, 255, 0, 255] },
  { what: "triangle box, left of the apex", x: 306, y: 26, want: "empty" },
  { what: "triangle box, right of the apex", x: 374, y: 26, want: "empty" },
  { what: "line", x: 470, y: 50, want: [255, 0, 255, 255] },
  { what: "line start", x: 423, y: 50, want: [255, 0, 255, 255] },
  { what: "below the line", x: 470, y: 58, want: "empty" },
  { what: "before the line start", x: 414, y: 50, want: "empty" },
  { what: "polygon centre", x: 600, y: 50, want: [0, 255, 255, 255] },
  { what: "polygon corner", x: 574, y: 34, want: [0, 255, 255, 255] },
  { what: "right of the polygon", x: 636, y: 50, want: "empty" },
  { what: "path inside", x: 90, y: 140, want: [255, 128, 0, 255] },
  { what: "path, below its diagonal", x: 30, y: 180, want: "empty" },
  { what: "group, first member", x: 270, y: 200, want: [0, 0, 128, 255] },
  { what: "group, second member", x: 330, y: 200, want: [0, 128, 0, 255] },
  { what: "group, between its members", x: 300, y: 200, want: "empty" },
  { what: "half-transparent rect", x: 50, y: 240, want: [0, 0, 0, 128] },
  { what: "rotated rect, lower end", x: 500, y: 232, want: [128, 64, 0, 255] },
  { what: "rotated rect, upper end", x: 500, y: 166, want: [128, 64, 0, 255] },
  { what: "where the rect would be unrotated", x: 532, y: 200, want: "empty" },
  { what: "first dash", x: 430, y: 120, want: [0, 128, 128, 255] },
  { what: "first gap", x: 450, y: 120, want: "empty" },
  { what: "second dash", x: 470, y: 120, want: [0, 128, 128, 255] },
  { what: "hidden rect", x: 650, y: 350, want: "empty" },
  { what: "far corner", x: 780, y: 520, want: "empty" },
];
const SHAPES_TOP_LEVEL_OBJECTS = 11;

// tests/e2e/fixtures/pictures.json: a 20×20 picture, orange on its left
// half and blue on its right, shown as an image scaled 3× and as the
// repeated tile of a rect's fill, the tile scaled 2× from the rect's corner.
const ORANGE: RGBA = [255, 160, 0, 255];
const SKY: RGBA = [32, 128, 255, 255];
const PICTURES: readonly Probe[] = [
  { what: "image, left half", x: 30, y: 330, want: ORANGE },
  { what: "image, right half", x: 70, y: 330, want: SKY },
  { what: "right of the image", x: 90, y: 330, want: "empty" },
  { what: "pattern, first tile left", x: 210, y: 310, want: ORANGE },
  { what: "pattern, first tile right", x: 230, y: 310, want: SKY },
  { what: "pattern, second tile left", x: 250, y: 330, want: ORANGE },
  { what: "pattern, second tile right", x: 270, y: 335, want: SKY },
  { what: "below the pattern rect", x: 240, y: 346, want: "empty" },
  { what: "image whose source is no data URL", x: 420, y: 320, want: "empty" },
];

const TOLERANCE = 6;

function matches(got: RGBA, want: RGBA | "empty"): boolean {
  if (want === "empty") return got[3] === 0;
  return got.every((v, i) => Math.abs(v - want[i]!) <= TOLERANCE);
}

function checkProbes(probes: readonly Probe[], pixels: RGBA[], problems: string[]): void {
  const wrong = probes.flatMap((p, i) => {
    const got = pixels[i]!;
    if (matches(got, p.want)) return [];
    const want = p.want === "empty" ? "nothing" : `[${p.want.join(", ")}]`;
    return [`${p.what} at (${p.x}, ${p.y}): got [${got.join(", ")}], want ${want}`];
  });
  if (wrong.length === 0) return;
  const notes = problems.length ? `\npage problems: ${problems.join("; ")}` : "";
  assert.fail(`${wrong.length} of ${probes.length} pixels are wrong:\n${wrong.join("\n")}${notes}`);
}

async function openScene(h: Harness, scene: string): Promise<{ lastError: string }> {
  await h.page.goto(`${h.origin}/?scene=${encodeURIComponent(scene)}`);
  await h.page.waitForFunction(() => typeof window.__qs === "object");
  return h.page.evaluate(async () => {
    await window.__qs.ready;
    return { lastError: window.__qs.lastError };
  });
}

async function readPixels(h: Harness, dpr: number, probes: readonly Probe[]): Promise<RGBA[]> {
  const points = probes.map((p) => [Math.round(p.x * dpr), Math.round(p.y * dpr)] as const);
  return h.page.evaluate(async (pts) => {
    // A frame draws only so many tiles; the rest follow in the next ones.
    // Read once a frame has been drawn and none is asked for: the last one
    // showed the whole scene as it is now (a frame asked for after the
    // last one would draw a change, maybe not in one frame).
    const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
    await frame();
    for (;;) {
      const stats = window.__qs.engine!.frameStats();
      if (!stats.framePending && stats.sceneComplete) break;
      await frame();
    }
    const canvas = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas");
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) throw new Error("no canvas");
    return pts.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data) as RGBA);
  }, points);
}

for (const dpr of [1, 2]) {
  describe(`the page draws a scene at device pixel ratio ${dpr}`, () => {
    let h: Harness;
    before(async () => {
      h = await startHarness({ width: 800, height: 600, deviceScaleFactor: dpr });
    });
    after(async () => {
      await h?.close();
    });

    test("shapes land where the scene puts them", async () => {
      const { lastError } = await openScene(h, "/fixtures/shapes.json");
      assert.equal(lastError, "", `the scene loads (${h.problems.join("; ")})`);
      const size = await h.page.evaluate(() => {
        const c = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
        const host = c.parentElement!;
        return { width: c.width, height: c.height, host: [host.clientWidth, host.clientHeight], count: window.__qs.engine?.count() };
      });
      const [w, hgt] = size.host as [number, number];
      assert.deepEqual(size, { width: w * dpr, height: hgt * dpr, host: [800, hgt], count: SHAPES_TOP_LEVEL_OBJECTS });

      checkProbes(SHAPES, await readPixels(h, dpr, SHAPES), h.problems);
    });

    test("pictures show once decoded, as images and as pattern fills", async () => {
      const requested: string[] = [];
      const onRequest = (r: { url(): string }) => requested.push(r.url());
      h.page.on("request", onRequest);
      const { lastError } = await openScene(h, "/fixtures/pictures.json");
      assert.equal(lastError, "", `the scene loads (${h.problems.join("; ")})`);
      // Decoded pictures may arrive after the first frame; the page draws
      // again when the engine asks.
      await h.page.waitForFunction(() => {
        const c = document.querySelector<HTMLCanvasElement>(".workspace-host > canvas")!;
        return c.getContext("2d")!.getImageData(30 * devicePixelRatio, 330 * devicePixelRatio, 1, 1).data[3] === 255;
      });
      await h.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      h.page.off("request", onRequest);
      checkProbes(PICTURES, await readPixels(h, dpr, PICTURES), h.problems);
      assert.deepEqual(requested.filter((u) => u.includes("never-fetched")), [], "a picture address that is no data URL is never fetched");
    });

    test("rendering again gives the same pixels", async () => {
      await openScene(h, "/fixtures/shapes.json");
      const first = await readPixels(h, dpr, SHAPES);
      await h.page.evaluate(() => window.__qs.engine!.renderNow());
      assert.deepEqual(await readPixels(h, dpr, SHAPES), first);
    });
  });
}

describe("the page reports a scene it cannot load", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  const cases = [
    { what: "malformed SceneJSON", scene: "/fixtures/broken.json", toast: "This file is not a scene file." },
    { what: "a scene that is not there", scene: "/fixtures/no-such-scene.json", toast: "Could not fetch the scene file (HTTP 404)." },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const { lastError } = await openScene(h, c.scene);
      assert.notEqual(lastError, "");
      // The start-up load's failure shows as a toast; the canvas stays empty.
      await untilToast(h.page, c.toast);
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
    });
  }
});
