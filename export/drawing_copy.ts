// A copy of the drawing read for one export: the engine's export entry
// points (ExportScene) over the scene as it is stored, with its pictures
// decoded by the page on a platform of its own. It is read in the exports'
// worker, or on the page where there is no such worker. Frames can be left
// out of its pictures and its ink made printable without the drawing on
// screen changing.
import { PagePlatform } from "../workspace/engine/platform";
import { picturesIn, replayDisplayList, type PictureLookup, type ScaledPicture } from "../workspace/engine/renderer";
import type { EngineModule } from "../workspace/engine/types";
import type { PictureCopyOf, PictureService, SceneRect } from "./export_protocol";
import type { DisplayPicture } from "./raster";
import type { PrintSettings } from "./print_settings";

export type { SceneRect } from "./export_protocol";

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
  // Reads the drawing from its stored text in UTF-8.
  loadBytes(bytes: Uint8Array, done: (error: string) => void): void;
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

// The platform of a copy: the page's own measures of text, with the
// pictures decoded by the picture service; the copy's handles are the
// service's picture numbers.
export class CopyPlatform extends PagePlatform {
  private readonly sizes = new Map<number, { width: number; height: number }>();

  constructor(
    private readonly module: () => EngineModule | undefined,
    readonly service: PictureService,
  ) {
    super(module);
  }

  override decodePicture(requestId: number, dataUrl: string): void {
    void this.service.decode(dataUrl).then(
      (size) => this.answer(requestId, size),
      () => this.answer(requestId, null),
    );
  }

  override releasePicture(): void {
    // The service lets the pictures go with the copy.
  }

  // No picture is drawn from the platform: the copy draws from copies.
  override picture(): undefined {
    return undefined;
  }

  private answer(requestId: number, size: { picture: number; width: number; height: number } | null): void {
    const module = this.module();
    if (!module) return;
    if (size) this.sizes.set(size.picture, size);
    if (size) module.pictureDecoded(requestId, size.picture, size.width, size.height);
    else module.pictureDecoded(requestId, -1, 0, 0);
  }
}

export class DrawingCopy {
  readonly module: ExportModule;
  private readonly platform: CopyPlatform;
  private readonly scene: ExportSceneHandle;
  // The drawing surface's size in canvas pixels.
  readonly canvasWidth: number;
  readonly canvasHeight: number;
  // By picture, the copy it is drawn from and the scale of the picture's
  // own size it was made for; every copy made is let go in release().
  private readonly copies = new Map<number, { image: CanvasImageSource; scale: number; asked: number }>();
  private readonly made: PictureCopyOf[] = [];

  private constructor(module: EngineModule, service: PictureService, canvasWidth: number, canvasHeight: number) {
    this.module = exportModule(module);
    this.platform = new CopyPlatform(() => module, service);
    this.scene = new this.module.ExportScene(this.platform);
    this.canvasWidth = canvasWidth;
    this.canvasHeight = canvasHeight;
  }

  // The drawing read from its stored text in UTF-8 (pictures named by
  // their keys are decoded by the service).
  static async read(module: EngineModule, service: PictureService, scene: Uint8Array, canvasWidth: number, canvasHeight: number): Promise<DrawingCopy> {
    const copy = new DrawingCopy(module, service, canvasWidth, canvasHeight);
    try {
      await new Promise<void>((resolve, reject) => copy.scene.loadBytes(scene, (error) => (error ? reject(new Error("Could not create this output.")) : resolve())));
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

  // The region drawn at `multiplier` over the background, as a display
  // list of its own. Its pictures are drawn from copies at least as large
  // as they are drawn there (at most their own size), made first.
  async picture(rect: SceneRect, multiplier: number, background: string, withoutFrames = false): Promise<DisplayPicture> {
    const r = this.scene.region(rect, multiplier, background, withoutFrames, this.canvasWidth, this.canvasHeight);
    // The ops are a view into the engine's memory: copied before anything
    // else runs.
    const ops = r.ops.slice();
    const strings = [...r.strings];
    const wanted: [number, number][] = [];
    for (const [handle, scale] of drawnScales(ops, strings)) {
      const known = this.copies.get(handle);
      if (!known || known.asked < scale) wanted.push([handle, scale]);
    }
    if (wanted.length > 0) {
      const asked = new Map(wanted);
      for (const copy of await this.platform.service.copies(wanted)) {
        this.made.push(copy);
        this.copies.set(copy.picture, { image: copy.image, scale: copy.scale, asked: asked.get(copy.picture) ?? copy.scale });
      }
    }
    const copies = this.copies;
    const pictures: PictureLookup = (handle: number): CanvasImageSource | ScaledPicture | undefined => {
      const known = copies.get(handle);
      if (!known) return undefined;
      return known.scale === 1 ? known.image : { image: known.image, scale: known.scale };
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

// The largest scale of its own size at which the list draws each picture,
// by handle: the list replayed on a surface of one pixel, its pictures
// standing in by nothing that only notes the scale asked.
function drawnScales(ops: Float64Array, strings: string[]): Map<number, number> {
  const scales = new Map<number, number>();
  // A list that shows no picture needs no replay.
  if (picturesIn(ops).length === 0) return scales;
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
  replayDisplayList(ctx, ops, strings, (handle) => ({ image: null, scale: 1, want: note(handle) }));
  return scales;
}
