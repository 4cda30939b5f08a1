// The scene drawn into offscreen tiles and reused while only the view
// moves: a pan redraws nothing but the drawImage of the tiles in view, and
// a pan that reaches new area draws only the tiles it lacks. Tiles a little
// beyond the view are drawn ahead, a few a frame, so that a steady pan
// seldom waits for one.
//
// Rectangles here are in pan-free pixels: scene units times the zoom, so
// that the view [-e, -f, w, h] moves over them as the viewport pans. Tiles
// are squares of TILE_SIDE device pixels on a fixed grid of pan-free device
// pixels; each holds what of the content lies in it. All tiles are made
// again when the zoom or the device pixel ratio changes. When the scene
// changes, each tile is checked before it is shown again: the engine lists
// what lies in it afresh, and only a tile whose list hashes otherwise than
// the one it was drawn from is drawn again, so an edit redraws the few
// tiles it touched. A frame spends at most IN_VIEW_BUDGET_MS on the tiles
// in view: what a large redraw (a zoom of a whole large drawing, an edit of
// all of it) leaves undrawn is drawn in the next frames, meanwhile shown
// from the tiles of the zoom before, scaled, where there are such, so that
// no frame holds the page up.
import { replayDisplayList, type PictureLookup } from "./renderer";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

// A box of whole device pixels, [x0, x1) × [y0, y1), in pan-free device
// pixels (pan-free pixels times the device pixel ratio).
export interface PixelBox {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

// The content's bounds are grown by this many pixels so that antialiased
// edges are not cut off.
export const CONTENT_GROWTH = 2;

export function intersect(a: Rect, b: Rect): Rect | null {
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.left + a.width, b.left + b.width);
  const bottom = Math.min(a.top + a.height, b.top + b.height);
  if (!(right > left && bottom > top)) return null;
  return { left, top, width: right - left, height: bottom - top };
}

export function grow(r: Rect, by: number): Rect {
  return { left: r.left - by, top: r.top - by, width: r.width + 2 * by, height: r.height + 2 * by };
}

// Device pixels can carry the error of a product or two; a value this close
// to a whole pixel counts as that pixel.
const SNAP_SLACK = 1e-7;

// The smallest box of whole device pixels around `r`.
export function outwardBox(r: Rect, dpr: number): PixelBox {
  return {
    x0: Math.floor(r.left * dpr + SNAP_SLACK),
    y0: Math.floor(r.top * dpr + SNAP_SLACK),
    x1: Math.ceil((r.left + r.width) * dpr - SNAP_SLACK),
    y1: Math.ceil((r.top + r.height) * dpr - SNAP_SLACK),
  };
}

// The view and the content in pan-free pixels, from the viewport
// [a, b, c, d, e, f], the content's bounds in scene units and the visible
// canvas size in CSS pixels.
export interface ViewGeometry {
  view: Rect;
  // null when the scene is empty.
  content: Rect | null;
}

export function viewGeometry(viewport: readonly number[], contentBounds: readonly number[] | null, width: number, height: number): ViewGeometry {
  const a = viewport[0] ?? 1;
  const e = viewport[4] ?? 0;
  const f = viewport[5] ?? 0;
  const view = { left: -e, top: -f, width, height };
  if (!contentBounds || contentBounds.length < 4) return { view, content: null };
  const [left, top, w, h] = contentBounds as [number, number, number, number];
  const content = grow({ left: left * a, top: top * a, width: w * a, height: h * a }, CONTENT_GROWTH);
  return { view, content };
}

// What the visible canvas needs of the layer: the content in view.
export function neededRect(g: ViewGeometry): Rect | null {
  return g.content ? intersect(g.view, g.content) : null;
}

// What the layer asks of the engine. The ops are taken last, after every
// other call, and replayed at once.
export interface SceneSource {
  viewport(): number[];
  contentBounds(): [number, number, number, number] | null;
  sceneVersion(): number;
  renderScene(left: number, top: number, width: number, height: number, dpr: number): void;
  // A hash of the list renderScene made: lists of equal hashes draw the same.
  sceneHash(): number;
  sceneStrings(): string[];
  sceneOps(): Float64Array;
}

// The offscreen canvas a tile is drawn into.
export interface LayerCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
}

// The side of a tile in device pixels.
export const TILE_SIDE = 256;
// Pan-free pixels beyond each side of the view whose tiles are drawn ahead.
export const AHEAD_MARGIN = 256;
// Milliseconds a frame may spend on tiles ahead of the view.
export const AHEAD_BUDGET_MS = 4;
// Milliseconds a frame may spend on tiles in view; the rest wait for the
// next frames.
export const IN_VIEW_BUDGET_MS = 20;

// Canvases of tiles let go that are kept for reuse after a paint (during
// one, every canvas let go is kept for the tiles drawn in its place).
const MAX_SPARE = 8;

// What SceneLayer.memory() gives.
export interface LayerMemory {
  tiles: number;
  tileBytes: number;
  previous: number;
  previousBytes: number;
  spare: number;
  spareBytes: number;
}

interface Tile {
  canvas: LayerCanvas;
  // The tile's device pixels that hold the content, from its corner.
  box: PixelBox;
  // The hash of the list it was drawn from, and the scene version it was
  // drawn or last checked for.
  hash: number;
  version: number;
}

function sameBox(a: PixelBox, b: PixelBox): boolean {
  return a.x0 === b.x0 && a.y0 === b.y0 && a.x1 === b.x1 && a.y1 === b.y1;
}

// The tiles [tx0, tx1] × [ty0, ty1] that meet a box of device pixels.
function tilesOf(box: PixelBox): { tx0: number; ty0: number; tx1: number; ty1: number } {
  return {
    tx0: Math.floor(box.x0 / TILE_SIDE),
    ty0: Math.floor(box.y0 / TILE_SIDE),
    tx1: Math.floor((box.x1 - 1) / TILE_SIDE),
    ty1: Math.floor((box.y1 - 1) / TILE_SIDE),
  };
}

export class SceneLayer {
  private readonly tiles = new Map<string, Tile>();
  // Canvases of tiles let go, for the next tiles.
  private readonly spare: LayerCanvas[] = [];
  private valid: { zoom: number; dpr: number } | null = null;
  // The tiles of the zoom before while the tiles in view at this one are
  // not all drawn yet, with that zoom.
  private previous: { tiles: Map<string, Tile>; zoom: number } | null = null;
  // Whether the last paint showed every tile in view drawn for the view.
  complete = false;
  // The scene version tiles are shown for; a tile of an older one is
  // checked first.
  private version = 0;
  // How many tiles were drawn anew, and how many were checked and found
  // to hold what they show.
  renders = 0;
  checks = 0;

  constructor(
    private readonly makeCanvas: () => LayerCanvas,
    private readonly clock: () => number = () => performance.now(),
  ) {}

  // Draws the scene on `target` (a context of the visible canvas whose
  // transform is the identity, `width` × `height` CSS pixels at `dpr`),
  // drawing first the tiles in view that are missing. Gives whether tiles
  // ahead of the view are still to be drawn (the caller asks for another
  // frame).
  paint(target: CanvasRenderingContext2D, source: SceneSource, width: number, height: number, dpr: number, pictures: PictureLookup): boolean {
    const viewport = source.viewport();
    const zoom = viewport[0] ?? 1;
    const e = viewport[4] ?? 0;
    const f = viewport[5] ?? 0;
    const g = viewGeometry(viewport, source.contentBounds(), width, height);
    const needed = neededRect(g);
    this.version = source.sceneVersion();
    const start = this.clock();
    const v = this.valid;
    if (!v || v.zoom !== zoom || v.dpr !== dpr) {
      this.changeZoom(v, zoom, dpr);
      this.valid = { zoom, dpr };
    }
    try {
      return this.paintTiles(target, source, g, needed, zoom, e, f, dpr, pictures, start);
    } finally {
      this.trimSpare();
    }
  }

  // The tiles are made again for another zoom: those of this zoom are kept
  // to be shown scaled while the new ones are drawn, when they showed the
  // whole view (else the ones kept before stay).
  private changeZoom(from: { zoom: number; dpr: number } | null, zoom: number, dpr: number): void {
    if (!from || from.dpr !== dpr || !Number.isFinite(zoom) || zoom <= 0) {
      this.dropPrevious();
      this.dropAll();
      return;
    }
    if (this.complete && this.tiles.size > 0) {
      this.dropPrevious();
      this.previous = { tiles: new Map(this.tiles), zoom: from.zoom };
      this.tiles.clear();
    } else {
      this.dropAll();
    }
    this.complete = false;
  }

  private dropPrevious(): void {
    const previous = this.previous;
    this.previous = null;
    if (!previous) return;
    for (const tile of previous.tiles.values()) this.spare.push(tile.canvas);
  }

  private paintTiles(
    target: CanvasRenderingContext2D,
    source: SceneSource,
    g: ViewGeometry,
    needed: Rect | null,
    zoom: number,
    e: number,
    f: number,
    dpr: number,
    pictures: PictureLookup,
    start: number,
  ): boolean {
    if (!needed || !g.content) {
      this.complete = true;
      this.dropPrevious();
      return false;
    }
    const content = outwardBox(g.content, dpr);
    const inView = tilesOf(outwardBox(needed, dpr));
    // Tiles far from the view are let go.
    const ahead = intersect(grow(g.view, AHEAD_MARGIN), g.content);
    const keep = tilesOf(outwardBox(grow(g.view, AHEAD_MARGIN + TILE_SIDE / 2 / dpr), dpr));
    for (const [key, tile] of this.tiles) {
      const [tx, ty] = key.split(",").map(Number) as [number, number];
      if (tx < keep.tx0 || tx > keep.tx1 || ty < keep.ty0 || ty > keep.ty1) this.letGo(key, tile);
    }
    const ox = e * dpr;
    const oy = f * dpr;
    // The tiles in view, drawn or checked while the frame's budget lasts;
    // one whose turn did not come is shown as it is (a stale tile) or from
    // the tiles of the zoom before.
    const shown: [number, number, Tile][] = [];
    const waiting: [number, number][] = [];
    const until = start + IN_VIEW_BUDGET_MS;
    for (let ty = inView.ty0; ty <= inView.ty1; ty++) {
      for (let tx = inView.tx0; tx <= inView.tx1; tx++) {
        const known = this.tiles.get(`${tx},${ty}`);
        if (known && known.version === this.version) {
          shown.push([tx, ty, known]);
          continue;
        }
        if (!this.meetsContent(tx, ty, content)) continue;
        if (this.clock() >= until) {
          waiting.push([tx, ty]);
          if (known) shown.push([tx, ty, known]);
          continue;
        }
        const tile = this.tile(source, tx, ty, content, e, f, dpr, pictures);
        if (tile) shown.push([tx, ty, tile]);
      }
    }
    const missing = waiting.filter(([tx, ty]) => !this.tiles.has(`${tx},${ty}`));
    if (missing.length > 0) this.paintPrevious(target, missing, content, zoom, ox, oy, dpr);
    for (const [tx, ty, tile] of shown) {
      target.drawImage(tile.canvas as unknown as CanvasImageSource, Math.round(tx * TILE_SIDE + tile.box.x0 + ox), Math.round(ty * TILE_SIDE + tile.box.y0 + oy));
    }
    this.complete = waiting.length === 0;
    if (!this.complete) return true;
    this.dropPrevious();
    if (!ahead) return false;
    // Tiles ahead of the view, within the frame's budget.
    const around = tilesOf(outwardBox(ahead, dpr));
    const aheadUntil = this.clock() + AHEAD_BUDGET_MS;
    let more = false;
    for (let ty = around.ty0; ty <= around.ty1 && !more; ty++) {
      for (let tx = around.tx0; tx <= around.tx1; tx++) {
        if (this.tiles.get(`${tx},${ty}`)?.version === this.version || !this.meetsContent(tx, ty, content)) continue;
        if (this.clock() >= aheadUntil) {
          more = true;
          break;
        }
        this.tile(source, tx, ty, content, e, f, dpr, pictures);
      }
    }
    return more;
  }

  // The tiles of the zoom before, scaled to this one, where the tiles in
  // view are not drawn yet.
  private paintPrevious(target: CanvasRenderingContext2D, missing: [number, number][], content: PixelBox, zoom: number, ox: number, oy: number, dpr: number): void {
    const previous = this.previous;
    if (!previous) return;
    const k = zoom / previous.zoom;
    target.save();
    target.beginPath();
    for (const [tx, ty] of missing) {
      const x0 = Math.max(tx * TILE_SIDE, content.x0);
      const y0 = Math.max(ty * TILE_SIDE, content.y0);
      const x1 = Math.min((tx + 1) * TILE_SIDE, content.x1);
      const y1 = Math.min((ty + 1) * TILE_SIDE, content.y1);
      target.rect(x0 + ox, y0 + oy, x1 - x0, y1 - y0);
    }
    target.clip();
    for (const [key, tile] of previous.tiles) {
      const [tx, ty] = key.split(",").map(Number) as [number, number];
      // Pan-free device pixels scale with the zoom.
      const x = (tx * TILE_SIDE + tile.box.x0) * k + ox;
      const y = (ty * TILE_SIDE + tile.box.y0) * k + oy;
      const w = (tile.box.x1 - tile.box.x0) * k;
      const h = (tile.box.y1 - tile.box.y0) * k;
      target.drawImage(tile.canvas as unknown as CanvasImageSource, x, y, w, h);
    }
    target.restore();
  }

  // The canvases the layer holds and their pixels in bytes (four a pixel):
  // the tiles shown, those of the zoom before kept while the new ones are
  // drawn, and the spares kept for the next tiles.
  memory(): LayerMemory {
    const bytes = (canvases: Iterable<LayerCanvas>) => {
      let total = 0;
      for (const c of canvases) total += c.width * c.height * 4;
      return total;
    };
    const canvasesOf = (tiles: Map<string, Tile>) => [...tiles.values()].map((t) => t.canvas);
    const previous = this.previous ? canvasesOf(this.previous.tiles) : [];
    return {
      tiles: this.tiles.size,
      tileBytes: bytes(canvasesOf(this.tiles)),
      previous: previous.length,
      previousBytes: bytes(previous),
      spare: this.spare.length,
      spareBytes: bytes(this.spare),
    };
  }

  // The tiles are drawn again at the next paint (what they show changed
  // outside the scene, such as a picture's drawn copy).
  invalidate(): void {
    this.valid = null;
    this.complete = false;
  }

  // Forgets the tiles and frees their pixels.
  release(): void {
    this.dropPrevious();
    this.dropAll();
    for (const canvas of this.spare) {
      canvas.width = 0;
      canvas.height = 0;
    }
    this.spare.length = 0;
    this.valid = null;
  }

  private meetsContent(tx: number, ty: number, content: PixelBox): boolean {
    const x0 = tx * TILE_SIDE;
    const y0 = ty * TILE_SIDE;
    return x0 < content.x1 && x0 + TILE_SIDE > content.x0 && y0 < content.y1 && y0 + TILE_SIDE > content.y0;
  }

  private letGo(key: string, tile: Tile): void {
    this.tiles.delete(key);
    this.spare.push(tile.canvas);
  }

  private trimSpare(): void {
    while (this.spare.length > MAX_SPARE) {
      const canvas = this.spare.pop()!;
      canvas.width = 0;
      canvas.height = 0;
    }
  }

  private dropAll(): void {
    for (const [key, tile] of this.tiles) this.letGo(key, tile);
  }

  // The tile (tx, ty), drawn when it is missing or holds another list than
  // the scene gives it now; null where it holds no content.
  private tile(source: SceneSource, tx: number, ty: number, content: PixelBox, e: number, f: number, dpr: number, pictures: PictureLookup): Tile | null {
    const key = `${tx},${ty}`;
    const known = this.tiles.get(key);
    if (known && known.version === this.version) return known;
    // The part of the tile the content covers, in pan-free device pixels.
    const x0 = Math.max(tx * TILE_SIDE, content.x0);
    const y0 = Math.max(ty * TILE_SIDE, content.y0);
    const x1 = Math.min((tx + 1) * TILE_SIDE, content.x1);
    const y1 = Math.min((ty + 1) * TILE_SIDE, content.y1);
    if (!(x1 > x0 && y1 > y0)) {
      if (known) this.letGo(key, known);
      return null;
    }
    const w = x1 - x0;
    const h = y1 - y0;
    const box = { x0: x0 - tx * TILE_SIDE, y0: y0 - ty * TILE_SIDE, x1: x1 - tx * TILE_SIDE, y1: y1 - ty * TILE_SIDE };
    // The part's top-left, in CSS pixels of the visible canvas, lands on
    // the tile's device pixel (0, 0).
    source.renderScene(x0 / dpr + e, y0 / dpr + f, w / dpr, h / dpr, dpr);
    const hash = source.sceneHash();
    if (known && known.hash === hash && sameBox(known.box, box)) {
      known.version = this.version;
      this.checks++;
      return known;
    }
    if (known) this.tiles.delete(key);
    const canvas = known?.canvas ?? this.spare.pop() ?? this.makeCanvas();
    // A new size clears the canvas by itself.
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const ctx = canvas.getContext("2d") as CanvasRenderingContext2D | null;
    if (!ctx) {
      this.spare.push(canvas);
      return null;
    }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, w, h);
    const strings = source.sceneStrings();
    const ops = source.sceneOps();
    replayDisplayList(ctx, ops, strings, pictures);
    const tile: Tile = { canvas, box, hash, version: this.version };
    this.tiles.set(key, tile);
    this.renders++;
    return tile;
  }
}
