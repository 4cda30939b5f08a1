// The page's side of the thumbnail drawer: what it hands the worker, what
// it gives back, and where it draws when the worker cannot.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import type { RasterJob } from "./platform";
import { Op, picturesIn, picturesInParts, type ScaledPicture } from "./renderer";
import { EMPTY_PNG, OffThreadRaster, opsLength, PAGE_BITMAP_PIXELS, partBuffers, RasterLost, type RasterPort, type RasterReply, type RasterRequest } from "./sliced_raster";

const DRAWN = "data:image/png;base64,AAAA";

// A worker that keeps what it is sent and answers when told.
class FakeWorker implements RasterPort {
  onmessage: ((event: MessageEvent<RasterReply>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  readonly sent: { request: RasterRequest; transfer: Transferable[] }[] = [];
  terminated = false;

  postMessage(request: RasterRequest, transfer: Transferable[]): void {
    // What a transfer does to the page's copy of the list.
    const parts = request.parts.map((part) => part.slice());
    const buffers = partBuffers(request.parts);
    structuredClone(buffers, { transfer: buffers });
    this.sent.push({ request: { ...request, parts }, transfer });
  }

  answer(reply: RasterReply): void {
    this.onmessage?.({ data: reply } as MessageEvent<RasterReply>);
  }

  fail(): void {
    this.onerror?.({ preventDefault() {} } as Event);
  }

  terminate(): void {
    this.terminated = true;
  }
}

// A list that draws picture 7, fills with picture 9, and strokes with
// dashes, in two parts.
function jobOf(): RasterJob {
  const parts = [
    new Float64Array([Op.DrawPicture, 7, 0, 0, 10, 10, 0, 0, 10, 10, Op.Stroke, 0, 1, 0, 0, 10, 0, 0, 2, 4, 2]),
    new Float64Array([Op.FillPattern, 9, 0, 1, 0, 0, 1, 0, 0, 0, Op.DrawPicture, 7, 0, 0, 10, 10, 0, 0, 10, 10]),
  ];
  const sources = new Map<number, CanvasImageSource | ScaledPicture>([
    [7, { name: "seven" } as unknown as CanvasImageSource],
    // A copy at a quarter of the picture's size.
    [9, { image: { name: "nine" } as unknown as CanvasImageSource, scale: 0.25 }],
    [11, { name: "eleven" } as unknown as CanvasImageSource],
  ]);
  return { parts, strings: ["#000", "repeat"], width: 20, height: 10, pictures: (h) => sources.get(h) };
}

const FONTS = [{ family: "Quilora Field", source: 'url("http://host/fonts/QuiloraField-Regular.ttf")', style: "normal", weight: "400" }];

function settled(): Promise<void> {
  return new Promise((resolve) => setImmediate(resolve));
}

describe("the picture handles a display list uses", () => {
  const cases: [string, number[], number[]][] = [
    ["pictures drawn and filled with, once each, past dashed strokes", jobOf().parts.flatMap((part) => Array.from(part)), [7, 9]],
    ["no pictures", [Op.Save, Op.FillRect, 0, 0, 0, 1, 1, Op.Restore], []],
    ["a list cut in the middle of an op stops there", [Op.DrawPicture, 3, 0, 0, 1, 1, 0, 0, 1, 1, Op.DrawPicture, 4, 0], [3]],
    ["an unknown op code stops the walk", [Op.DrawPicture, 3, 0, 0, 1, 1, 0, 0, 1, 1, 99, Op.DrawPicture, 4, 0, 0, 1, 1, 0, 0, 1, 1], [3]],
    ["a stroke with a dash count past the end stops the walk", [Op.Stroke, 0, 1, 0, 0, 10, 0, 0, 50, Op.DrawPicture, 4, 0, 0, 1, 1, 0, 0, 1, 1], []],
  ];
  for (const [name, ops, expected] of cases) test(name, () => assert.deepEqual(picturesIn(ops), expected));
  test("a list in parts is walked as one, and a part that stops the walk stops it for the parts after it", () => {
    assert.deepEqual(picturesInParts(jobOf().parts), [7, 9]);
    const picture = (handle: number) => [Op.DrawPicture, handle, 0, 0, 1, 1, 0, 0, 1, 1];
    assert.deepEqual(picturesInParts([new Float64Array(picture(3)), new Float64Array([...picture(4), 99]), new Float64Array(picture(5))]), [3, 4]);
  });
});

describe("drawing a kept list in a worker", () => {
  const closed: string[] = [];
  before(() => {
    // Bitmaps and offscreen canvases, as a browser has them.
    (globalThis as Record<string, unknown>).OffscreenCanvas = class {};
    (globalThis as Record<string, unknown>).createImageBitmap = async (source: { name: string }) => ({ name: source.name, close: () => closed.push(source.name) });
  });
  after(() => {
    delete (globalThis as Record<string, unknown>).OffscreenCanvas;
    delete (globalThis as Record<string, unknown>).createImageBitmap;
  });

  test("the worker gets the list, its texts, size and fonts, and only the pictures it draws (a copy of another size with its scale); its PNG is the answer", async () => {
    const worker = new FakeWorker();
    const raster = new OffThreadRaster(() => worker, () => FONTS, 1);
    const job = jobOf();
    const expectedParts = job.parts.map((part) => Array.from(part));
    const drawn = raster.rasterize(job);
    await settled();
    assert.equal(worker.sent.length, 1);
    const { request, transfer } = worker.sent[0]!;
    assert.deepEqual(request.parts.map((part) => Array.from(part)), expectedParts);
    assert.deepEqual([request.strings, request.width, request.height, request.fonts], [["#000", "repeat"], 20, 10, FONTS]);
    assert.deepEqual(
      request.pictures.map(([h, b, scale]) => [h, (b as unknown as { name: string }).name, scale]),
      [
        [7, "seven", 1],
        [9, "nine", 0.25],
      ],
    );
    // The list and the bitmaps are given over, not copied.
    assert.equal(transfer.length, 4);
    assert.equal(opsLength(job.parts), 0);
    worker.answer({ id: request.id, png: DRAWN });
    assert.equal(await drawn, DRAWN);
    assert.equal(worker.terminated, false);
  });

  test("answers are matched to their lists by id", async () => {
    const worker = new FakeWorker();
    const raster = new OffThreadRaster(() => worker, () => [], 1);
    const first = raster.rasterize(jobOf());
    const second = raster.rasterize(jobOf());
    await settled();
    const [a, b] = worker.sent.map((s) => s.request.id);
    worker.answer({ id: b!, png: `${DRAWN}B` });
    worker.answer({ id: a!, png: `${DRAWN}A` });
    assert.deepEqual(await Promise.all([first, second]), [`${DRAWN}A`, `${DRAWN}B`]);
  });

  test("a list cancelled before it is sent is not sent, and its bitmaps are closed", async () => {
    closed.length = 0;
    const worker = new FakeWorker();
    const raster = new OffThreadRaster(() => worker, () => [], 1);
    assert.equal(await raster.rasterize(jobOf(), () => true), null);
    assert.equal(worker.sent.length, 0);
    assert.deepEqual(closed.sort(), ["nine", "seven"]);
  });

  test("a worker that cannot draw hands the list back: it is drawn on the page, and so is the next one", async () => {
    const worker = new FakeWorker();
    let made = 0;
    const raster = new OffThreadRaster(() => (made++, worker), () => [], 1);
    const drawn = raster.rasterize(jobOf());
    await settled();
    const { request } = worker.sent[0]!;
    worker.answer({ id: request.id, png: null, parts: request.parts });
    // Without a document the page draws the empty picture.
    assert.equal(await drawn, EMPTY_PNG);
    assert.equal(await raster.rasterize(jobOf()), EMPTY_PNG);
    assert.equal(worker.sent.length, 1);
    assert.equal(made, 1);
  });

  test("a worker that stops while it holds a list loses it (RasterLost); later lists are drawn on the page", async () => {
    const worker = new FakeWorker();
    const raster = new OffThreadRaster(() => worker, () => [], 1);
    const drawn = raster.rasterize(jobOf());
    await settled();
    worker.fail();
    await assert.rejects(drawn, RasterLost);
    assert.equal(worker.terminated, true);
    assert.equal(raster.running, false);
    assert.equal(await raster.rasterize(jobOf()), EMPTY_PNG);
    assert.equal(worker.sent.length, 1);
  });

  test("a worker that cannot be started leaves the drawing to the page", async () => {
    const raster = new OffThreadRaster(() => {
      throw new Error("no workers here");
    });
    assert.equal(await raster.rasterize(jobOf()), EMPTY_PNG);
  });

  test("an idle worker is stopped, and the next list starts another", async () => {
    const workers: FakeWorker[] = [];
    const raster = new OffThreadRaster(() => (workers.push(new FakeWorker()), workers.at(-1)!), () => [], 5);
    const first = raster.rasterize(jobOf());
    await settled();
    workers[0]!.answer({ id: workers[0]!.sent[0]!.request.id, png: DRAWN });
    await first;
    assert.equal(raster.running, true);
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(raster.running, false);
    assert.equal(workers[0]!.terminated, true);
    const second = raster.rasterize(jobOf());
    await settled();
    assert.equal(workers.length, 2);
    workers[1]!.answer({ id: workers[1]!.sent[0]!.request.id, png: DRAWN });
    assert.equal(await second, DRAWN);
  });

  // Bitmaps of many pixels would be copied whole on the page's thread to
  // be handed over: such a list is drawn on the page (which, without a
  // document here, draws the empty picture), a list with a picture element
  // still in the worker.
  class Bitmap {
    constructor(
      readonly width: number,
      readonly height: number,
      readonly name = "bitmap",
    ) {}
    close(): void {}
  }
  const side = Math.ceil(Math.sqrt(PAGE_BITMAP_PIXELS));
  const placements: [string, (CanvasImageSource | ScaledPicture)[], "page" | "worker"][] = [
    ["one bitmap of many pixels", [new Bitmap(side, side) as unknown as CanvasImageSource], "page"],
    ["bitmaps that hold many pixels together, one a copy of another size", [new Bitmap(side, side / 2) as unknown as CanvasImageSource, { image: new Bitmap(side, side / 2) as unknown as CanvasImageSource, scale: 0.5 }], "page"],
    ["a small bitmap", [new Bitmap(16, 16) as unknown as CanvasImageSource], "worker"],
    ["a bitmap of many pixels and a picture element", [new Bitmap(side, side) as unknown as CanvasImageSource, { name: "element" } as unknown as CanvasImageSource], "worker"],
  ];
  for (const [name, sources, where] of placements) {
    test(`a list that draws ${name} is drawn in the ${where === "page" ? "page" : "worker"}`, async () => {
      (globalThis as Record<string, unknown>).ImageBitmap = Bitmap;
      try {
        const worker = new FakeWorker();
        const raster = new OffThreadRaster(() => worker, () => [], 1);
        const ops = new Float64Array(sources.flatMap((_, i) => [Op.DrawPicture, i + 1, 0, 0, 10, 10, 0, 0, 10, 10]));
        const drawn = raster.rasterize({ parts: [ops], strings: [], width: 20, height: 10, pictures: (h) => sources[h - 1] });
        await settled();
        assert.equal(worker.sent.length, where === "page" ? 0 : 1);
        if (where === "worker") worker.answer({ id: worker.sent[0]!.request.id, png: DRAWN });
        assert.equal(await drawn, where === "page" ? EMPTY_PNG : DRAWN);
      } finally {
        delete (globalThis as Record<string, unknown>).ImageBitmap;
      }
    });
  }

  test("an empty picture needs no worker", async () => {
    const worker = new FakeWorker();
    const raster = new OffThreadRaster(() => worker, () => [], 1);
    assert.equal(await raster.rasterize({ ...jobOf(), width: 0 }), EMPTY_PNG);
    assert.equal(worker.sent.length, 0);
  });
});
