// Raster pictures of the exports, drawn from the engine's display lists in
// horizontal strips of a few million pixels: no canvas of the whole picture
// is ever made, so a picture far larger than the browser's canvas limit
// still comes out whole. The strips' pixels are compressed as they come
// (the browser's own DEFLATE where it has one, fflate otherwise) into a PNG
// or into the samples of a PDF picture.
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
// Pictures up to this size are drawn on one surface and encoded by the
// browser's own PNG encoder, which is quicker than reading the pixels out.
export const SINGLE_PIXELS = 16 * 1024 * 1024;

// Shown when the browser cannot give a drawing surface for a strip.
export const NO_SURFACE = "Could not create this output.";

type Surface = { ctx: CanvasRenderingContext2D; release(): void };

// An off-screen canvas where the browser has one with a 2-D context, else a
// canvas element.
function makeSurface(width: number, height: number): Surface | null {
  if (typeof OffscreenCanvas === "function") {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d", { willReadFrequently: true }) as unknown as CanvasRenderingContext2D | null;
    if (ctx) {
      return {
        ctx,
        release: () => {
          canvas.width = 1;
          canvas.height = 1;
        },
      };
    }
  }
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  if (!ctx) return null;
  return {
    ctx,
    release: () => {
      canvas.width = 1;
      canvas.height = 1;
    },
  };
}

// Calls `take` with the RGBA pixels of each strip, top to bottom, and waits
// for it before drawing the next. Fails with `noSurface` when no surface
// can be had or read.
export async function forEachStrip(
  source: RasterSource,
  take: (rgba: Uint8ClampedArray, rows: number) => Promise<void> | void,
  noSurface = NO_SURFACE,
): Promise<void> {
  const { width, height } = source;
  if (width <= 0 || height <= 0) throw new Error(noSurface);
  const rowsPerStrip = Math.max(1, Math.min(height, Math.floor(STRIP_PIXELS / width)));
  const surface = makeSurface(width, rowsPerStrip);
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
      let data: Uint8ClampedArray;
      try {
        data = ctx.getImageData(0, 0, width, rows).data;
      } catch {
        throw new Error(noSurface);
      }
      // As plain bytes: copies between arrays of one type are plain copies.
      await take(new Uint8Array(data.buffer, data.byteOffset, data.length) as unknown as Uint8ClampedArray, rows);
    }
  } finally {
    surface.release();
  }
}

// A zlib stream (RFC 1950), as PNG and PDF pictures hold them.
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

// IDAT chunks of at most this many bytes.
const IDAT_BYTES = 1 << 20;

function isPng(bytes: Uint8Array): boolean {
  return bytes.length > 33 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
}

// The picture drawn on one surface and encoded by the browser; null when
// the browser gives no surface or no PNG for it.
async function browserPng(source: RasterSource): Promise<Uint8Array | null> {
  const { width, height } = source;
  let blob: Blob | null = null;
  try {
    const offscreen = typeof OffscreenCanvas === "function" ? new OffscreenCanvas(width, height) : null;
    const offscreenCtx = offscreen?.getContext("2d") as unknown as CanvasRenderingContext2D | null | undefined;
    if (offscreen && offscreenCtx) {
      try {
        source.draw(offscreenCtx);
        blob = await offscreen.convertToBlob({ type: "image/png" });
      } finally {
        offscreen.width = 1;
        offscreen.height = 1;
      }
    } else if (typeof document !== "undefined") {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const ctx = canvas.getContext("2d");
      if (!ctx) return null;
      try {
        source.draw(ctx);
        blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
      } finally {
        canvas.width = 1;
        canvas.height = 1;
      }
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
  return view.getUint32(16) === width && view.getUint32(20) === height ? bytes : null;
}

// The picture as a PNG: small ones through the browser's encoder, larger
// ones (and any the browser fails) as an 8-bit RGBA PNG encoded here from
// strips, unfiltered (the pictures are mostly flat paper, which DEFLATE
// takes well as it is).
export async function rasterPng(source: RasterSource, noSurface = NO_SURFACE): Promise<Uint8Array> {
  if (source.width > 0 && source.height > 0 && source.width * source.height <= SINGLE_PIXELS) {
    const png = await browserPng(source);
    if (png) return png;
  }
  return stripPng(source, noSurface);
}

export async function stripPng(source: RasterSource, noSurface = NO_SURFACE): Promise<Uint8Array> {
  const { width } = source;
  const z = deflater();
  const stride = width * 4;
  await forEachStrip(
    source,
    async (rgba, rows) => {
      const raw = new Uint8Array(rows * (stride + 1));
      for (let y = 0; y < rows; y++) raw.set(rgba.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
      await z.push(raw);
    },
    noSurface,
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
export async function rasterPdfImage(source: RasterSource, noSurface = NO_SURFACE): Promise<PdfImage> {
  const colour = deflater();
  // A source known to be opaque needs no alpha picture.
  const alpha = source.opaque ? null : deflater();
  let opaque = true;
  await forEachStrip(
    source,
    async (rgba, rows) => {
      const pixels = rows * source.width;
      const rgb = new Uint8Array(pixels * 3);
      const a = alpha ? new Uint8Array(pixels) : null;
      for (let i = 0, j = 0, k = 0; i < pixels; i++, j += 4, k += 3) {
        rgb[k] = rgba[j]!;
        rgb[k + 1] = rgba[j + 1]!;
        rgb[k + 2] = rgba[j + 2]!;
        if (a) {
          const v = rgba[j + 3]!;
          a[i] = v;
          if (v !== 255) opaque = false;
        }
      }
      await Promise.all([colour.push(rgb), a && alpha ? alpha.push(a) : undefined]);
    },
    noSurface,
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
