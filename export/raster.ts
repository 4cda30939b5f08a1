// Raster pictures of the exports, drawn from the engine's display lists in
// horizontal strips of a few million pixels: no canvas of the whole picture
// is ever made, so a picture far larger than the browser's canvas limit
// still comes out whole. The strips' pixels are read back (an opaque strip
// through a video frame into memory kept for the export, else as image
// data) and compressed as they come (the browser's own DEFLATE where it has
// one, fflate otherwise) into a PNG or into the samples of a PDF picture.
import { Zlib } from "fflate";

import type { PictureLookup } from "../workspace/engine/renderer";
import { replayDisplayList } from "../workspace/engine/renderer";
import { crc32 } from "./bytes";
import type { PdfImage } from "./pdf_images";

// A picture to draw: its size in pixels and what draws it onto a context
// whose transform already places the strip. `opaque` when it paints every
// pixel opaque (a paper colour under everything).
export interface RasterSource {
  width: number;
  height: number;
  opaque?: boolean;
  draw(ctx: CanvasRenderingContext2D): void;
}

// One display list of the engine, copied out of its memory.
export interface DisplayPicture {
  ops: Float64Array;
  strings: string[];
  width: number;
  height: number;
  pictures: PictureLookup;
}

export function displaySource(picture: DisplayPicture, opaque = false): RasterSource {
  return {
    width: picture.width,
    height: picture.height,
    opaque,
    draw: (ctx) => replayDisplayList(ctx, picture.ops, picture.strings, picture.pictures),
  };
}

// Pixels drawn at a time. A strip of this size is a small fraction of what
// a page may hold, and few enough strips make a large picture that the
// display list is not replayed too often.
export const STRIP_PIXELS = 8 * 1024 * 1024;
// Pixels read back at a time from a strip drawn: fresh memory is slow to
// come by, and reads this small reuse the memory of the ones before.
export const READ_PIXELS = 256 * 1024;
// Pictures up to this size are drawn on one surface and encoded by the
// browser's own PNG encoder, which is quicker than reading the pixels out.
export const SINGLE_PIXELS = 16 * 1024 * 1024;

// Shown when the browser cannot give a drawing surface for a strip.
export const NO_SURFACE = "Could not create this output.";

// How a picture is made: the sentence of a failure to get a surface, the
// surfaces and buffers kept from one picture to the next, and what is told
// how far the picture has come (`done` of `total` steps).
export interface RasterOptions {
  noSurface?: string;
  memory?: RasterMemory;
  progress?: (done: number, total: number) => void;
}

type Canvas = OffscreenCanvas | HTMLCanvasElement;

interface Surface {
  canvas: Canvas;
  ctx: CanvasRenderingContext2D;
  readable: boolean;
}

// A canvas of the size with a 2-D context: an off-screen canvas where the
// browser has one, else a canvas element. `readable` asks for one whose
// pixels are read back often.
function makeSurface(width: number, height: number, readable: boolean): Surface | null {
  const options = readable ? { willReadFrequently: true } : undefined;
  if (typeof OffscreenCanvas === "function") {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d", options) as unknown as CanvasRenderingContext2D | null;
    if (ctx) return { canvas, ctx, readable };
  }
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d", readable ? { willReadFrequently: true } : {});
  return ctx ? { canvas, ctx, readable } : null;
}

function letGo(surface: Surface): void {
  surface.canvas.width = 1;
  surface.canvas.height = 1;
}

// The drawing surfaces and pixel buffers of one export, kept from one
// picture to the next (the frames of a deck are all one size): fresh
// memory is slow to come by, so the browser makes and clears the memory of
// each once. Everything kept is let go with release().
export class RasterMemory {
  private readonly surfaces: Surface[] = [];
  private readonly buffers = new Map<string, Uint8Array>();

  surface(width: number, height: number, readable: boolean): Surface | null {
    const at = this.surfaces.findIndex((s) => s.readable === readable && s.canvas.width === width && s.canvas.height === height);
    return at >= 0 ? this.surfaces.splice(at, 1)[0]! : makeSurface(width, height, readable);
  }

  give(surface: Surface): void {
    // One surface of each kind is kept.
    const other = this.surfaces.findIndex((s) => s.readable === surface.readable);
    if (other >= 0) letGo(this.surfaces.splice(other, 1)[0]!);
    this.surfaces.push(surface);
  }

  // `length` bytes for `purpose`, in the memory given for it before where
  // that is large enough; what they held is not kept.
  bytes(purpose: string, length: number): Uint8Array {
    let buffer = this.buffers.get(purpose);
    if (!buffer || buffer.length < length) {
      buffer = new Uint8Array(length);
      this.buffers.set(purpose, buffer);
    }
    return buffer.subarray(0, length);
  }

  release(): void {
    for (const surface of this.surfaces.splice(0)) letGo(surface);
    this.buffers.clear();
  }
}

type FrameCopyOptions = { rect: { x: number; y: number; width: number; height: number }; format: "RGBA" };

// The first `rows` rows of the canvas in `into` through a video frame,
// which copies into memory of the caller's (getImageData makes fresh
// memory for every read); false where the browser cannot.
async function copyThroughFrame(canvas: Canvas, width: number, rows: number, into: Uint8Array): Promise<boolean> {
  try {
    const frame = new VideoFrame(canvas, { timestamp: 0 });
    try {
      const options: FrameCopyOptions = { rect: { x: 0, y: 0, width, height: rows }, format: "RGBA" };
      const layout = await frame.copyTo(into, options as unknown as VideoFrameCopyToOptions);
      return layout.length === 1 && layout[0]!.offset === 0 && layout[0]!.stride === width * 4;
    } finally {
      frame.close();
    }
  } catch {
    return false;
  }
}

// Whether video frames copy a canvas's opaque pixels as they are, in RGBA
// order (a browser may not know the order asked for and give its own),
// tried once on two known pixels.
let framesCopy: Promise<boolean> | null = null;
function framesCopyWorks(): Promise<boolean> {
  framesCopy ??= (async () => {
    if (typeof VideoFrame !== "function" || typeof OffscreenCanvas !== "function") return false;
    const canvas = new OffscreenCanvas(2, 1);
    const ctx = canvas.getContext("2d");
    if (!ctx) return false;
    ctx.fillStyle = "#0a141e";
    ctx.fillRect(0, 0, 1, 1);
    ctx.fillStyle = "#c86432";
    ctx.fillRect(1, 0, 1, 1);
    const out = new Uint8Array(8);
    if (!(await copyThroughFrame(canvas, 2, 1, out))) return false;
    return out.join() === "10,20,30,255,200,100,50,255";
  })();
  return framesCopy;
}

// Calls `take` with the RGBA pixels of each band of rows, top to bottom,
// and waits for it before reading the next; the pixels are only good until
// then. Each strip is a step of the progress. Fails with `noSurface` when
// no surface can be had or read.
export async function forEachStrip(
  source: RasterSource,
  take: (rgba: Uint8ClampedArray, rows: number) => Promise<void> | void,
  { noSurface = NO_SURFACE, memory = new RasterMemory(), progress }: RasterOptions = {},
): Promise<void> {
  const { width, height } = source;
  if (width <= 0 || height <= 0) throw new Error(noSurface);
  const rowsPerStrip = Math.max(1, Math.min(height, Math.floor(STRIP_PIXELS / width)));
  const strips = Math.ceil(height / rowsPerStrip);
  const rowsPerRead = Math.max(1, Math.min(rowsPerStrip, Math.floor(READ_PIXELS / width)));
  const surface = memory.surface(width, rowsPerStrip, true);
  if (!surface) throw new Error(noSurface);
  try {
    const { ctx } = surface;
    for (let top = 0; top < height; top += rowsPerStrip) {
      const rows = Math.min(rowsPerStrip, height - top);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, width, rowsPerStrip);
      ctx.save();
      ctx.beginPath();
      ctx.rect(0, 0, width, rows);
      ctx.clip();
      ctx.translate(0, -top);
      try {
        source.draw(ctx);
      } finally {
        ctx.restore();
      }
      // Opaque pixels read the same whether their colour is taken times
      // their alpha (as a frame holds it) or not (as image data does).
      if (source.opaque && (await framesCopyWorks())) {
        const pixels = memory.bytes("strip", width * rows * 4);
        if (await copyThroughFrame(surface.canvas, width, rows, pixels)) {
          await take(pixels as unknown as Uint8ClampedArray, rows);
          progress?.(top / rowsPerStrip + 1, strips);
          continue;
        }
      }
      for (let y = 0; y < rows; y += rowsPerRead) {
        const band = Math.min(rowsPerRead, rows - y);
        let data: Uint8ClampedArray;
        try {
          data = ctx.getImageData(0, y, width, band).data;
        } catch {
          throw new Error(noSurface);
        }
        // As plain bytes: copies between arrays of one type are plain copies.
        await take(new Uint8Array(data.buffer, data.byteOffset, data.length) as unknown as Uint8ClampedArray, band);
      }
      progress?.(top / rowsPerStrip + 1, strips);
    }
  } finally {
    memory.give(surface);
  }
}

// A zlib stream (RFC 1950), as PNG and PDF pictures hold them. The bytes
// pushed are the caller's again once the push settled.
interface Deflater {
  push(bytes: Uint8Array): Promise<void>;
  finish(): Promise<Uint8Array[]>;
}

function browserDeflater(): Deflater {
  const stream = new CompressionStream("deflate");
  const writer = stream.writable.getWriter();
  const out: Uint8Array[] = [];
  const reader = stream.readable.getReader();
  const reading = (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      out.push(value as Uint8Array);
    }
  })();
  return {
    push: (bytes) => writer.write(bytes as Uint8Array<ArrayBuffer>),
    finish: async () => {
      await writer.close();
      await reading;
      return out;
    },
  };
}

function fflateDeflater(): Deflater {
  const out: Uint8Array[] = [];
  const zlib = new Zlib({ level: 6 }, (chunk) => {
    out.push(chunk);
  });
  return {
    push: async (bytes) => zlib.push(bytes, false),
    finish: async () => {
      zlib.push(new Uint8Array(0), true);
      return out;
    },
  };
}

function deflater(): Deflater {
  return typeof CompressionStream === "function" ? browserDeflater() : fflateDeflater();
}

function pngChunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(0, out.subarray(4, 8 + data.length)));
  return out;
}

function concat(parts: Uint8Array[]): Uint8Array {
  let total = 0;
  for (const p of parts) total += p.length;
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// IDAT chunks of at most this many bytes.
const IDAT_BYTES = 1 << 20;

function isPng(bytes: Uint8Array): boolean {
  return bytes.length > 33 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
}

// The picture drawn on one surface and encoded by the browser (two steps
// of the progress); null when the browser gives no surface or no PNG for
// it.
async function browserPng(source: RasterSource, memory: RasterMemory, progress?: RasterOptions["progress"]): Promise<Uint8Array | null> {
  const { width, height } = source;
  let blob: Blob | null = null;
  try {
    const surface = memory.surface(width, height, false);
    if (!surface) return null;
    try {
      const { canvas, ctx } = surface;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, width, height);
      ctx.save();
      try {
        source.draw(ctx);
      } finally {
        ctx.restore();
      }
      progress?.(1, 2);
      blob =
        "convertToBlob" in canvas
          ? await canvas.convertToBlob({ type: "image/png" })
          : await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    } finally {
      memory.give(surface);
    }
  } catch {
    return null;
  }
  if (!blob) return null;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  // A surface the browser could not really make encodes as an empty or
  // wrong-sized picture: never handed on.
  if (!isPng(bytes)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset);
  if (view.getUint32(16) !== width || view.getUint32(20) !== height) return null;
  progress?.(2, 2);
  return bytes;
}

// The picture as a PNG: small ones through the browser's encoder, larger
// ones (and any the browser fails) as an 8-bit RGBA PNG encoded here from
// strips, unfiltered (the pictures are mostly flat paper, which DEFLATE
// takes well as it is).
export async function rasterPng(source: RasterSource, options: RasterOptions = {}): Promise<Uint8Array> {
  if (source.width > 0 && source.height > 0 && source.width * source.height <= SINGLE_PIXELS) {
    const memory = options.memory ?? new RasterMemory();
    const png = await browserPng(source, memory, options.progress);
    if (png) return png;
    return stripPng(source, { ...options, memory });
  }
  return stripPng(source, options);
}

export async function stripPng(source: RasterSource, given: RasterOptions = {}): Promise<Uint8Array> {
  const options = { ...given, memory: given.memory ?? new RasterMemory() };
  const { memory } = options;
  const { width } = source;
  const z = deflater();
  const stride = width * 4;
  await forEachStrip(
    source,
    async (rgba, rows) => {
      // The rows with their filter bytes, made again for each band in the
      // same memory (the deflater is done with a band once it took it).
      const out = memory.bytes("rows", rows * (stride + 1));
      for (let y = 0; y < rows; y++) {
        out[y * (stride + 1)] = 0;
        out.set(rgba.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
      }
      await z.push(out);
    },
    options,
  );
  const compressed = concat(await z.finish());
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, source.width);
  view.setUint32(4, source.height);
  ihdr[8] = 8;
  ihdr[9] = 6;
  const parts = [new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk("IHDR", ihdr)];
  for (let at = 0; at < compressed.length; at += IDAT_BYTES) parts.push(pngChunk("IDAT", compressed.subarray(at, at + IDAT_BYTES)));
  parts.push(pngChunk("IEND", new Uint8Array(0)));
  return concat(parts);
}

// The picture as the samples of a PDF picture: RGB, and its alpha as a
// picture of its own unless every pixel is opaque.
export async function rasterPdfImage(source: RasterSource, given: RasterOptions = {}): Promise<PdfImage> {
  const options = { ...given, memory: given.memory ?? new RasterMemory() };
  const { memory } = options;
  const colour = deflater();
  // A source known to be opaque needs no alpha picture.
  const alpha = source.opaque ? null : deflater();
  let opaque = true;
  await forEachStrip(
    source,
    async (rgba, rows) => {
      const pixels = rows * source.width;
      // The samples of each band, made again in the same memory (the
      // deflaters are done with a band once they took it).
      const rgb = memory.bytes("rgb", pixels * 3);
      const words = new Uint32Array(rgba.buffer, rgba.byteOffset, pixels);
      // Bytes R, G, B, A in memory: the order of the words' bytes says
      // where each lies in a word.
      const [r, g, b, a] = LITTLE_ENDIAN ? [0, 8, 16, 24] : [24, 16, 8, 0];
      for (let i = 0, k = 0; i < pixels; i++, k += 3) {
        const v = words[i]!;
        rgb[k] = v >>> r;
        rgb[k + 1] = v >>> g;
        rgb[k + 2] = v >>> b;
      }
      let alphaBand: Uint8Array | null = null;
      if (alpha) {
        alphaBand = memory.bytes("alpha", pixels);
        for (let i = 0; i < pixels; i++) {
          const v = (words[i]! >>> a) & 0xff;
          alphaBand[i] = v;
          if (v !== 255) opaque = false;
        }
      }
      await Promise.all([colour.push(rgb), alpha && alphaBand ? alpha.push(alphaBand) : undefined]);
    },
    options,
  );
  const [colourParts, alphaParts] = await Promise.all([colour.finish(), alpha ? alpha.finish() : []]);
  return {
    width: source.width,
    height: source.height,
    components: 3,
    colour: concat(colourParts),
    alpha: opaque ? null : concat(alphaParts),
    deflated: true,
  };
}
