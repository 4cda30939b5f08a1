// A copy of the drawing read for one export: the engine's export entry
// points (ExportScene) over the scene as it is stored, with its pictures
// decoded on a platform of its own. Frames can be left out of its pictures
// and its ink made printable without the drawing on screen changing.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { PagePlatform } from "../workspace/engine/platform";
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
  // list of its own.
  picture(rect: SceneRect, multiplier: number, background: string, withoutFrames = false): DisplayPicture {
    const r = this.scene.region(rect, multiplier, background, withoutFrames, this.canvasWidth, this.canvasHeight);
    const platform = this.platform;
    // The ops are a view into the engine's memory: copied before anything
    // else runs.
    return { ops: r.ops.slice(), strings: [...r.strings], width: r.width, height: r.height, pictures: (h) => platform.picture(h) };
  }

  // The sentence shown when a picture of this size cannot be made, or "".
  sizeProblem(width: number, height: number): string {
    return this.module.exportRasterSizeProblem(width, height);
  }

  release(): void {
    this.scene.delete();
  }
}
