// The pictures of PDF pages: a PNG read into its colour and alpha samples,
// each compressed with DEFLATE (zlib) for the engine's PDF writer
// (exportImagePdf). PDF keeps a picture's alpha as a picture of its own.
import { unzlibSync, zlibSync } from "fflate";

export interface PdfImage {
  width: number;
  height: number;
  components: 1 | 3;
  colour: Uint8Array;
  alpha: Uint8Array | null;
  deflated: true;
}

export const BAD_PICTURE = "Could not create this output.";

function u32(b: Uint8Array, at: number): number {
  return ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;
}

function paeth(a: number, b: number, c: number): number {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Reads an 8-bit, non-interlaced PNG of grey, grey and alpha, RGB or RGBA
// samples (what canvases and rasterisers write) and gives its samples for
// a PDF picture; fails with the message shown to the user otherwise.
export function pngToPdfImage(png: Uint8Array): PdfImage {
  const fail = (): never => {
    throw new Error(BAD_PICTURE);
  };
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (png.length < 33 || signature.some((v, i) => png[i] !== v)) fail();
  let at = 8;
  let width = 0;
  let height = 0;
  let colourType = -1;
  const idat: Uint8Array[] = [];
  let idatLength = 0;
  while (at + 12 <= png.length) {
    const length = u32(png, at);
    const type = String.fromCharCode(png[at + 4]!, png[at + 5]!, png[at + 6]!, png[at + 7]!);
    if (at + 12 + length > png.length) fail();
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = u32(data, 0);
      height = u32(data, 4);
      const depth = data[8];
      colourType = data[9]!;
      if (depth !== 8 || data[12] !== 0 || ![0, 2, 4, 6].includes(colourType)) fail();
    } else if (type === "IDAT") {
      idat.push(data);
      idatLength += data.length;
    } else if (type === "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (width <= 0 || height <= 0 || idat.length === 0) fail();
  const joined = new Uint8Array(idatLength);
  let o = 0;
  for (const d of idat) {
    joined.set(d, o);
    o += d.length;
  }
  let raw: Uint8Array;
  try {
    raw = unzlibSync(joined);
  } catch {
    return fail();
  }
  const channels = colourType === 0 ? 1 : colourType === 4 ? 2 : colourType === 2 ? 3 : 4;
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) fail();
  const colourChannels = channels >= 3 ? 3 : 1;
  const hasAlpha = channels === 2 || channels === 4;
  const colour = new Uint8Array(width * height * colourChannels);
  const alpha = hasAlpha ? new Uint8Array(width * height) : null;
  let previous = new Uint8Array(stride);
  let line = new Uint8Array(stride);
  let opaque = true;
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? line[x - channels]! : 0;
      const up = previous[x]!;
      const upLeft = x >= channels ? previous[x - channels]! : 0;
      const v = row[x]!;
      let out: number;
      switch (filter) {
        case 0: out = v; break;
        case 1: out = v + left; break;
        case 2: out = v + up; break;
        case 3: out = v + ((left + up) >> 1); break;
        case 4: out = v + paeth(left, up, upLeft); break;
        default: return fail();
      }
      line[x] = out & 0xff;
    }
    for (let x = 0; x < width; x++) {
      const p = x * channels;
      const c = (y * width + x) * colourChannels;
      for (let k = 0; k < colourChannels; k++) colour[c + k] = line[p + k]!;
      if (alpha) {
        const a = line[p + channels - 1]!;
        alpha[y * width + x] = a;
        if (a !== 255) opaque = false;
      }
    }
    [previous, line] = [line, previous];
  }
  return {
    width,
    height,
    components: colourChannels as 1 | 3,
    colour: zlibSync(colour, { level: 6 }),
    alpha: alpha && !opaque ? zlibSync(alpha, { level: 6 }) : null,
    deflated: true,
  };
}
