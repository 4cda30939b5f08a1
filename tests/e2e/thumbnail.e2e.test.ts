// The autosave of an edit, made in steps with its thumbnail drawn in a
// worker on an offscreen canvas, stores what a flush made at once stores:
// the same scene and the same thumbnail as the region render of the
// drawing area, pixel for pixel. The one difference allowed: a fill with a
// picture pattern shrunk to under half its size, which Chromium's page
// canvas leaves empty for a pattern made from an image element; the
// worker's pattern, made from a bitmap, draws it as the drawing area does.
// Drawings with pictures, hatches and every record type.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { deflateSync } from "node:zlib";

import { ROOT, startHarness, type Harness } from "./harness";
import { drawRect, fixtureDrawing, openWorkspace, seedStoredScenes, storedScene, storedScenes, until, untilSaved, type StoredScene } from "./workspace";

// An RGB PNG of `width` × `height` pixels, a gradient with a grid over it.
function gradientPng(width: number, height: number): Buffer {
  const raw = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    for (let x = 0; x < width; x++) {
      const grid = x % 100 < 4 || y % 100 < 4;
      raw[row + 1 + x * 3] = grid ? 20 : (x * 255) / width;
      raw[row + 2 + x * 3] = grid ? 20 : (y * 255) / height;
      raw[row + 3 + x * 3] = grid ? 20 : 160;
    }
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    let c = 0xffffffff;
    for (const b of body) c = crcTable[(c ^ b) & 0xff]! ^ (c >>> 8);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE((c ^ 0xffffffff) >>> 0, body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", header), chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// A photograph-sized picture (1.4 million pixels, which the thumbnail
// draws on the page rather than copying it to the worker) beside a shape.
function largePictureDrawing(): NonNullable<StoredScene["scene"]> {
  const src = `data:image/png;base64,${gradientPng(1400, 1000).toString("base64")}`;
  return {
    version: "7.4.0",
    background: "transparent",
    objects: [
      { type: "Image", version: "7.4.0", originX: "left", originY: "top", left: 20, top: 20, width: 1400, height: 1000, scaleX: 0.4, scaleY: 0.4, angle: 0, cropX: 0, cropY: 0, strokeWidth: 0, stroke: null, src, crossOrigin: null, filters: [] },
      { type: "Rect", version: "7.4.0", originX: "left", originY: "top", left: 640, top: 80, width: 120, height: 90, scaleX: 1, scaleY: 1, angle: 0, fill: "#fde68a", stroke: "#1f2937", strokeWidth: 2 },
    ],
  } as NonNullable<StoredScene["scene"]>;
}

const DRAWINGS: [string, NonNullable<StoredScene["scene"]>][] = [
  ["a large photograph", largePictureDrawing()],
  ["every record type, hatches and a picture", JSON.parse(readFileSync(path.join(ROOT, "engine/testdata/every_record_type.json"), "utf8")) as NonNullable<StoredScene["scene"]>],
  ["pictures", fixtureDrawing("pictures.json")],
  ["shapes", fixtureDrawing("shapes.json")],
  ["strokes", fixtureDrawing("strokes.json")],
];

describe("the autosave's record and thumbnail", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  for (const [name, drawing] of DRAWINGS) {
    test(`${name}: the stored scene and thumbnail are those of a flush made at once`, async () => {
      await seedStoredScenes(h, { entry: [storedScene("thumbs0001", "Thumbs", { scene: drawing })] });
      await openWorkspace(h, undefined, { keepScenes: true });
      const before = await h.page.evaluate(() => window.__qs.engine!.count());
      await drawRect(h.page, [600, 450], [700, 520]);
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), before + 1);
      // The drawn rectangle, by its id. The stored record count is no
      // measure here: loading drops records the engine does not keep (a
      // label whose element is not found), so the edit's save may hold as
      // many records as the seeded drawing.
      const drawn = await h.page.evaluate(() => {
        const objects = (JSON.parse(window.__qs.engine!.serialize()) as { objects: { qsId?: string }[] }).objects;
        return objects[objects.length - 1]?.qsId;
      });
      assert.ok(typeof drawn === "string" && drawn.length > 0, "the drawn rectangle has an id");
      await until(
        async () => ((await storedScenes(h.page))[0]?.scene?.objects ?? []).some((o) => (o as { qsId?: unknown }).qsId === drawn),
        "the edit stored",
      );
      await untilSaved(h.page);
      const stored = (await storedScenes(h.page))[0]!;
      // What a flush made at once would store now.
      const expected = await h.page.evaluate(() => {
        const engine = window.__qs.engine!;
        const b = engine.contentBounds();
        const region = b ? { left: b[0] - 24, top: b[1] - 24, width: b[2] + 48, height: b[3] + 48 } : { left: 0, top: 0, width: engine.host.clientWidth, height: engine.host.clientHeight };
        const thumb = engine.renderRegionPng(region, Math.min(1, 240 / Math.max(region.width, region.height)), "transparent");
        const m = Math.min(1, 240 / Math.max(region.width, region.height));
        // The pattern fills in thumbnail pixels.
        const patterns = (JSON.parse(engine.serialize()) as { objects: { fill?: unknown; left: number; top: number; width: number; height: number }[] }).objects
          .filter((o) => typeof o.fill === "object" && o.fill !== null)
          .map((o) => [(o.left - region.left) * m, (o.top - region.top) * m, o.width * m, o.height * m] as [number, number, number, number]);
        return { thumb, scene: engine.serialize(), count: engine.count(), patterns };
      });
      assert.equal(expected.count, before + 1);
      assert.equal(JSON.stringify(stored.scene), JSON.stringify(JSON.parse(expected.scene)), "the scene");
      assert.ok(expected.thumb.length > "data:image/png;base64,".length);
      const compared = await h.page.evaluate(
        async ({ a, b, patterns }) => {
          const pixels = async (url: string) => {
            const img = new Image();
            img.src = url;
            await img.decode();
            const canvas = document.createElement("canvas");
            canvas.width = img.naturalWidth;
            canvas.height = img.naturalHeight;
            const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
            ctx.drawImage(img, 0, 0);
            return { width: canvas.width, height: canvas.height, data: ctx.getImageData(0, 0, canvas.width, canvas.height).data };
          };
          const [x, y] = await Promise.all([pixels(a), pixels(b)]);
          if (x.width !== y.width || x.height !== y.height) return { size: [x.width, x.height, y.width, y.height], outside: -1, patternDrawn: false };
          const inPattern = (px: number, py: number) => patterns.some(([l, t, w, h]) => px >= l - 2 && px <= l + w + 2 && py >= t - 2 && py <= t + h + 2);
          let outside = 0;
          for (let i = 0; i < x.data.length; i += 4) {
            const px = (i / 4) % x.width;
            const py = Math.floor(i / 4 / x.width);
            let differs = false;
            for (let c = 0; c < 4; c++) if (Math.abs(x.data[i + c]! - y.data[i + c]!) > 2) differs = true;
            if (differs && !inPattern(px, py)) outside++;
          }
          // The middle of each pattern fill is painted.
          const patternDrawn = patterns.every(([l, t, w, h]) => x.data[(Math.floor(t + h / 2) * x.width + Math.floor(l + w / 2)) * 4 + 3]! > 0);
          return { size: [x.width, x.height], outside, patternDrawn };
        },
        { a: String(stored.thumb), b: expected.thumb, patterns: expected.patterns },
      );
      assert.deepEqual(compared, { size: compared.size.slice(0, 2), outside: 0, patternDrawn: true }, "the thumbnail, pixel for pixel");
      if (expected.patterns.length === 0) assert.equal(stored.thumb, expected.thumb, "the thumbnail, byte for byte");
      assert.deepEqual(Object.keys(stored), ["id", "name", "created", "modified", "scene", "gridMode", "gridSize", "background", "scale", "thumb"]);
    });
  }

  test("a drawing changed while its thumbnail is drawn stores the newer drawing and its thumbnail", async () => {
    await seedStoredScenes(h, { entry: [storedScene("thumbs0002", "Thumbs", { scene: fixtureDrawing("shapes.json") })] });
    await openWorkspace(h, undefined, { keepScenes: true });
    // The first picture handed to the drawer is held until released.
    await h.page.evaluate(() => {
      const state: { count: number; release?: () => void } = { count: 0 };
      (window as unknown as { __held: typeof state }).__held = state;
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (this: Worker, message: unknown, ...rest: unknown[]) {
        const send = () => (post as (this: Worker, ...args: unknown[]) => void).call(this, message, ...rest);
        if (typeof message === "object" && message !== null && "fonts" in message && state.count++ === 0) state.release = send;
        else send();
      } as Worker["postMessage"];
    });
    const held = () => h.page.evaluate(() => (window as unknown as { __held: { count: number } }).__held.count);
    const ids = () => h.page.evaluate(() => (JSON.parse(window.__qs.engine!.serialize()) as { objects: { qsId?: string }[] }).objects.map((o) => o.qsId));
    await drawRect(h.page, [600, 450], [700, 520]);
    await until(async () => (await held()) === 1, "the thumbnail handed to the drawer");
    await drawRect(h.page, [750, 450], [850, 520]);
    const newer = (await ids()).at(-1);
    await h.page.evaluate(() => (window as unknown as { __held: { release: () => void } }).__held.release());
    await until(async () => ((await storedScenes(h.page))[0]?.scene?.objects ?? []).some((o) => (o as { qsId?: unknown }).qsId === newer), "the newer drawing stored");
    await untilSaved(h.page);
    // The held thumbnail was dropped and the newer drawing's drawn (on a
    // busy machine an autosave may also come in the middle of the second
    // drag, with a thumbnail of its own).
    assert.ok((await held()) >= 2, `${await held()} thumbnails drawn`);
    const stored = (await storedScenes(h.page))[0]!;
    const expected = await h.page.evaluate(() => {
      const engine = window.__qs.engine!;
      const b = engine.contentBounds()!;
      const region = { left: b[0] - 24, top: b[1] - 24, width: b[2] + 48, height: b[3] + 48 };
      return { thumb: engine.renderRegionPng(region, Math.min(1, 240 / Math.max(region.width, region.height)), "transparent"), scene: engine.serialize() };
    });
    assert.equal(JSON.stringify(stored.scene), JSON.stringify(JSON.parse(expected.scene)));
    assert.equal(stored.thumb, expected.thumb);
  });
});
