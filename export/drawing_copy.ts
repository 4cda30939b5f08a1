// A copy of the drawing read for one export: the engine's export entry
// points (ExportScene) over the scene as it is stored, with its pictures
// decoded on a platform of its own. Frames can be left out of its pictures
// and its ink made printable without the drawing on screen changing.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { PictureEntry, type PictureCopy } from "../workspace/engine/picture_store";
import { PagePlatform } from "../workspace/engine/platform";
import { picturesIn, replayDisplayList, type ScaledPicture } from "../workspace/engine/renderer";
import type { EngineModule } from "../workspace/engine/types";
import type { DisplayPicture } from "./raster";
import type { PrintSettings } from "./print_settings";

export interface SceneRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface FrameInfo extends SceneRect {
  name: string;
  index: number;
  // Its unique name in the frames archive.
  entryName: string;
}

export interface EngineSvgResult {
  text: string;
  fontInsertAt: number;
  fontFamilies: string[];
  error: string;
}

export interface EngineDxfResult {
  text: string;
  exported: number;
  skipped: number;
  error: string;
}

interface ExportSceneHandle {
  load(text: string, done: (error: string) => void): void;
  drawingBounds(canvasWidth: number, canvasHeight: number): SceneRect;
  svg(rect: SceneRect, paperColour: string, scale: number, withoutFrames: boolean): EngineSvgResult;
  dxf(): EngineDxfResult;
  frames(baseName: string): FrameInfo[];
  selectionBounds(ids: string[]): SceneRect | null;
  region(
    rect: SceneRect,
    multiplier: number,
    background: string,
    withoutFrames: boolean,
    canvasWidth: number,
    canvasHeight: number,
  ): { ops: Float64Array; strings: string[]; width: number; height: number };
  printableInk(): void;
  delete(): void;
}

export interface PdfPageInput {
  width: number;
  height: number;
  image: { width: number; height: number; components: number; colour: Uint8Array; alpha: Uint8Array | null; deflated: boolean };
}

// What the exports use of the engine module beyond the drawing engine.
export interface ExportModule {
  ExportScene: new (platform: PagePlatform) => ExportSceneHandle;
  exportPaperSizes(): { id: string; name: string; width: number; height: number }[];
  exportPageGeometry(settings: PrintSettings): { width: number; height: number; margin: number; innerWidth: number; innerHeight: number };
  exportPrintableAspect(settings: PrintSettings): number;
  exportPagePixelBudget(settings: PrintSettings): { width: number; height: number; dpi: number; limited: boolean };
  exportContainFit(rect: SceneRect, boxWidth: number, boxHeight: number): { x: number; y: number; width: number; height: number };
  exportAspectLockedRect(start: { x: number; y: number }, current: { x: number; y: number }, aspect: number): SceneRect;
  exportMapCanvasRect(rect: SceneRect, viewport: number[], clientBox: SceneRect, canvasSize: { width: number; height: number }, toScreen: boolean): SceneRect;
  exportSetPngDpi(png: Uint8Array, dpi: number): Uint8Array | null;
  exportImagePdf(pages: PdfPageInput[], nowMs: number): { bytes: Uint8Array | null; error: string };
  exportPptxParts(slides: { frameWidth: number; frameHeight: number; name: string }[], background: string, nowMs: number): { path: string; text: string }[];
  exportPptxMediaPath(index: number): string;
  exportRasterSizeProblem(width: number, height: number): string;
}

export function exportModule(module: EngineModule): ExportModule {
  return module as unknown as ExportModule;
}

export class DrawingCopy {
  readonly module: ExportModule;
  private readonly platform: PagePlatform;
  private readonly scene: ExportSceneHandle;
  // The drawing surface's size in canvas pixels.
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  // By handle, the copy each picture is drawn from and the scale of the
  // picture's own size it was made for; every copy made is let go in
  // release().
  private readonly copies = new Map<number, { copy: PictureCopy; scale: number }>();
  private readonly made: PictureCopy[] = [];

  private constructor(engine: DrawingEngine) {
    this.module = exportModule(engine.module);
    this.platform = new PagePlatform(() => engine.module);
    this.scene = new this.module.ExportScene(this.platform);
    this.canvasWidth = engine.host.clientWidth;
    this.canvasHeight = engine.host.clientHeight;
  }

  // The drawing as the engine holds it now, read with its pictures.
  static async read(engine: DrawingEngine): Promise<DrawingCopy> {
    const copy = new DrawingCopy(engine);
    const text = engine.serialize();
    try {
      await new Promise<void>((resolve, reject) => copy.scene.load(text, (error) => (error ? reject(new Error("Could not create this output.")) : resolve())));
    } catch (e) {
      copy.release();
      throw e;
    }
    return copy;
  }

  drawingBounds(): SceneRect {
    return this.scene.drawingBounds(this.canvasWidth, this.canvasHeight);
  }

  selectionBounds(ids: string[]): SceneRect | null {
    return ids.length === 0 ? null : this.scene.selectionBounds(ids);
  }

  svg(rect: SceneRect, paperColour: string): EngineSvgResult {
    return this.scene.svg(rect, paperColour, 1, false);
  }

  dxf(): EngineDxfResult {
    return this.scene.dxf();
  }

  frames(baseName: string): FrameInfo[] {
    return this.scene.frames(baseName);
  }

  printableInk(): void {
    this.scene.printableInk();
  }

  // The region drawn at `multiplier` over the background, as a display
  // list of its own. Its pictures are drawn from copies at least as large
  // as they are drawn there (at most their own size), made first.
  async picture(rect: SceneRect, multiplier: number, background: string, withoutFrames = false): Promise<DisplayPicture> {
    const r = this.scene.region(rect, multiplier, background, withoutFrames, this.canvasWidth, this.canvasHeight);
    // The ops are a view into the engine's memory: copied before anything
    // else runs.
    const ops = r.ops.slice();
    const strings = [...r.strings];
    const entryOf = (handle: number) => {
      const p = this.platform.picture(handle);
      return p instanceof PictureEntry ? p : null;
    };
    for (const [handle, scale] of drawnScales(ops, strings, entryOf)) {
      const known = this.copies.get(handle);
      if (known && known.scale >= scale) continue;
      const copy = await entryOf(handle)?.copyAt(scale);
      if (!copy) continue;
      this.made.push(copy);
      this.copies.set(handle, { copy, scale });
    }
    const copies = this.copies;
    const pictures = (handle: number): CanvasImageSource | ScaledPicture | undefined => {
      const known = copies.get(handle);
      if (known) return known.copy;
      // Never told the size it is drawn at here: that is the screen's.
      const p = this.platform.picture(handle);
      return p instanceof PictureEntry ? { image: p.image, scale: p.scale } : p;
    };
    return { ops, strings, width: r.width, height: r.height, pictures };
  }

  // The sentence shown when a picture of this size cannot be made, or "".
  sizeProblem(width: number, height: number): string {
    return this.module.exportRasterSizeProblem(width, height);
  }

  release(): void {
    for (const copy of this.made.splice(0)) copy.close();
    this.copies.clear();
    this.scene.delete();
  }
}

// The largest scale of its own size at which the list draws each picture
// of the store, by handle: the list replayed on a surface of one pixel,
// its pictures standing in by nothing that only notes the scale asked.
function drawnScales(ops: Float64Array, strings: string[], entryOf: (handle: number) => PictureEntry | null): Map<number, number> {
  const scales = new Map<number, number>();
  // A list that shows no picture of the store needs no replay.
  if (!picturesIn(ops).some((handle) => entryOf(handle))) return scales;
  let ctx: CanvasRenderingContext2D | null = null;
  if (typeof OffscreenCanvas === "function") ctx = new OffscreenCanvas(1, 1).getContext("2d") as unknown as CanvasRenderingContext2D | null;
  if (!ctx && typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = 1;
    canvas.height = 1;
    ctx = canvas.getContext("2d");
  }
  if (!ctx) return scales;
  const note = (handle: number) => (scale: number) => {
    if (Number.isFinite(scale) && scale > (scales.get(handle) ?? 0)) scales.set(handle, scale);
  };
  replayDisplayList(ctx, ops, strings, (handle) => (entryOf(handle) ? { image: null, scale: 1, want: note(handle) } : undefined));
  return scales;
}
