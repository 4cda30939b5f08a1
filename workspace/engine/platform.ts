import type { EngineModule, EnginePlatform } from "./types";

type MeasureContext = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

// getRandomValues fills at most this many bytes a call.
const RANDOM_CHUNK = 65536;

// The engine's platform in the browser. Pictures decoded for the engine are
// kept here by handle; the renderer looks them up with picture().
export class PagePlatform implements EnginePlatform {
  private readonly getModule: () => EngineModule | undefined;
  private readonly pictures = new Map<number, CanvasImageSource>();
  private nextHandle = 1;
  private measure: MeasureContext | null = null;
  private measureFont = "";
  private segmenter: Intl.Segmenter | null = null;
  private renderRequested: () => void = () => {};

  constructor(getModule: () => EngineModule | undefined) {
    this.getModule = getModule;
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
