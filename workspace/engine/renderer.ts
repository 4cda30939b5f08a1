// Replays the engine's display list on a 2-D canvas context.
//
// The list is a flat stream of numbers: an op code followed by its operands.
// Operands that name a string are indices into `strings`; pictures are
// handles the platform decoded. A list that ends in the middle of an op or
// holds an op code this replayer does not know stops the replay there; what
// was drawn before stays. The context's state is the same after the replay
// as before it.

export const Op = {
  Save: 1,
  Restore: 2,
  Transform: 3,
  Alpha: 4,
  Composite: 5,
  BeginPath: 6,
  MoveTo: 7,
  LineTo: 8,
  CurveTo: 9,
  QuadTo: 10,
  ClosePath: 11,
  Ellipse: 12,
  FillColour: 13,
  FillPattern: 14,
  Stroke: 15,
  FillText: 16,
  DrawPicture: 17,
  FillRect: 18,
  MarkBase: 19,
  DotGrid: 20,
  LineGrid: 21,
  TextBoxBegin: 22,
  TextBoxEnd: 23,
  FillTintedPattern: 24,
} as const;

// Fixed operand counts; Stroke has 8 plus its dash count.
const OPERANDS: readonly number[] = [
  -1, // 0 is no op
  0, // Save
  0, // Restore
  6, // Transform
  1, // Alpha
  1, // Composite
  0, // BeginPath
  2, // MoveTo
  2, // LineTo
  6, // CurveTo
  4, // QuadTo
  0, // ClosePath
  7, // Ellipse
  2, // FillColour
  9, // FillPattern
  8, // Stroke
  6, // FillText
  9, // DrawPicture
  5, // FillRect
  0, // MarkBase
  7, // DotGrid
  7, // LineGrid
  4, // TextBoxBegin: only marks the ops that draw a text's box
  0, // TextBoxEnd
  10, // FillTintedPattern
];

const CAPS: readonly CanvasLineCap[] = ["butt", "round", "square"];
const JOINS: readonly CanvasLineJoin[] = ["miter", "round", "bevel"];
const ALIGNS: readonly CanvasTextAlign[] = ["left", "center", "right"];

function fillRule(code: number): CanvasFillRule {
  return code === 1 ? "evenodd" : "nonzero";
}

// A grid of more marks than this along one side is no grid anyone can see;
// it would only stall the page.
const MAX_GRID_LINES = 1 << 16;

// The positions start + i·step (i = 0, 1, ...) below `end`, or null when
// the operands are no usable grid.
function gridPositions(start: number, step: number, end: number): number[] | null {
  if (!Number.isFinite(start) || !Number.isFinite(step) || !Number.isFinite(end) || step <= 0) return null;
  const count = Math.ceil((end - start) / step);
  if (count > MAX_GRID_LINES) return null;
  const out: number[] = [];
  for (let i = 0; i < count; i++) {
    const at = start + i * step;
    if (at < end) out.push(at);
  }
  return out;
}

// Above this many dots the grid is filled from a repeated tile of one dot,
// which costs one fill however fine the grid is.
const TILED_DOTS = 2000;

// A canvas of its own to draw a picture on: offscreen where there is one
// (also in a worker), else one of the page's.
function scratchCanvas(width: number, height: number): OffscreenCanvas | HTMLCanvasElement | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height);
  if (typeof document === "undefined") return null;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// Tiles of one dot, per context, by size, radius and colour.
const dotTiles = new WeakMap<object, Map<string, CanvasPattern>>();

function dotTilePattern(ctx: CanvasRenderingContext2D, tile: number, radius: number, colour: string): CanvasPattern | null {
  const key = `${tile}|${radius}|${colour}`;
  let tiles = dotTiles.get(ctx);
  if (!tiles) {
    tiles = new Map();
    dotTiles.set(ctx, tiles);
  }
  const known = tiles.get(key);
  if (known) return known;
  const canvas = scratchCanvas(tile, tile);
  if (!canvas) return null;
  const tctx = canvas.getContext("2d") as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (!tctx) return null;
  tctx.fillStyle = colour;
  tctx.beginPath();
  tctx.arc(tile / 2, tile / 2, radius, 0, 2 * Math.PI);
  tctx.fill();
  let pattern: CanvasPattern | null = null;
  try {
    pattern = ctx.createPattern(canvas, "repeat");
  } catch {
    pattern = null;
  }
  if (pattern) tiles.set(key, pattern);
  return pattern;
}

// The dot grid from a tile of one dot, scaled so that its period is the
// grid step exactly and its dot sits on (x0, y0).
function tiledDotGrid(ctx: CanvasRenderingContext2D, x0: number, y0: number, step: number, width: number, height: number, radius: number, colour: string): boolean {
  const tile = Math.max(2, Math.ceil(step));
  const k = step / tile;
  const pattern = dotTilePattern(ctx, tile, radius / k, colour);
  if (!pattern || typeof pattern.setTransform !== "function") return false;
  pattern.setTransform({ a: k, b: 0, c: 0, d: k, e: x0 - step / 2, f: y0 - step / 2 });
  ctx.fillStyle = pattern;
  ctx.fillRect(0, 0, width, height);
  return true;
}

function dotGrid(ctx: CanvasRenderingContext2D, x0: number, y0: number, step: number, width: number, height: number, radius: number, colour: string): void {
  if (!colour || !Number.isFinite(radius) || radius <= 0) return;
  const xs = gridPositions(x0, step, width);
  const ys = gridPositions(y0, step, height);
  if (!xs || !ys || xs.length === 0 || ys.length === 0) return;
  if (xs.length * ys.length >= TILED_DOTS && tiledDotGrid(ctx, x0, y0, step, width, height, radius, colour)) return;
  if (xs.length * ys.length > MAX_GRID_LINES * 64) return;
  ctx.beginPath();
  for (const y of ys) {
    for (const x of xs) {
      ctx.moveTo(x + radius, y);
      ctx.arc(x, y, radius, 0, 2 * Math.PI);
    }
  }
  setFill(ctx, colour);
  ctx.fill();
}

function lineGrid(ctx: CanvasRenderingContext2D, x0: number, y0: number, step: number, width: number, height: number, lineWidth: number, colour: string): void {
  if (!colour || !Number.isFinite(lineWidth) || lineWidth <= 0) return;
  const xs = gridPositions(x0, step, width);
  const ys = gridPositions(y0, step, height);
  if (!xs || !ys || xs.length + ys.length === 0) return;
  ctx.beginPath();
  for (const x of xs) {
    const at = Math.round(x) + 0.5;
    ctx.moveTo(at, 0);
    ctx.lineTo(at, height);
  }
  for (const y of ys) {
    const at = Math.round(y) + 0.5;
    ctx.moveTo(0, at);
    ctx.lineTo(width, at);
  }
  setStroke(ctx, colour);
  ctx.lineWidth = lineWidth;
  ctx.setLineDash([]);
  ctx.stroke();
}

// Copies of pictures with their colour replaced (their alpha kept), by
// picture and colour: the tile of a hatch drawn in another ink.
const tinted = new WeakMap<object, Map<string, OffscreenCanvas | HTMLCanvasElement | null>>();

function tintedPicture(picture: CanvasImageSource, colour: string): OffscreenCanvas | HTMLCanvasElement | null {
  let copies = tinted.get(picture);
  if (!copies) {
    copies = new Map();
    tinted.set(picture, copies);
  }
  if (copies.has(colour)) return copies.get(colour) ?? null;
  let made: OffscreenCanvas | HTMLCanvasElement | null = null;
  const size = picture as { width?: unknown; height?: unknown };
  const width = typeof size.width === "number" ? size.width : 0;
  const height = typeof size.height === "number" ? size.height : 0;
  if (width > 0 && height > 0 && width * height <= 1 << 22) {
    made = scratchCanvas(width, height);
    const tctx = made?.getContext("2d") as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null | undefined;
    if (tctx) {
      try {
        tctx.drawImage(picture, 0, 0);
        tctx.globalCompositeOperation = "source-in";
        tctx.fillStyle = NO_PAINT;
        tctx.fillStyle = colour;
        tctx.fillRect(0, 0, width, height);
      } catch {
        made = null;
      }
    } else {
      made = null;
    }
  }
  copies.set(colour, made);
  return made;
}

// A picture drawn from a copy of another size: `scale` is the copy's size
// over the picture's own; `want`, when there is one, is told the scale of
// the picture's own size at which it is being drawn.
export interface ScaledPicture {
  readonly image: CanvasImageSource | null;
  readonly scale: number;
  want?(scale: number): void;
}

export type PictureLookup = (handle: number) => CanvasImageSource | ScaledPicture | undefined;

function isScaled(p: CanvasImageSource | ScaledPicture): p is ScaledPicture {
  return "scale" in p && "image" in p;
}

// A context keeps its old paint when given a colour text it cannot read,
// which would draw with the paint of whatever came before. Clearing the
// paint first makes such a text paint nothing.
const NO_PAINT = "rgba(0,0,0,0)";
function setFill(ctx: CanvasRenderingContext2D, colour: string): void {
  ctx.fillStyle = NO_PAINT;
  ctx.fillStyle = colour;
}
function setStroke(ctx: CanvasRenderingContext2D, colour: string): void {
  ctx.strokeStyle = NO_PAINT;
  ctx.strokeStyle = colour;
}

// A display list's ops, or one part of them.
export type OpList = Float64Array | readonly number[];

export function replayDisplayList(
  ctx: CanvasRenderingContext2D,
  ops: Float64Array | readonly number[],
  strings: readonly string[],
  pictures: PictureLookup,
): void {
  replayParts(ctx, [ops], strings, pictures);
}

// The same for a list handed over in parts, replayed as one.
export function replayParts(ctx: CanvasRenderingContext2D, parts: readonly OpList[], strings: readonly string[], pictures: PictureLookup): void {
  const replay = new DisplayListReplay(ctx, parts, strings, pictures);
  try {
    replay.run(Infinity);
  } finally {
    replay.finish();
  }
}

// A replay that can stop between ops and go on later, so that a long list
// is drawn in slices across several tasks. The context must not be used for
// anything else until finish(), which restores its state. A list handed
// over in parts (each of whole ops) is replayed as one, part after part.
export class DisplayListReplay {
  // Uniform strokes are measured in this transform: the context's own until
  // a MarkBase op takes the current one.
  private base: DOMMatrix;
  private depth = 0;
  private at = 0;
  private finished = false;
  // The part being replayed, and the next one.
  private ops: OpList;
  private part = 1;

  constructor(
    private readonly ctx: CanvasRenderingContext2D,
    private readonly parts: readonly OpList[],
    private readonly strings: readonly string[],
    private readonly pictures: PictureLookup,
  ) {
    this.ops = parts[0] ?? [];
    this.base = ctx.getTransform();
    ctx.save();
  }

  // Whether every op has been replayed (or the list stopped at a broken op).
  get done(): boolean {
    return this.finished || (this.at >= this.ops.length && this.part >= this.parts.length);
  }

  // Replays ops until the list ends or `deadline` (performance.now()) has
  // passed; the clock is read every few ops. Gives whether the list is done.
  run(deadline: number): boolean {
    while (this.runPart(deadline) && !this.finished && this.part < this.parts.length) {
      this.ops = this.parts[this.part++]!;
      this.at = 0;
    }
    return this.done;
  }

  // The same within the part at hand: whether it is done.
  private runPart(deadline: number): boolean {
    const { ctx, ops, strings, pictures } = this;
    const text = (index: number): string => {
      const s = Number.isInteger(index) ? strings[index] : undefined;
      return typeof s === "string" ? s : "";
    };
    const timed = deadline !== Infinity;
    const n = ops.length;
    let i = this.at;
    let sinceClock = 0;
    while (!this.finished && i < n) {
      if (timed && ++sinceClock >= 256) {
        sinceClock = 0;
        if (performance.now() >= deadline) break;
      }
      const code = ops[i]!;
      const fixed = Number.isInteger(code) ? OPERANDS[code] : undefined;
      if (fixed === undefined || fixed < 0) {
        this.finished = true;
        break;
      }
      const at = i + 1;
      let next = at + fixed;
      if (next > n) {
        this.finished = true;
        break;
      }
      const v = (k: number): number => ops[at + k]!;

      switch (code) {
        case Op.Save:
          ctx.save();
          this.depth++;
          break;
        case Op.Restore:
          // A Restore without its Save would undo the caller's state.
          if (this.depth > 0) {
            ctx.restore();
            this.depth--;
          }
          break;
        case Op.Transform:
          ctx.transform(v(0), v(1), v(2), v(3), v(4), v(5));
          break;
        case Op.Alpha:
          ctx.globalAlpha *= v(0);
          break;
        case Op.Composite: {
          const mode = text(v(0));
          if (mode) ctx.globalCompositeOperation = mode as GlobalCompositeOperation;
          break;
        }
        case Op.BeginPath:
          ctx.beginPath();
          break;
        case Op.MoveTo:
          ctx.moveTo(v(0), v(1));
          break;
        case Op.LineTo:
          ctx.lineTo(v(0), v(1));
          break;
        case Op.CurveTo:
          ctx.bezierCurveTo(v(0), v(1), v(2), v(3), v(4), v(5));
          break;
        case Op.QuadTo:
          ctx.quadraticCurveTo(v(0), v(1), v(2), v(3));
          break;
        case Op.ClosePath:
          ctx.closePath();
          break;
        case Op.Ellipse: {
          const rx = v(2);
          const ry = v(3);
          // ellipse() throws on a negative radius.
          if (Number.isFinite(rx) && Number.isFinite(ry) && rx >= 0 && ry >= 0) {
            ctx.ellipse(v(0), v(1), rx, ry, 0, v(4), v(5), v(6) !== 0);
          }
          break;
        }
        case Op.FillColour: {
          const colour = text(v(0));
          if (colour) {
            setFill(ctx, colour);
            ctx.fill(fillRule(v(1)));
          }
          break;
        }
        case Op.FillPattern:
        case Op.FillTintedPattern: {
          const found = pictures(v(0));
          let picture: CanvasImageSource | null | undefined = found && isScaled(found) ? found.image : found;
          if (picture && code === Op.FillTintedPattern) {
            const colour = text(v(9));
            picture = colour ? tintedPicture(picture, colour) : null;
          }
          if (picture) {
            let pattern: CanvasPattern | null = null;
            try {
              pattern = ctx.createPattern(picture, text(v(1)));
            } catch {
              // A broken picture or a repetition the context does not know.
              pattern = null;
            }
            if (pattern) {
              pattern.setTransform({ a: v(2), b: v(3), c: v(4), d: v(5), e: v(6), f: v(7) });
              ctx.fillStyle = pattern;
              ctx.fill(fillRule(v(8)));
            }
          }
          break;
        }
        case Op.Stroke: {
          const count = v(7);
          if (!Number.isInteger(count) || count < 0 || next + count > n) {
            next = n + 1;
            break;
          }
          next += count;
          const colour = text(v(0));
          if (!colour) break;
          const dashes: number[] = [];
          for (let k = 0; k < count; k++) dashes.push(v(8 + k));
          setStroke(ctx, colour);
          ctx.lineWidth = v(1);
          ctx.lineCap = CAPS[v(2)] ?? "butt";
          ctx.lineJoin = JOINS[v(3)] ?? "miter";
          ctx.miterLimit = v(4);
          ctx.setLineDash(dashes);
          ctx.lineDashOffset = v(6);
          if (v(5) === 1) {
            // The path stays where it was built; width and dashes are
            // measured in the base transform.
            ctx.save();
            ctx.setTransform(this.base);
            ctx.stroke();
            ctx.restore();
          } else {
            ctx.stroke();
          }
          ctx.setLineDash([]);
          break;
        }
        case Op.FillText: {
          const s = text(v(0));
          const colour = text(v(4));
          if (s && colour) {
            ctx.font = text(v(1));
            setFill(ctx, colour);
            ctx.textAlign = ALIGNS[v(5)] ?? "left";
            ctx.textBaseline = "alphabetic";
            ctx.fillText(s, v(2), v(3));
          }
          break;
        }
        case Op.DrawPicture: {
          const found = pictures(v(0));
          if (found && v(3) !== 0 && v(4) !== 0 && v(7) !== 0 && v(8) !== 0) {
            try {
              if (isScaled(found)) {
                if (found.want) {
                  const m = ctx.getTransform();
                  const sx = Math.hypot(m.a, m.b) * Math.abs(v(7) / v(3));
                  const sy = Math.hypot(m.c, m.d) * Math.abs(v(8) / v(4));
                  found.want(Math.max(sx, sy));
                }
                const k = found.scale;
                if (found.image) ctx.drawImage(found.image, v(1) * k, v(2) * k, v(3) * k, v(4) * k, v(5), v(6), v(7), v(8));
              } else {
                ctx.drawImage(found, v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8));
              }
            } catch {
              // A picture that can no longer be drawn is left out.
            }
          }
          break;
        }
        case Op.FillRect: {
          const colour = text(v(4));
          if (colour) {
            setFill(ctx, colour);
            ctx.fillRect(v(0), v(1), v(2), v(3));
          }
          break;
        }
        case Op.MarkBase:
          this.base = ctx.getTransform();
          break;
        case Op.DotGrid:
          dotGrid(ctx, v(0), v(1), v(2), v(3), v(4), v(5), text(v(6)));
          break;
        case Op.LineGrid:
          lineGrid(ctx, v(0), v(1), v(2), v(3), v(4), v(5), text(v(6)));
          break;
      }
      if (next > n) {
        this.finished = true;
        break;
      }
      i = next;
    }
    this.at = i;
    return this.finished || i >= n;
  }

  // Undoes what the list left saved and restores the context's state.
  finish(): void {
    const { ctx } = this;
    while (this.depth-- > 0) ctx.restore();
    this.depth = 0;
    ctx.restore();
    this.finished = true;
  }
}

// The picture handles a display list draws or fills with, in the order
// first met; the walk stops where a replay would.
export function picturesIn(ops: OpList): number[] {
  return picturesInParts([ops]);
}

// The same for a list in parts, as one.
export function picturesInParts(parts: readonly OpList[]): number[] {
  const found = new Set<number>();
  for (const part of parts) if (!picturesOf(part, found)) break;
  return [...found];
}

// Adds the handles of `ops` to `found`; false where the walk stopped short
// of the end.
function picturesOf(ops: OpList, found: Set<number>): boolean {
  const n = ops.length;
  let i = 0;
  while (i < n) {
    const code = ops[i]!;
    const fixed = Number.isInteger(code) ? OPERANDS[code] : undefined;
    if (fixed === undefined || fixed < 0) break;
    let next = i + 1 + fixed;
    if (next > n) break;
    if (code === Op.Stroke) {
      const count = ops[i + 8]!;
      if (!Number.isInteger(count) || count < 0 || next + count > n) break;
      next += count;
    } else if (code === Op.DrawPicture || code === Op.FillPattern || code === Op.FillTintedPattern) {
      found.add(ops[i + 1]!);
    }
    i = next;
  }
  return i >= n;
}
