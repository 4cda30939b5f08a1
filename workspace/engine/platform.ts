import { pictureStore, PictureEntry } from "./picture_store";
import { replayDisplayList, replayParts, type PictureLookup, type ScaledPicture } from "./renderer";
import type { EngineModule, HostRect, InteractivePlatform } from "./types";
import { mayDecodePicture } from "./svg_check";

type MeasureContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

// getRandomValues fills at most this many bytes a call.
const RANDOM_CHUNK = 65536;

// Texts the engine hands over as UTF-16 code units; a lone surrogate
// becomes U+FFFD, one code unit as well, so lengths stay where they were.
const utf16Decoder = new TextDecoder("utf-16le");

// The segmenter is given at most this many code units at a time: stepping
// through its segments costs time in proportion to the length of the text
// it was given, so a whole large text at once would take quadratic time.
const SEGMENT_WINDOW = 256;

// Characters of the Basic Multilingual Plane that never join a neighbour
// into a cluster: no mark, control, format character, unassigned or
// surrogate code point, modifier letter, Hangul jamo or syllable, nor one
// of the few letters that count as marks or prefixes (Thai and Lao vowel
// signs, the Malayalam dot reph). Erring on the side of "joins" only sends
// more text to the segmenter. 1: never joins, 2: may join, 0: not looked
// at yet.
const MAY_JOIN = /[\p{M}\p{C}\p{Zl}\p{Zp}\p{Lm}]/u;
const joinClass = new Uint8Array(0x10000);

function neverJoins(code: number): boolean {
  if (code >= 0x20 && code < 0x7f) return true;
  let known = joinClass[code]!;
  if (known === 0) {
    const mayJoin =
      code < 0xa0 ||
      (code >= 0xd800 && code <= 0xdfff) ||
      (code >= 0x1100 && code <= 0x11ff) ||
      (code >= 0xa960 && code <= 0xa97f) ||
      (code >= 0xac00 && code <= 0xd7ff) ||
      (code >= 0x0e00 && code <= 0x0eff) ||
      code === 0x0d4e ||
      MAY_JOIN.test(String.fromCharCode(code));
    known = mayJoin ? 2 : 1;
    joinClass[code] = known;
  }
  return known === 1;
}

// Writes the length in UTF-16 code units of each extended grapheme cluster
// of `text` into `out`, in order; gives how many there are (at most
// out.length). Between two ASCII characters there is always a cluster
// boundary (only CR LF is one cluster), and so there is between two
// characters that never join a neighbour: such characters are taken one by
// one, and the segmenter only sees the stretches between those boundaries,
// in windows that end on a segment it has fully seen.
export function graphemeLengthsOf(text: string, out: Uint32Array, segmenter: Intl.Segmenter): number {
  const n = text.length;
  let count = 0;
  let i = 0;
  const surelyBreaksBefore = (j: number) => {
    if (j >= n) return true;
    const a = text.charCodeAt(j - 1);
    const b = text.charCodeAt(j);
    if (a < 0x80 && b < 0x80) return !(a === 13 && b === 10);
    return neverJoins(a) && neverJoins(b);
  };
  while (i < n && count < out.length) {
    const code = text.charCodeAt(i);
    if ((code < 0x80 || neverJoins(code)) && surelyBreaksBefore(i + 1)) {
      out[count++] = 1;
      i++;
      continue;
    }
    let end = i + 1;
    while (!surelyBreaksBefore(end)) end++;
    // A window never ends between the two halves of a surrogate pair.
    const windowEnd = (to: number) => {
      const at = Math.min(end, to);
      const code = text.charCodeAt(at - 1);
      return at < end && code >= 0xd800 && code <= 0xdbff ? at + 1 : at;
    };
    while (i < end && count < out.length) {
      let to = windowEnd(i + SEGMENT_WINDOW);
      for (;;) {
        const pieces = Array.from(segmenter.segment(text.slice(i, to)), (s) => s.segment.length);
        // The last piece of a window that stops short of `end` may go on
        // beyond it: it is looked at again from its start.
        const take = to === end ? pieces.length : pieces.length - 1;
        if (take > 0) {
          for (let k = 0; k < take && count < out.length; k++) {
            out[count++] = pieces[k]!;
            i += pieces[k]!;
          }
          break;
        }
        to = windowEnd(i + 2 * (to - i));
      }
    }
  }
  return count;
}

// The page elements the interactive engine reaches through its platform.
// The host and the grid canvas are known when the platform is made; the
// interactive canvas and the snap hint are attached once they exist.
export interface PageSurfaces {
  // The element the drawing area fills.
  host?: HTMLElement;
  // The canvas under the drawing area that shows paper and grid.
  gridCanvas?: HTMLCanvasElement;
  // The canvas that takes the input and shows the scene and its overlays.
  canvas?: HTMLCanvasElement;
  // The snap hint: its `span` child holds the label.
  snapHint?: HTMLElement;
}

// A picture the engine asked for, taken as a display list instead of being
// drawn: copies of its ops and texts, its size in pixels and the pictures
// it may draw, so that it can be drawn later, away from the engine call.
export interface RasterJob {
  // The list's ops in the parts it was handed over in, each of whole ops:
  // never joined, which for a large drawing would copy all of them again in
  // one task.
  parts: Float64Array[];
  strings: string[];
  width: number;
  height: number;
  pictures: PictureLookup;
}

// The engine's platform in the browser. Pictures decoded for the engine are
// kept here by handle; the renderer looks them up with picture().
export class PagePlatform implements InteractivePlatform {
  private readonly getModule: () => EngineModule | undefined;
  private readonly pictures = new Map<number, CanvasImageSource | PictureEntry>();
  private nextHandle = 1;
  private measure: MeasureContext | null = null;
  private measureFont = "";
  private segmenter: Intl.Segmenter | null = null;
  private renderRequested: () => void = () => {};
  private readonly surfaces: PageSurfaces = {};
  // While set, rasterizePng keeps what it is given here instead of drawing.
  private captured: { job: RasterJob | null } | null = null;
  // The ops rasterizePart was handed of each list the engine is making in
  // parts, by the list's number.
  private readonly rasterParts = new Map<number, Float64Array[]>();
  private hostPlace: HostRect | null = null;

  constructor(getModule: () => EngineModule | undefined, surfaces: PageSurfaces = {}) {
    this.getModule = getModule;
    this.attach(surfaces);
  }

  // Adds or replaces page elements the platform works on.
  attach(surfaces: PageSurfaces): void {
    Object.assign(this.surfaces, surfaces);
  }

  // What requestRender() calls.
  onRenderRequest(callback: () => void): void {
    this.renderRequested = callback;
  }

  // What is drawn for a picture: the picture itself, or for one of the
  // picture store a copy at the size shown.
  picture(handle: number): CanvasImageSource | ScaledPicture | undefined {
    const p = this.pictures.get(handle);
    if (p instanceof PictureEntry) return p.image ? p : undefined;
    return p;
  }

  pictureCount(): number {
    return this.pictures.size;
  }

  now(): number {
    return Date.now();
  }

  monotonicMs(): number {
    return performance.now();
  }

  randomBytes(count: number): Uint8Array {
    const bytes = new Uint8Array(Math.max(0, Math.floor(count)));
    for (let at = 0; at < bytes.length; at += RANDOM_CHUNK) {
      crypto.getRandomValues(bytes.subarray(at, at + RANDOM_CHUNK));
    }
    return bytes;
  }

  measureText(font: string, text: string): number {
    const ctx = this.measureContext();
    if (font !== this.measureFont) {
      ctx.font = font;
      this.measureFont = font;
    }
    return ctx.measureText(text).width;
  }

  graphemes(text: string): string[] {
    this.segmenter ??= new Intl.Segmenter("und", { granularity: "grapheme" });
    return Array.from(this.segmenter.segment(text), (s) => s.segment);
  }

  graphemeLengths(units: Uint16Array, out: Uint32Array): number {
    this.segmenter ??= new Intl.Segmenter("und", { granularity: "grapheme" });
    return graphemeLengthsOf(utf16Decoder.decode(units), out, this.segmenter);
  }

  measureGraphemes(font: string, units: Uint16Array, lengths: Uint32Array, out: Float64Array): void {
    const ctx = this.measureContext();
    if (font !== this.measureFont) {
      ctx.font = font;
      this.measureFont = font;
    }
    const text = utf16Decoder.decode(units);
    let at = 0;
    for (let i = 0; i < lengths.length && i < out.length; i++) {
      const length = lengths[i]!;
      out[i] = ctx.measureText(text.slice(at, at + length)).width;
      at += length;
    }
  }

  decodePicture(requestId: number, dataUrl: string): void {
    void this.decode(requestId, dataUrl);
  }

  releasePicture(handle: number): void {
    const p = this.pictures.get(handle);
    this.pictures.delete(handle);
    if (p instanceof PictureEntry) p.release();
  }

  requestRender(): void {
    this.renderRequested();
  }

  setCursor(name: string): void {
    const canvas = this.surfaces.canvas;
    if (canvas) canvas.style.cursor = name;
  }

  // The host's place is read once and kept: read just after the page
  // changed (a panel shown for a new selection), it would lay the page out
  // on the spot, and once more when the frame is drawn. The drawing area
  // reads it again at each frame and after every resize or scroll.
  hostRect(): HostRect {
    if (!this.hostPlace) this.hostPlace = this.readHostRect();
    return { ...this.hostPlace };
  }

  // Reads the host's place again now.
  refreshHostRect(): void {
    this.hostPlace = this.surfaces.host ? this.readHostRect() : null;
  }

  private readHostRect(): HostRect {
    const host = this.surfaces.host;
    if (!host) return { left: 0, top: 0, width: 0, height: 0 };
    const rect = host.getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: host.clientWidth, height: host.clientHeight };
  }

  devicePixelRatio(): number {
    return (typeof window !== "undefined" && window.devicePixelRatio) || 1;
  }

  showSnapHint(visible: boolean, x: number, y: number, label: string): void {
    const hint = this.surfaces.snapHint;
    if (!hint) return;
    if (!visible) {
      hint.hidden = true;
      return;
    }
    hint.style.transform = `translate(${x}px, ${y}px)`;
    const text = hint.querySelector("span");
    if (text) text.textContent = label;
    hint.hidden = false;
  }

  // The ops are a view into wasm memory that the next engine call may move:
  // replayed here and now, never kept.
  paintGrid(ops: Float64Array, strings: string[]): void {
    const canvas = this.surfaces.gridCanvas;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    replayDisplayList(ctx, ops, strings, (handle) => this.picture(handle));
  }

  // Runs `render`, during which the engine's picture requests are kept
  // instead of drawn; gives the last one kept, or null.
  captureRaster(render: () => void): RasterJob | null {
    const outer = this.captured;
    const captured: { job: RasterJob | null } = { job: null };
    this.captured = captured;
    try {
      render();
    } finally {
      this.captured = outer;
    }
    return captured.job;
  }

  rasterizePart(ops: Float64Array, partsId: number): void {
    const parts = this.rasterParts.get(partsId);
    if (parts) parts.push(ops.slice());
    else this.rasterParts.set(partsId, [ops.slice()]);
  }

  dropRasterParts(partsId: number): void {
    this.rasterParts.delete(partsId);
  }

  rasterizePng(ops: Float64Array, strings: string[], width: number, height: number, partsId = 0): string {
    const parts = partsId ? this.rasterParts.get(partsId) : undefined;
    if (partsId) this.rasterParts.delete(partsId);
    if (this.captured) {
      // The copies as they are now: a later one may be made meanwhile.
      const kept = new Map<number, CanvasImageSource | ScaledPicture>();
      for (const [handle, p] of this.pictures) {
        if (!(p instanceof PictureEntry)) kept.set(handle, p);
        else if (p.image) kept.set(handle, { image: p.image, scale: p.scale });
      }
      this.captured.job = {
        parts: [...(parts ?? []), ops.slice()],
        strings: [...strings],
        width: Math.max(0, Math.floor(width)),
        height: Math.max(0, Math.floor(height)),
        pictures: (handle) => kept.get(handle),
      };
      return "";
    }
    const w = Math.max(0, Math.floor(width));
    const h = Math.max(0, Math.floor(height));
    if (w === 0 || h === 0 || typeof document === "undefined") return "data:image/png;base64,";
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext("2d");
    if (!ctx) return "data:image/png;base64,";
    replayParts(ctx, [...(parts ?? []), ops], strings, (handle) => this.picture(handle));
    return canvas.toDataURL("image/png");
  }

  // A picture of the store: decoded once for every platform and element
  // showing it.
  private async decodeStored(requestId: number, entry: PictureEntry): Promise<void> {
    const decoded = await entry.acquire(alphaMaskOf);
    const module = this.getModule();
    if (!decoded || !module) {
      entry.release();
      module?.pictureDecoded(requestId, -1, 0, 0);
      return;
    }
    const handle = this.nextHandle++;
    this.pictures.set(handle, entry);
    const { width, height, mask } = decoded;
    if (mask && module.pictureMaskDecoded) module.pictureMaskDecoded(requestId, handle, width, height, mask.columns, mask.rows, mask.cells);
    else module.pictureDecoded(requestId, handle, width, height);
  }

  private async decode(requestId: number, dataUrl: string): Promise<void> {
    const stored = pictureStore.entryOf(dataUrl);
    if (stored) return this.decodeStored(requestId, stored);
    let handle = -1;
    let width = 0;
    let height = 0;
    let mask: AlphaMaskCells | null = null;
    // Only data URLs are decoded: a scene never makes the page fetch.
    if (/^data:/i.test(dataUrl) && (await mayDecodePicture(dataUrl))) {
      try {
        const img = new Image();
        img.src = dataUrl;
        await img.decode();
        if (img.naturalWidth > 0 && img.naturalHeight > 0) {
          handle = this.nextHandle++;
          width = img.naturalWidth;
          height = img.naturalHeight;
          this.pictures.set(handle, img);
          // JPEG has no transparency: no mask to read.
          if (!/^data:image\/jpe?g[;,]/i.test(dataUrl)) mask = alphaMaskOf(img, width, height);
        }
      } catch {
        handle = -1;
      }
    }
    const module = this.getModule();
    if (!module) {
      if (handle > 0) this.pictures.delete(handle);
      return;
    }
    if (handle > 0 && mask && module.pictureMaskDecoded) {
      module.pictureMaskDecoded(requestId, handle, width, height, mask.columns, mask.rows, mask.cells);
    } else if (handle > 0) module.pictureDecoded(requestId, handle, width, height);
    else module.pictureDecoded(requestId, -1, 0, 0);
  }

  private measureContext(): MeasureContext {
    if (this.measure) return this.measure;
    let ctx: MeasureContext | null = null;
    if (typeof OffscreenCanvas === "function") {
      ctx = new OffscreenCanvas(1, 1).getContext("2d");
    }
    if (!ctx && typeof document !== "undefined") {
      ctx = document.createElement("canvas").getContext("2d");
    }
    if (!ctx) throw new Error("no 2-D canvas context to measure text with");
    this.measure = ctx;
    this.measureFont = ctx.font;
    return ctx;
  }
}

// The visible parts of a picture on a grid of at most MASK_CELLS cells
// along its longer side: a cell is visible where any pixel under it is
// not fully transparent.
export interface AlphaMaskCells {
  columns: number;
  rows: number;
  cells: Uint8Array;
}

const MASK_CELLS = 256;

export function alphaMaskOf(img: CanvasImageSource, width: number, height: number): AlphaMaskCells | null {
  const scale = Math.min(1, MASK_CELLS / Math.max(width, height));
  const columns = Math.max(1, Math.round(width * scale));
  const rows = Math.max(1, Math.round(height * scale));
  let ctx: OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null = null;
  if (typeof OffscreenCanvas === "function") ctx = new OffscreenCanvas(columns, rows).getContext("2d", { willReadFrequently: true });
  if (!ctx && typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = columns;
    canvas.height = rows;
    ctx = canvas.getContext("2d", { willReadFrequently: true });
  }
  if (!ctx) return null;
  try {
    ctx.drawImage(img, 0, 0, columns, rows);
    const data = ctx.getImageData(0, 0, columns, rows).data;
    const cells = new Uint8Array(columns * rows);
    let opaque = true;
    for (let i = 0; i < cells.length; i++) {
      const alpha = data[i * 4 + 3]!;
      cells[i] = alpha > 0 ? 1 : 0;
      if (alpha < 255) opaque = false;
    }
    // An opaque picture needs no mask: it is hit by its box.
    return opaque ? null : { columns, rows, cells };
  } catch {
    return null;
  }
}
