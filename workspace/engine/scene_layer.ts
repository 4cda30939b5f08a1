// The scene drawn once into an offscreen layer and reused while only the
// view moves: a pan redraws nothing but one drawImage of the layer, until
// the view leaves what the layer holds.
//
// Rectangles here are in pan-free pixels: scene units times the zoom, so
// that the view [-e, -f, w, h] moves over them as the viewport pans. The
// layer holds the view grown by LAYER_MARGIN on every side, cut to the
// content's bounds; it is made again when the scene, the zoom, the device
// pixel ratio or the canvas size changes, or when the content in view
// is no longer inside it.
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

// Pan-free pixels the layer holds beyond each side of the view.
export const LAYER_MARGIN = 512;
// The content's bounds are grown by this many pixels so that antialiased
// edges are not cut off.
export const CONTENT_GROWTH = 2;
// The largest side of the layer in device pixels.
export const MAX_LAYER_SIDE = 8192;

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

export function containsBox(outer: PixelBox, inner: PixelBox): boolean {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 && outer.y1 >= inner.y1;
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

// What a new layer holds, in whole device pixels.
export function layerBox(g: ViewGeometry, dpr: number): PixelBox | null {
  if (!g.content) return null;
  const wanted = intersect(grow(g.view, LAYER_MARGIN), g.content);
  if (!wanted) return null;
  const limits = outwardBox(wanted, dpr);
  const box = { ...limits };
  // Too large a side: the largest layer, centred on the view and moved
  // back inside what is wanted.
  const centre = outwardBox(g.view, dpr);
  if (box.x1 - box.x0 > MAX_LAYER_SIDE) {
    box.x0 = Math.round((centre.x0 + centre.x1) / 2 - MAX_LAYER_SIDE / 2);
    box.x0 = Math.min(Math.max(box.x0, limits.x0), limits.x1 - MAX_LAYER_SIDE);
    box.x1 = box.x0 + MAX_LAYER_SIDE;
  }
  if (box.y1 - box.y0 > MAX_LAYER_SIDE) {
    box.y0 = Math.round((centre.y0 + centre.y1) / 2 - MAX_LAYER_SIDE / 2);
    box.y0 = Math.min(Math.max(box.y0, limits.y0), limits.y1 - MAX_LAYER_SIDE);
    box.y1 = box.y0 + MAX_LAYER_SIDE;
  }
  return box;
}

// What the layer asks of the engine. The ops are taken last, after every
// other call, and replayed at once.
export interface SceneSource {
  viewport(): number[];
  contentBounds(): [number, number, number, number] | null;
  sceneVersion(): number;
  renderScene(left: number, top: number, width: number, height: number, dpr: number): void;
  sceneStrings(): string[];
  sceneOps(): Float64Array;
}

// The offscreen canvas the layer draws into.
export interface LayerCanvas {
  width: number;
  height: number;
  getContext(kind: "2d"): CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
}

interface Cached {
  version: number;
  zoom: number;
  dpr: number;
  width: number;
  height: number;
  box: PixelBox;
}

export class SceneLayer {
  private canvas: LayerCanvas | null = null;
  private cached: Cached | null = null;
  // How many times the layer was drawn anew.
  renders = 0;

  constructor(private readonly makeCanvas: () => LayerCanvas) {}

  // Draws the scene on `target` (a context of the visible canvas whose
  // transform is the identity, `width` × `height` CSS pixels at `dpr`),
  // making the layer again first when it no longer serves.
  paint(target: CanvasRenderingContext2D, source: SceneSource, width: number, height: number, dpr: number, pictures: PictureLookup): void {
    const viewport = source.viewport();
    const zoom = viewport[0] ?? 1;
    const e = viewport[4] ?? 0;
    const f = viewport[5] ?? 0;
    const g = viewGeometry(viewport, source.contentBounds(), width, height);
    const needed = neededRect(g);
    if (!needed) return;
    const version = source.sceneVersion();
    const c = this.cached;
    const valid =
      c !== null &&
      c.version === version &&
      c.zoom === zoom &&
      c.dpr === dpr &&
      c.width === width &&
      c.height === height &&
      containsBox(c.box, outwardBox(needed, dpr));
    if (!valid && !this.render(source, g, version, zoom, e, f, width, height, dpr, pictures)) return;
    const box = this.cached!.box;
    if (!this.canvas || box.x1 <= box.x0 || box.y1 <= box.y0) return;
    target.drawImage(this.canvas as unknown as CanvasImageSource, Math.round(box.x0 + e * dpr), Math.round(box.y0 + f * dpr));
  }

  // Forgets the layer and frees its pixels.
  release(): void {
    this.cached = null;
    if (this.canvas) {
      this.canvas.width = 0;
      this.canvas.height = 0;
    }
    this.canvas = null;
  }

  private render(
    source: SceneSource,
    g: ViewGeometry,
    version: number,
    zoom: number,
    e: number,
    f: number,
    width: number,
    height: number,
    dpr: number,
    pictures: PictureLookup,
  ): boolean {
    const box = layerBox(g, dpr);
    if (!box) return false;
    this.canvas ??= this.makeCanvas();
    const canvas = this.canvas;
    const w = box.x1 - box.x0;
    const h = box.y1 - box.y0;
    // A new size clears the canvas by itself.
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const ctx = canvas.getContext("2d") as CanvasRenderingContext2D | null;
    if (!ctx) return false;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, w, h);
    // The box's top-left, in CSS pixels of the visible canvas, lands on the
    // layer's device pixel (0, 0).
    source.renderScene(box.x0 / dpr + e, box.y0 / dpr + f, w / dpr, h / dpr, dpr);
    const strings = source.sceneStrings();
    const ops = source.sceneOps();
    replayDisplayList(ctx, ops, strings, pictures);
    this.cached = { version, zoom, dpr, width, height, box };
    this.renders++;
    return true;
  }
}
