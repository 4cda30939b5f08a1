// Draws a display list kept by captureRaster into a PNG data URL in slices
// of a few milliseconds, each its own task, so that input goes on while a
// large drawing is rasterised. The picture is the one rasterizePng would
// have made at once: the same canvas, the same ops in the same order, the
// same encoder.
import type { RasterJob } from "./platform";
import { DisplayListReplay, picturesInParts } from "./renderer";
import { endWorker, IdleWait, startWorker } from "./worker_end";

export const EMPTY_PNG = "data:image/png;base64,";
// Milliseconds of drawing per task.
export const SLICE_MS = 8;

let channel: MessageChannel | null = null;
const waiting: (() => void)[] = [];

// The ops of a list in parts, counted together (a part whose buffer was
// handed to a worker counts none).
export function opsLength(parts: readonly Float64Array[]): number {
  let length = 0;
  for (const part of parts) length += part.length;
  return length;
}

// The buffers of a list's parts, each once.
export function partBuffers(parts: readonly Float64Array[]): ArrayBuffer[] {
  return [...new Set(parts.map((part) => part.buffer as ArrayBuffer))];
}

// Resolves in a task of its own, after whatever input is queued.
export function nextTask(): Promise<void> {
  // Outside the browser (Node.js) a port would keep the process alive.
  if (typeof setImmediate === "function") return new Promise((resolve) => setImmediate(resolve));
  if (typeof MessageChannel !== "function") return new Promise((resolve) => setTimeout(resolve, 0));
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()?.();
  }
  const port = channel.port2;
  return new Promise((resolve) => {
    waiting.push(resolve);
    port.postMessage(0);
  });
}

// The PNG data URL of the job, or null when `cancelled` answered true
// between two slices.
export async function rasterizeInSlices(job: RasterJob, cancelled: () => boolean = () => false, sliceMs = SLICE_MS): Promise<string | null> {
  if (job.width === 0 || job.height === 0 || typeof document === "undefined") return EMPTY_PNG;
  const canvas = document.createElement("canvas");
  canvas.width = job.width;
  canvas.height = job.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return EMPTY_PNG;
  // Drawing the canvas somewhere makes the browser rasterise what was
  // recorded so far, within the slice, instead of all of it at encoding.
  const sink = document.createElement("canvas");
  sink.width = sink.height = 1;
  const sinkCtx = sink.getContext("2d");
  const replay = new DisplayListReplay(ctx, job.parts, job.strings, job.pictures);
  try {
    for (;;) {
      const done = replay.run(performance.now() + sliceMs);
      if (done) break;
      sinkCtx?.drawImage(canvas, 0, 0, 1, 1);
      await nextTask();
      if (cancelled()) return null;
    }
  } finally {
    replay.finish();
  }
  sinkCtx?.drawImage(canvas, 0, 0, 1, 1);
  await nextTask();
  if (cancelled()) return null;
  return canvas.toDataURL("image/png");
}

// --- the same drawn away from the page's thread ---

// A font face of the page's style sheets, for a worker to load.
export interface FontSource {
  family: string;
  // The src descriptor with absolute URLs.
  source: string;
  style: string;
  weight: string;
}

export interface RasterRequest {
  id: number;
  // The list in the parts it was kept in, their buffers handed over.
  parts: Float64Array[];
  strings: string[];
  width: number;
  height: number;
  // The pictures the list draws, by handle, with the scale of each bitmap
  // over the picture's own size (a copy of another size, or 1); the worker
  // closes them.
  pictures: [number, ImageBitmap, number][];
  fonts: FontSource[];
}

// The PNG data URL, or null with the list handed back when the worker
// could not draw it.
export type RasterReply = { id: number; png: string } | { id: number; png: null; parts: Float64Array[] };

// What the page needs of the worker; a test can give its own.
export interface RasterPort {
  postMessage(message: RasterRequest, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<RasterReply>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

// The worker stopped while it held a list: the list is gone with it, and
// the picture has to be captured again.
export class RasterLost extends Error {
  constructor() {
    super("the picture drawer stopped while drawing");
  }
}

// A worker left without work this long is stopped, which gives back its
// memory (its heap, the lists it was given, its canvas and font caches);
// the next picture starts another, which loads the fonts again from the
// browser's cache.
export const RASTER_IDLE_MS = 2_000;

let pageFonts: FontSource[] | null = null;

// The @font-face rules of the page's style sheets, read once.
export function pageFontSources(): FontSource[] {
  if (pageFonts) return pageFonts;
  const found: FontSource[] = [];
  if (typeof document !== "undefined") {
    for (const sheet of Array.from(document.styleSheets)) {
      let rules: CSSRuleList;
      try {
        rules = sheet.cssRules;
      } catch {
        // A sheet of another origin.
        continue;
      }
      const base = sheet.href ?? document.baseURI;
      for (const rule of Array.from(rules)) {
        if (typeof CSSFontFaceRule === "undefined" || !(rule instanceof CSSFontFaceRule)) continue;
        const style = rule.style;
        const family = style.getPropertyValue("font-family").trim().replace(/^(["'])(.*)\1$/, "$2");
        const src = style.getPropertyValue("src");
        if (!family || !src) continue;
        const source = src.replace(/url\(\s*(["']?)([^"')]+)\1\s*\)/g, (_, _q: string, url: string) => `url("${new URL(url, base).href}")`);
        found.push({ family, source, style: style.getPropertyValue("font-style") || "normal", weight: style.getPropertyValue("font-weight") || "normal" });
      }
    }
  }
  pageFonts = found;
  return found;
}

interface Waiting {
  job: RasterJob;
  done: (png: string | null | RasterLost | undefined) => void;
}

// Draws kept display lists in a worker on an offscreen canvas, one worker
// for the page, started on first use and stopped when idle. Where workers,
// offscreen canvases or bitmaps are missing, or the worker fails, the list
// is drawn on the page's thread in slices, as rasterizeInSlices does.
export class OffThreadRaster {
  private worker: RasterPort | null = null;
  private failed = false;
  private nextId = 1;
  private readonly waiting = new Map<number, Waiting>();
  private readonly idle = new IdleWait();

  constructor(
    private readonly makeWorker: (() => RasterPort) | null,
    private readonly fonts: () => FontSource[] = pageFontSources,
    private readonly idleMs = RASTER_IDLE_MS,
  ) {}

  // The PNG data URL of the job, or null when `cancelled` answered true
  // meanwhile; throws RasterLost when the worker stopped holding the
  // job's list (the job's ops are given to the worker, not copied).
  async rasterize(job: RasterJob, cancelled: () => boolean = () => false): Promise<string | null> {
    if (job.width === 0 || job.height === 0) return EMPTY_PNG;
    // Bitmaps handed to a worker are copied whole on the page's thread, a
    // photograph's in a tenth of a second and more, where drawing them
    // small here takes next to nothing.
    if (drawsLargeBitmaps(job)) return rasterizeInSlices(job, cancelled);
    const drawn = await this.inWorker(job, cancelled);
    if (drawn instanceof RasterLost) throw drawn;
    if (drawn !== undefined) return drawn;
    return rasterizeInSlices(job, cancelled);
  }

  // Whether a worker is running now.
  get running(): boolean {
    return this.worker !== null;
  }

  private async inWorker(job: RasterJob, cancelled: () => boolean): Promise<string | null | RasterLost | undefined> {
    if (this.failed || !this.makeWorker || typeof createImageBitmap !== "function" || typeof OffscreenCanvas !== "function") return undefined;
    const pictures: [number, ImageBitmap, number][] = [];
    const close = () => {
      for (const [, bitmap] of pictures) bitmap.close();
    };
    try {
      for (const handle of picturesInParts(job.parts)) {
        const source = job.pictures(handle);
        if (!source) continue;
        // A copy of another size goes over as that copy, with its scale.
        const scaled = "scale" in source && "image" in source ? source : null;
        const image = scaled ? scaled.image : (source as CanvasImageSource);
        if (image) pictures.push([handle, await createImageBitmap(image as ImageBitmapSource), scaled ? scaled.scale : 1]);
      }
    } catch {
      close();
      return undefined;
    }
    if (cancelled()) {
      close();
      return null;
    }
    const worker = this.started();
    if (!worker) {
      close();
      return undefined;
    }
    this.idle.cancel();
    const id = this.nextId++;
    const length = opsLength(job.parts);
    const request: RasterRequest = { id, parts: job.parts, strings: job.strings, width: job.width, height: job.height, pictures, fonts: this.fonts() };
    return new Promise((done) => {
      this.waiting.set(id, { job, done });
      try {
        worker.postMessage(request, [...partBuffers(job.parts), ...pictures.map(([, bitmap]) => bitmap)]);
      } catch {
        this.waiting.delete(id);
        close();
        this.fail();
        // Not sent, unless the list was given over before the failure.
        done(opsLength(job.parts) === length ? undefined : new RasterLost());
      }
    });
  }

  private started(): RasterPort | null {
    if (this.worker) return this.worker;
    this.worker = startWorker<RasterReply, RasterPort>(this.makeWorker!, (reply) => this.received(reply), () => this.fail());
    if (!this.worker) this.failed = true;
    return this.worker;
  }

  private received(reply: RasterReply): void {
    const waiting = this.waiting.get(reply.id);
    if (!waiting) return;
    this.waiting.delete(reply.id);
    if (reply.png !== null) {
      waiting.done(reply.png);
    } else {
      // The worker cannot draw here: this list and the next are drawn on
      // the page.
      waiting.job.parts = reply.parts;
      this.failed = true;
      waiting.done(undefined);
    }
    if (this.waiting.size === 0) this.stopWhenIdle();
  }

  private stopWhenIdle(): void {
    this.idle.start(this.idleMs, () => {
      if (this.waiting.size === 0) this.stop();
    });
  }

  private stop(): void {
    const worker = this.worker;
    this.worker = null;
    endWorker(worker);
  }

  // The worker is given up: the lists it held are lost with it.
  private fail(): void {
    this.failed = true;
    this.stop();
    this.idle.cancel();
    const lost = [...this.waiting.values()];
    this.waiting.clear();
    for (const waiting of lost) waiting.done(new RasterLost());
  }
}

// Pixels of bitmaps from which a list that draws no picture element is
// drawn on the page.
export const PAGE_BITMAP_PIXELS = 1 << 20;

// Whether every picture the list draws is a bitmap, and they hold at least
// PAGE_BITMAP_PIXELS pixels together. (A picture element stays with the
// worker, whose pattern of a picture drawn small is drawn as the drawing
// area draws it.)
export function drawsLargeBitmaps(job: RasterJob): boolean {
  if (typeof ImageBitmap === "undefined") return false;
  let pixels = 0;
  for (const handle of picturesInParts(job.parts)) {
    const source = job.pictures(handle);
    if (!source) continue;
    const image = "scale" in source && "image" in source ? source.image : source;
    if (!(image instanceof ImageBitmap)) return false;
    pixels += image.width * image.height;
  }
  return pixels >= PAGE_BITMAP_PIXELS;
}

// The address of the drawer's script in the built web root, set by the
// build; absent in builds without it.
declare const QS_RASTER_WORKER: string | undefined;

let pageRaster: OffThreadRaster | null = null;

// The page's drawer: in a worker where the build made its script and the
// page has workers, else on the page's thread in slices.
export function offThreadRaster(): OffThreadRaster {
  if (pageRaster) return pageRaster;
  const url = typeof QS_RASTER_WORKER === "string" && QS_RASTER_WORKER !== "" ? QS_RASTER_WORKER : null;
  const make = url !== null && typeof Worker === "function" && typeof document !== "undefined" ? () => new Worker(new URL(url, document.baseURI)) as unknown as RasterPort : null;
  pageRaster = new OffThreadRaster(make);
  return pageRaster;
}
