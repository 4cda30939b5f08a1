import { replayDisplayList } from "./renderer";
import type { EngineModule, HostRect, InteractivePlatform } from "./types";

type MeasureContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

// getRandomValues fills at most this many bytes a call.
const RANDOM_CHUNK = 65536;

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

// The engine's platform in the browser. Pictures decoded for the engine are
// kept here by handle; the renderer looks them up with picture().
export class PagePlatform implements InteractivePlatform {
  private readonly getModule: () => EngineModule | undefined;
  private readonly pictures = new Map<number, CanvasImageSource>();
  private nextHandle = 1;
  private measure: MeasureContext | null = null;
  private measureFont = "";
  private segmenter: Intl.Segmenter | null = null;
  private renderRequested: () => void = () => {};
  private readonly surfaces: PageSurfaces = {};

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

  picture(handle: number): CanvasImageSource | undefined {
    return this.pictures.get(handle);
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

  decodePicture(requestId: number, dataUrl: string): void {
    void this.decode(requestId, dataUrl);
  }

  releasePicture(handle: number): void {
    this.pictures.delete(handle);
  }

  requestRender(): void {
    this.renderRequested();
  }

  setCursor(name: string): void {
    const canvas = this.surfaces.canvas;
    if (canvas) canvas.style.cursor = name;
  }

  hostRect(): HostRect {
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

  rasterizePng(ops: Float64Array, strings: string[], width: number, height: number): string {
    const w = Math.max(0, Math.floor(width));
    const h = Math.max(0, Math.floor(height));
    if (w === 0 || h === 0 || typeof document === "undefined") return "data:image/png;base64,";
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext("2d");
    if (!ctx) return "data:image/png;base64,";
    replayDisplayList(ctx, ops, strings, (handle) => this.picture(handle));
    return canvas.toDataURL("image/png");
  }

  private async decode(requestId: number, dataUrl: string): Promise<void> {
    let handle = -1;
    let width = 0;
    let height = 0;
    // Only data URLs are decoded: a scene never makes the page fetch.
    if (/^data:/i.test(dataUrl)) {
      try {
        const img = new Image();
        img.src = dataUrl;
        await img.decode();
        if (img.naturalWidth > 0 && img.naturalHeight > 0) {
          handle = this.nextHandle++;
          width = img.naturalWidth;
          height = img.naturalHeight;
          this.pictures.set(handle, img);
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
    if (handle > 0) module.pictureDecoded(requestId, handle, width, height);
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
