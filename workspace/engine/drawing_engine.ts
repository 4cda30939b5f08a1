// The drawing area of the workspace: the engine's interactive canvas in a
// host element, over a grid canvas the caller lays out under it. It feeds
// the engine every input of the area, draws its frames and mirrors its
// state and operations for the rest of the page.
import { FrameStats, type FrameStatsSnapshot } from "./frame_stats";
import { isKeptScene, keptSceneValue, settleKeptScene, type KeptSceneValue } from "./kept_scene";
import { pictureStore } from "./picture_store";
import { PagePlatform, type RasterJob } from "./platform";
import { replayDisplayList } from "./renderer";
import { SceneLayer, type LayerMemory } from "./scene_layer";
import { SLICE_MS, nextTask } from "./sliced_raster";
import { TextField } from "./text_field";
import type {
  ContentApi,
  CropFractions,
  DiagramOptions,
  FrameOrder,
  ImageState,
  MediaSourceInit,
  ElementRef,
  Engine,
  EngineCallbacks,
  EngineChange,
  EngineState,
  EngineModule,
  KeyInputInit,
  PointerInputInit,
  ScaleReference,
  ScreenBounds,
  TextEditView,
  TouchPoint,
} from "./types";

export type { CropFractions, DrawingStyle, EngineChange, EngineState, FrameOrder, ImageState, MediaSourceInit } from "./types";
export type { RasterJob } from "./platform";

export type CursorCallback = (sceneX: number, sceneY: number) => void;
export type GeomCallback = () => void;
export type ContextMenuCallback = (clientX: number, clientY: number, element: ElementRef | null) => void;
export type HoverDimsCallback = (label: string | null, clientX: number, clientY: number) => void;
export type ColorUsedCallback = (colour: string) => void;
export type EditNoteCallback = (note: ElementRef | null) => void;
export type SaveBlockCallback = () => void;
export type UnshownCallback = (count: number) => void;

// Keys typed into these belong to them, not to the drawing area.
const FIELD_SELECTOR = 'textarea, [contenteditable="true"], [role="dialog"]';
// Inputs of these types take no text: a slider, a check box or a colour
// well keeps the focus after a click, and the keys still reach the
// drawing area.
const TEXTLESS_INPUTS: ReadonlySet<string> = new Set(["range", "checkbox", "radio", "color", "button", "submit", "reset", "image", "file"]);

// The input element a key event's target is or lies in, if any.
function inputOf(element: Partial<Element>): { type?: unknown } | null {
  return element.closest!("input") as { type?: unknown } | null;
}

// Whether a key event's target is, or lies inside, a field that takes
// text, an editable element or a dialog.
export function isFieldTarget(target: EventTarget | null): boolean {
  const element = target as Partial<Element> | null;
  if (!element || typeof element.closest !== "function") return false;
  if (element.closest(FIELD_SELECTOR) !== null) return true;
  const input = inputOf(element);
  return input !== null && !TEXTLESS_INPUTS.has(String(input.type ?? "text").toLowerCase());
}

// Whether the drawing area leaves a key event to its target: a field that
// takes text, an editable element, a dialog, and a selection list, whose
// Space and arrow keys open and walk its entries.
export function keepsDrawingKeys(target: EventTarget | null): boolean {
  if (isFieldTarget(target)) return true;
  const element = target as Partial<Element> | null;
  return !!element && typeof element.closest === "function" && element.closest("select") !== null;
}

// The kind of control that holds the focus of a key event's target when it
// takes no text: "slider", "choice" (a selection list or a radio button),
// "control" (a button, check box, colour well) or null for none.
export function textlessControlOf(target: EventTarget | null): "slider" | "choice" | "control" | null {
  const element = target as Partial<Element> | null;
  if (!element || typeof element.closest !== "function" || isFieldTarget(target)) return null;
  const input = inputOf(element);
  if (input !== null) {
    const type = String(input.type ?? "").toLowerCase();
    return type === "range" ? "slider" : type === "radio" ? "choice" : "control";
  }
  if (element.closest("select") !== null) return "choice";
  if (element.closest("button") !== null) return "control";
  return null;
}

// Wheel deltas in CSS pixels: lines count 16 px, pages a window's height.
export function wheelPixels(deltaY: number, deltaMode: number, pageHeight: number): number {
  if (deltaMode === 1) return deltaY * 16;
  if (deltaMode === 2) return deltaY * pageHeight;
  return deltaY;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Code units of scene text handed to the engine at a time (at most three
// bytes each in UTF-8).
const INPUT_PART_UNITS = 1 << 18;

// An error thrown by page code called from inside the engine must not
// unwind through wasm frames: it is reported and the engine carries on.
function guarded<A extends unknown[]>(fn: ((...args: A) => void) | null | undefined, ...args: A): void {
  if (!fn) return;
  try {
    fn(...args);
  } catch (e) {
    if (typeof reportError === "function") reportError(e);
    else console.error(e);
  }
}

// The state a closed drawing area reads as.
function closedState(): EngineState {
  return {
    tool: "",
    zoom: 1,
    count: 0,
    selection: [],
    canUndo: false,
    canRedo: false,
    viewOnly: false,
    scaleSet: false,
    sceneRevision: 0,
    style: {},
  };
}

export class DrawingEngine {
  readonly host: HTMLElement;
  readonly gridCanvas: HTMLCanvasElement;
  // The canvas that takes the input and shows the scene and its overlays.
  readonly canvas: HTMLCanvasElement;
  readonly platform: PagePlatform;
  readonly module: EngineModule;

  onCursor: CursorCallback | null = null;
  onGeom: GeomCallback | null = null;
  onContextMenu: ContextMenuCallback | null = null;
  onHoverDims: HoverDimsCallback | null = null;
  onColorUsed: ColorUsedCallback | null = null;
  onEditNote: EditNoteCallback | null = null;
  onSaveBlock: SaveBlockCallback | null = null;
  // Told after a load how many of the scene's records could not be shown
  // (the engine keeps them and writes them back); not called when all were.
  onUnshown: UnshownCallback | null = null;
  // Told the message when the text field refuses an input for its length.
  onTextRefused: ((message: string) => void) | null = null;

  private engine: Engine | null;
  private contentApi: ContentApi | null = null;
  private readonly snapHint: HTMLElement;
  private readonly controller = new AbortController();
  private readonly resizeObserver: ResizeObserver | null = null;
  private readonly listeners = new Map<() => void, () => void>();
  private readonly subscribers = new Set<(changes: ReadonlySet<EngineChange>) => void>();
  private cachedState: EngineState | null = null;
  private readonly layer: SceneLayer;
  // The field a text is typed into on the canvas.
  readonly textField: TextField;
  private readonly stats = new FrameStats();
  private frameRequest = 0;
  private cssWidth = 0;
  private cssHeight = 0;
  private dpr = 1;
  private disposed = false;
  private stopPictures: () => void = () => {};
  // The scene values keptScene gave that may still read from the engine.
  private readonly keptValues = new Set<WeakRef<KeptSceneValue>>();

  constructor(host: HTMLElement, gridCanvas: HTMLCanvasElement, module: EngineModule) {
    this.host = host;
    this.gridCanvas = gridCanvas;
    this.module = module;
    const doc = host.ownerDocument;

    this.platform = new PagePlatform(() => module, { host, gridCanvas });
    this.platform.onRenderRequest(() => this.scheduleFrame());
    // A picture's drawn copy made again at another size: the tiles holding
    // the old one are drawn again.
    this.stopPictures = pictureStore.onShown(() => {
      this.layer.invalidate();
      this.scheduleFrame();
    });

    const canvas = doc.createElement("canvas");
    canvas.style.position = "absolute";
    canvas.style.inset = "0";
    canvas.style.display = "block";
    canvas.style.touchAction = "none";
    host.appendChild(canvas);
    this.canvas = canvas;
    this.platform.attach({ canvas });

    const hint = doc.createElement("div");
    hint.className = "snap-hint";
    hint.hidden = true;
    hint.setAttribute("aria-hidden", "true");
    hint.append(doc.createElement("i"), doc.createElement("span"));
    host.appendChild(hint);
    this.snapHint = hint;
    this.platform.attach({ snapHint: hint });

    this.layer = new SceneLayer(() => doc.createElement("canvas"));
    this.textField = new TextField(
      host,
      () => this.engine,
      (message) => guarded(this.onTextRefused, message),
    );

    // The engine reads the host's size and paints the grid from inside its
    // constructor: the platform has what it needs by now.
    let engine: Engine;
    try {
      engine = new module.Engine(this.platform);
    } catch (e) {
      hint.remove();
      canvas.remove();
      throw e;
    }
    this.engine = engine;
    this.installCallbacks(engine);
    // One subscription for all the page's subscribers: the engine hands the
    // state over with every notification.
    engine.subscribe((changes, state) => {
      this.cachedState = state;
      const changed: ReadonlySet<EngineChange> = new Set(changes);
      for (const listener of [...this.subscribers]) guarded(listener, changed);
    });

    this.resize();
    this.bindEvents(engine);
    this.bindTouch(engine);
    if (typeof ResizeObserver === "function") {
      this.resizeObserver = new ResizeObserver(() => this.resize());
      this.resizeObserver.observe(host);
    }
  }

  // --- state ---

  // While the page covers the drawing area with a screen or dialog of its
  // own, key presses do not reach the drawing (a Delete there must not
  // delete the selection underneath).
  keysOff = false;

  get tool(): string {
    return this.engine?.tool() ?? "";
  }
  get viewOnly(): boolean {
    return this.engine?.viewOnly() ?? false;
  }
  get gridMode(): string {
    return this.engine?.gridMode() ?? "";
  }
  get gridSize(): number {
    return this.engine?.gridSize() ?? 0;
  }
  get background(): string {
    return this.engine?.background() ?? "";
  }
  // The drawing style the tools draw with.
  get style(): Record<string, unknown> {
    const text = this.engine?.style();
    return text ? (JSON.parse(text) as Record<string, unknown>) : {};
  }
  // Real-world units per scene unit, or null without a scale reference.
  get scale(): ScaleReference | null {
    return this.engine?.scale() ?? null;
  }
  set scale(value: ScaleReference | null) {
    this.engine?.setScale(value);
  }
  // The engine's settings by name; null for a setting the engine has none
  // of (or once disposed).
  setting(name: string): unknown {
    return this.engine?.setting(name) ?? null;
  }
  // Whether the setting took the value.
  setSetting(name: string, value: unknown): boolean {
    return this.engine?.setSetting(name, value) ?? false;
  }
  get snapEnabled(): boolean {
    return this.setting("snapEnabled") === true;
  }
  set snapEnabled(on: boolean) {
    this.setSetting("snapEnabled", on);
  }
  get snapRadius(): number {
    const radius = this.setting("snapRadius");
    return typeof radius === "number" ? radius : 0;
  }
  set snapRadius(radius: number) {
    this.setSetting("snapRadius", radius);
  }
  get sceneRevision(): number {
    return this.engine?.sceneRevision() ?? 0;
  }
  // The bound engine, for what this class does not mirror; null once
  // disposed.
  get wasm(): Engine | null {
    return this.engine;
  }

  // --- operations ---

  setTool(id: string): void {
    this.engine?.setTool(id);
  }
  setViewOnly(on: boolean): void {
    this.engine?.setViewOnly(on);
  }
  setStyle(partial: Record<string, unknown>): void {
    this.engine?.setStyle(JSON.stringify(partial));
  }
  // The options of diagram shapes the property editor shows, and a change
  // of one of them for the style and every selected diagram shape.
  diagramOptions(): DiagramOptions {
    const text = this.engine?.diagramOptions();
    return text ? (JSON.parse(text) as DiagramOptions) : { variant: "block", head: 0.24, shaft: 0.48, cloud: "cloud" };
  }
  setDiagramOptions(partial: Partial<DiagramOptions>): void {
    this.engine?.setDiagramOptions(JSON.stringify(partial));
  }
  setBackground(id: string): { strokeSwitched: boolean } {
    return { strokeSwitched: this.engine?.setBackground(id) ?? false };
  }
  setGrid(mode: string, size: number): void {
    this.engine?.setGrid(mode, size);
  }
  getZoom(): number {
    return this.engine?.getZoom() ?? 1;
  }
  setZoom(zoom: number): void {
    this.engine?.setZoom(zoom);
  }
  resetZoom(): void {
    this.engine?.resetZoom();
  }
  fitAll(): void {
    this.engine?.fitAll();
  }
  // The viewport transform [a, b, c, d, e, f]: canvas pixels from scene units.
  viewport(): number[] {
    return this.engine?.viewport() ?? [1, 0, 0, 1, 0, 0];
  }
  count(): number {
    return this.engine?.count() ?? 0;
  }
  // [left, top, width, height] of everything drawn, in scene units.
  contentBounds(): [number, number, number, number] | null {
    return this.engine?.contentBounds() ?? null;
  }
  sceneVersion(): number {
    return this.engine?.sceneVersion() ?? 0;
  }
  historyLength(): number {
    return this.engine?.historyLength() ?? 0;
  }
  cursor(): string {
    return this.engine?.cursor() ?? "";
  }
  getSelection(): ElementRef[] {
    return this.engine?.selection() ?? [];
  }
  // Selects the top-level elements at these stacking-order indices.
  selectObjects(indices: number[]): void {
    this.engine?.selectByIndex(indices);
  }
  selectionScreenBounds(): ScreenBounds | null {
    return this.engine?.selectionScreenBounds() ?? null;
  }
  setScaleFromElement(element: ElementRef, realWidth: number, realHeight: number): void {
    this.engine?.setScaleFromIndex(element.index, realWidth, realHeight);
  }
  clearScale(): void {
    this.engine?.clearScale();
  }
  cancelTransient(): void {
    this.engine?.cancelTransient();
  }
  // The text being typed into on the canvas, or null.
  textEditView(): TextEditView | null {
    return this.engine?.textEditView() ?? null;
  }
  // Opens the label of the selected shape or connector for typing.
  editAttachedLabel(): void {
    this.engine?.editAttachedLabel();
    this.textField.sync();
  }
  detachLabel(): void {
    this.engine?.detachLabel();
  }
  // Flips loose snapping and gives its new state; turning it off takes the
  // snap guides and hint away.
  toggleSnap(): boolean {
    return this.engine?.toggleSnap() ?? false;
  }
  // The route of later arrows and of the selected ones, which are drawn
  // again along it in one undo step.
  setArrowRoute(route: string): void {
    this.engine?.setArrowRoute(route);
  }
  // The start or end cap of later arrows and of the selected ones.
  setArrowCap(which: "start" | "end", kind: string): void {
    this.engine?.setArrowCap(which, kind);
  }

  // --- frames, pictures, sticky notes and starters ---

  // Sets the name of the first selected element when it is a frame.
  setFrameName(name: string): void {
    this.content()?.setFrameName(name);
  }
  // The first selected frame's place in the slide order, or null.
  selectedFrameOrder(): FrameOrder | null {
    return this.content()?.selectedFrameOrder() ?? null;
  }
  // "up" one place earlier, "down" one later.
  moveFrameOrder(direction: "up" | "down"): void {
    this.content()?.moveFrameOrder(direction);
  }
  framesInOrder(): ElementRef[] {
    return this.content()?.framesInOrder() ?? [];
  }

  // Decodes the pictures and adds them in rows of three, at `point` (the
  // block's top-left, scene units) or centred on the view. Settles with the
  // count added (0 when the scene changed meanwhile), or rejects with the
  // reason when one of them cannot be decoded.
  addImages(sources: readonly MediaSourceInit[], point?: { x: number; y: number } | null): Promise<number> {
    const api = this.content();
    if (!api) return Promise.resolve(0);
    return new Promise<number>((resolve, reject) => {
      // The engine is given the pictures' keys; the data stays in the page.
      api.addImages(
        sources.map((s) => {
          const src = pictureStore.keyOf(s.src);
          return s.page === undefined ? { src, name: s.name } : { src, name: s.name, page: s.page };
        }),
        point ?? null,
        (error, count) => (error ? reject(new Error(error)) : resolve(count)),
      );
    });
  }
  setImageBorder(colour: string, width: number): void {
    this.content()?.setImageBorder(colour, width);
  }
  // The selected picture when exactly one is selected.
  selectedImage(): ElementRef | null {
    return this.content()?.selectedImage() ?? null;
  }
  imageDisplaySize(): { w: number; h: number } | null {
    return this.content()?.imageDisplaySize() ?? null;
  }
  // The selected picture's border and crop fractions.
  imageState(): ImageState | null {
    return this.content()?.imageState() ?? null;
  }
  setImageSize(w?: number | null, h?: number | null): void {
    this.content()?.setImageSize(w ?? null, h ?? null);
  }
  cropImage(crop: CropFractions): void {
    this.content()?.cropImage(crop);
  }

  noteText(note: ElementRef): string {
    return this.content()?.noteText(note.index) ?? "";
  }
  updateNoteText(note: ElementRef, text: string): void {
    this.content()?.updateNoteText(note.index, text);
  }
  recolorNote(note: ElementRef, colour: string): void {
    this.content()?.recolorNote(note.index, colour);
  }

  // Places a starter in the middle of the view.
  insertStarter(id: string, noteColour?: string): void {
    this.content()?.insertStarter(id, noteColour ?? null);
  }

  private content(): ContentApi | null {
    const engine = this.engine;
    if (!engine) return null;
    this.contentApi ??= engine.content();
    return this.contentApi;
  }

  // --- editing commands: each that changes the scene is one undo step ---

  private edit(name: string, args: Record<string, unknown> = {}): unknown {
    const engine = this.engine;
    if (!engine) return null;
    return JSON.parse(engine.edit(name, JSON.stringify(args), null)) as unknown;
  }

  // Commands that insert settle with the number of inserted elements, and
  // reject with the reason when the records could not be read.
  private insertion(name: string, args: Record<string, unknown> = {}): Promise<number> {
    const engine = this.engine;
    if (!engine) return Promise.resolve(0);
    return new Promise<number>((resolve, reject) => {
      engine.edit(name, JSON.stringify(args), (error, inserted) => (error ? reject(new Error(error)) : resolve(inserted)));
    });
  }

  deleteSelection(): void {
    this.edit("deleteSelection");
  }
  selectAll(): void {
    this.edit("selectAll");
  }
  group(): void {
    this.edit("group");
  }
  ungroup(): void {
    this.edit("ungroup");
  }
  // "front", "back", "forward" or "backward".
  zorder(mode: string): void {
    this.edit("zorder", { mode });
  }
  // How many selected elements align and distribute move (attached labels
  // and bound connectors follow their targets instead).
  layoutTargets(): number {
    return Number(this.edit("layoutTargets") ?? 0);
  }
  // "left", "right", "centerH", "top", "bottom" or "centerV".
  align(mode: string): void {
    this.edit("align", { mode });
  }
  // "horizontal" or "vertical".
  distribute(axis: string): void {
    this.edit("distribute", { axis });
  }
  // Scene units, whatever the zoom.
  nudge(dx: number, dy: number): void {
    this.edit("nudge", { dx, dy });
  }
  // "h" or "v".
  flipSelection(axis: string): void {
    this.edit("flipSelection", { axis });
  }
  copy(): void {
    this.edit("copy");
  }
  cut(): void {
    this.edit("cut");
  }
  // Whether the engine's own clipboard holds elements.
  hasClip(): boolean {
    return this.edit("hasClip") === true;
  }
  // The copied elements 16 right and down, or in place (Shift held when
  // not given).
  paste(inPlace?: boolean): Promise<number> {
    return this.insertion("paste", inPlace === undefined ? {} : { inPlace });
  }
  duplicateSelection(): Promise<number> {
    return this.insertion("duplicateSelection");
  }
  // Element records as new elements with fresh ids, shifted by the offset
  // (16, 16 when not given) or centred on the view.
  insertObjects(records: readonly Record<string, unknown>[], offset?: { x: number; y: number } | "center"): Promise<number> {
    return this.insertion("insertObjects", { records: pictureStore.keyedRecords(records), offset: offset ?? { x: 16, y: 16 } });
  }

  // The selection as element records with its attached labels and its
  // paint regions; none when nothing is selected.
  captureSelection(): Record<string, unknown>[] {
    const records = this.edit("captureSelection");
    return Array.isArray(records) ? pictureStore.fullRecords(records as Record<string, unknown>[]) : [];
  }

  // A PNG data URL of the selection; the empty text when nothing is
  // selected.
  selectionPreview(): string {
    const png = this.edit("selectionPreview");
    return typeof png === "string" ? png : "";
  }

  // What the page shows of the engine: the same object until a change
  // notification brings a new one.
  state(): EngineState {
    if (!this.engine) return closedState();
    this.cachedState ??= this.engine.state();
    return this.cachedState;
  }

  // Calls `listener` after every change notification of the engine with
  // the fields of the state that changed (none when only the scene's
  // content did); gives the function that stops it.
  subscribe(listener: (changes: ReadonlySet<EngineChange>) => void): () => void {
    if (!this.engine) return () => {};
    const own = (changes: ReadonlySet<EngineChange>) => listener(changes);
    this.subscribers.add(own);
    return () => {
      this.subscribers.delete(own);
    };
  }

  // Calls `listener` after every change the engine reports; gives the
  // function that stops it. A listener added twice is called once.
  on(listener: () => void): () => void {
    const known = this.listeners.get(listener);
    if (known) return known;
    const engine = this.engine;
    if (!engine) return () => {};
    const id = engine.on(() => guarded(listener));
    const off = () => {
      if (this.listeners.get(listener) !== off) return;
      this.listeners.delete(listener);
      this.engine?.off(id);
    };
    this.listeners.set(listener, off);
    return off;
  }

  // --- the scene ---

  // Replaces the scene with SceneJSON text; rejects with the reason when
  // nothing changed.
  loadSceneJSON(text: string): Promise<void> {
    const engine = this.engine;
    if (!engine) return Promise.reject(new Error("The drawing area is closed."));
    // Picture data stays in the page: the engine reads their keys.
    const keyed = pictureStore.keyedText(text);
    return new Promise<void>((resolve, reject) => {
      const done = (error: string) => {
        if (error) {
          reject(new Error(error));
          return;
        }
        const unshown = engine.unshownCount();
        if (unshown > 0) guarded(this.onUnshown, unshown);
        resolve();
      };
      if (keyed.length <= INPUT_PART_UNITS) {
        const bytes = encoder.encode(keyed);
        engine.inputBuffer(bytes.length).set(bytes);
        engine.loadInput(bytes.length, done);
        return;
      }
      // A large text goes in parts, each read as it comes: neither its
      // UTF-8 bytes nor its values are ever held whole.
      for (let at = 0; at < keyed.length; ) {
        let end = Math.min(keyed.length, at + INPUT_PART_UNITS);
        // A character of two code units stays in one part.
        const last = keyed.charCodeAt(end - 1);
        if (end < keyed.length && last >= 0xd800 && last <= 0xdbff) end--;
        const { written } = encoder.encodeInto(keyed.substring(at, end), engine.inputBuffer(INPUT_PART_UNITS * 3));
        engine.inputPart(written);
        at = end;
      }
      engine.loadInputParts(done);
    });
  }

  // A blank scene in place of the current one (queued like a load).
  loadBlankScene(): Promise<void> {
    const engine = this.engine;
    if (!engine) return Promise.reject(new Error("The drawing area is closed."));
    return new Promise<void>((resolve, reject) => {
      engine.loadBlankScene((error) => (error ? reject(new Error(error)) : resolve()));
    });
  }

  clearScene(): void {
    this.engine?.clearScene();
  }

  commit(): void {
    this.engine?.commit();
  }

  canUndo(): boolean {
    return this.engine?.canUndo() ?? false;
  }

  canRedo(): boolean {
    return this.engine?.canRedo() ?? false;
  }

  // Undo and redo run one after another with loads; each settles when its
  // step has run, and rejects with the reason when it failed.
  undo(): Promise<void> {
    return this.historyStep((engine, done) => engine.undo(done));
  }

  redo(): Promise<void> {
    return this.historyStep((engine, done) => engine.redo(done));
  }

  private historyStep(run: (engine: Engine, done: (error: string) => void) => void): Promise<void> {
    const engine = this.engine;
    if (!engine) return Promise.resolve();
    return new Promise<void>((resolve, reject) => run(engine, (error) => (error ? reject(new Error(error)) : resolve())));
  }

  // A region of the scene (scene units) drawn at `multiplier` into a PNG
  // data URL, over the canvas background set for the call.
  renderRegionPng(region: { left: number; top: number; width: number; height: number }, multiplier: number, background = "transparent"): string {
    const engine = this.engine;
    if (!engine) return "data:image/png;base64,";
    const before = engine.canvasBackground();
    engine.setCanvasBackground(background);
    try {
      return engine.renderRegionPng(region.left, region.top, region.width, region.height, multiplier);
    } finally {
      engine.setCanvasBackground(before);
    }
  }

  // The display list renderRegionPng would draw, kept to be drawn later
  // (rasterizeInSlices); null when the engine drew nothing.
  captureRegion(region: { left: number; top: number; width: number; height: number }, multiplier: number, background = "transparent"): RasterJob | null {
    if (!this.engine) return null;
    return this.platform.captureRaster(() => this.renderRegionPng(region, multiplier, background));
  }

  // The same kept list made in steps of `sliceMs`, each in a task of its
  // own, so that input goes on; null when the engine drew nothing, the
  // scene changed meanwhile or `cancelled` answered true.
  async captureRegionInSlices(
    region: { left: number; top: number; width: number; height: number },
    multiplier: number,
    background = "transparent",
    cancelled: () => boolean = () => false,
    sliceMs = SLICE_MS,
  ): Promise<RasterJob | null> {
    const engine = this.engine;
    if (!engine) return null;
    const before = engine.canvasBackground();
    engine.setCanvasBackground(background);
    try {
      engine.beginRegionRender(region.left, region.top, region.width, region.height, multiplier);
    } finally {
      engine.setCanvasBackground(before);
    }
    for (;;) {
      let state = -1;
      const job = this.platform.captureRaster(() => void (state = engine.stepRegionRender(sliceMs)));
      if (state === 1) return job;
      if (state < 0) return null;
      await nextTask();
      if (this.engine !== engine) return null;
      if (cancelled()) {
        engine.dropRegionRender();
        return null;
      }
    }
  }

  // The scene as SceneJSON text in UTF-8, a copy of its own, with the
  // pictures' data.
  sceneBytes(): Uint8Array {
    const engine = this.engine;
    if (!engine) return new Uint8Array();
    // The engine's array is the page's own.
    return pictureStore.fullBytes(engine.serializeBytes()).bytes;
  }

  // The same bytes, written by the last commit when nothing changed since,
  // with the byte offset at which the records begin and the one at which
  // each ends; copies of their own, taken from the engine in steps of
  // `sliceMs`, each in a task of its own (null when `cancelled` answered
  // true between two of them).
  // `bytes` name pictures by their keys (`pictures` says whether any is
  // named; see withPictures); `full` makes the same text with the
  // pictures' data, as it is stored, in steps (null when cancelled).
  async sceneTextParts(
    cancelled: () => boolean = () => false,
    sliceMs = SLICE_MS,
  ): Promise<{ bytes: Uint8Array; ends: Uint32Array | null; pictures: boolean; full: (cancelled?: () => boolean) => Promise<Uint8Array | null> } | null> {
    const engine = this.engine;
    if (!engine) return { bytes: new Uint8Array(), ends: null, pictures: false, full: async () => new Uint8Array() };
    const bytes = new Uint8Array(engine.beginSceneText());
    const ends = engine.committedRecordEnds().slice();
    let at = 0;
    let sliceEnd = performance.now() + sliceMs;
    for (;;) {
      const part = engine.sceneTextPart();
      if (part.length === 0) break;
      bytes.set(part, at);
      at += part.length;
      if (performance.now() < sliceEnd) continue;
      await nextTask();
      if (this.engine !== engine || cancelled()) return null;
      sliceEnd = performance.now() + sliceMs;
    }
    return {
      bytes,
      ends,
      pictures: pictureStore.hasKeys(bytes),
      full: (cancelled) => pictureStore.fullBytesInSlices(bytes, cancelled),
    };
  }

  // The scene as stored, in UTF-8, its pictures named by their keys: a
  // copy of its own, made from the records the last commit wrote when
  // nothing changed since.
  // Made in slices, each a task of its own.
  async storedSceneBytes(): Promise<Uint8Array> {
    return (await this.sceneTextParts())?.bytes ?? new Uint8Array();
  }

  // The length in bytes of the scene's text as it is stored, with the
  // pictures' data, as the last commit wrote it.
  storedSceneSize(): number {
    const engine = this.engine;
    return engine ? pictureStore.storedLength(engine.committedSceneBytes()) : 0;
  }

  // The scene as it is now, kept by the engine, as the value a stored
  // record holds for it (kept_scene.ts), with the length of its text as
  // stored; null without an engine. The value reads its records from the
  // engine whenever it is read, until settleKeptScene reads them into it
  // (as the drawing area's end does).
  keptScene(): { value: KeptSceneValue; bytes: number } | null {
    const engine = this.engine;
    if (!engine) return null;
    const kept = keptSceneValue(engine, () => this.engine === engine);
    for (const ref of this.keptValues) if (!isKeptScene(ref.deref())) this.keptValues.delete(ref);
    this.keptValues.add(new WeakRef(kept.value));
    return kept;
  }

  // A scene value read from text whose pictures are named by their keys,
  // with the pictures' data in their place (shared texts, not copies).
  withPictures<T>(scene: T): T {
    return pictureStore.fullRecords(scene);
  }

  // The scene as SceneJSON text, with the pictures' data.
  serialize(): string {
    return pictureStore.fullText(this.keyedSceneText());
  }

  // The engine's text, the pictures named by their keys.
  private keyedSceneText(): string {
    const engine = this.engine;
    if (!engine) return "";
    return decoder.decode(engine.serializeBytes());
  }

  toSceneJSON(): { objects: Record<string, unknown>[]; [key: string]: unknown } {
    const text = this.keyedSceneText();
    // The data URLs are the page's own texts, shared, not copied.
    return text ? pictureStore.fullRecords(JSON.parse(text) as { objects: Record<string, unknown>[] }) : { objects: [] };
  }

  // --- drawing ---

  // Sizes both canvases to the host and draws at once.
  resize(): void {
    const engine = this.engine;
    if (!engine) return;
    const w = this.host.clientWidth;
    const h = this.host.clientHeight;
    const dpr = this.platform.devicePixelRatio();
    const backingWidth = Math.round(w * dpr);
    const backingHeight = Math.round(h * dpr);
    for (const canvas of [this.canvas, this.gridCanvas]) {
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
      if (canvas.width !== backingWidth) canvas.width = backingWidth;
      if (canvas.height !== backingHeight) canvas.height = backingHeight;
    }
    this.cssWidth = w;
    this.cssHeight = h;
    this.dpr = dpr;
    this.platform.refreshHostRect();
    // Repaints the grid through the platform.
    engine.resize();
    this.renderNow();
  }

  // Draws a frame now instead of at the next animation frame.
  renderNow(): void {
    if (this.frameRequest) {
      cancelAnimationFrame(this.frameRequest);
      this.frameRequest = 0;
    }
    this.drawFrame(undefined);
  }

  // The longer side in pixels of each picture's copy drawn now, for tests:
  // a picture shown small is drawn from a small copy, made after a frame
  // has shown it at that size.
  shownPictureSides(): number[] {
    return pictureStore.shownSides();
  }

  // The canvases of the scene layer and their pixels, for the benchmarks.
  layerMemory(): LayerMemory {
    return this.layer.memory();
  }

  frameStats(): FrameStatsSnapshot {
    return this.stats.snapshot(this.layer.renders, this.layer.complete, this.frameRequest !== 0);
  }

  resetFrameStats(): void {
    this.stats.reset(this.layer.renders);
  }

  // The engine module aborted: nothing calls into it again. The drawing
  // area keeps its last picture and takes no more input; every read gives
  // the value of a closed drawing area.
  abandon(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.controller.abort();
    this.resizeObserver?.disconnect();
    if (this.frameRequest) cancelAnimationFrame(this.frameRequest);
    this.frameRequest = 0;
    this.listeners.clear();
    this.subscribers.clear();
    this.stopPictures();
    this.engine = null;
    this.contentApi = null;
    this.cachedState = null;
    this.platform.onRenderRequest(() => {});
  }

  // Removes the drawing area's elements and listeners and frees the engine.
  // The grid canvas belongs to the caller and stays.
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.snapHint.remove();
    this.textField.dispose();
    this.controller.abort();
    this.resizeObserver?.disconnect();
    if (this.frameRequest) cancelAnimationFrame(this.frameRequest);
    this.frameRequest = 0;
    this.listeners.clear();
    this.subscribers.clear();
    this.stopPictures();
    this.cachedState = null;
    // The scene values the engine keeps records for read them in first.
    for (const ref of this.keptValues) settleKeptScene(ref.deref());
    this.keptValues.clear();
    const engine = this.engine;
    this.engine = null;
    this.contentApi?.delete();
    this.contentApi = null;
    if (engine) {
      engine.dispose();
      engine.delete();
    }
    this.platform.onRenderRequest(() => {});
    this.canvas.remove();
    this.layer.release();
  }

  private scheduleFrame(): void {
    if (this.disposed || this.frameRequest) return;
    this.frameRequest = requestAnimationFrame((time) => {
      this.frameRequest = 0;
      this.drawFrame(time);
    });
  }

  private drawFrame(animationTime: number | undefined): void {
    const engine = this.engine;
    if (!engine) return;
    const start = performance.now();
    try {
      // Where the drawing area lies, read while the page's layout is due
      // anyway.
      this.platform.refreshHostRect();
      const ctx = this.canvas.getContext("2d");
      if (!ctx) return;
      const dpr = this.dpr;
      const pictures = (handle: number) => this.platform.picture(handle);
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
      // Tiles ahead of the view still to be drawn: another frame.
      if (this.layer.paint(ctx, engine, this.cssWidth, this.cssHeight, dpr, pictures)) this.scheduleFrame();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      engine.renderOverlay(dpr);
      const strings = engine.overlayStrings();
      const ops = engine.overlayOps();
      replayDisplayList(ctx, ops, strings, pictures);
      // The text field follows its text through zooms, pans and growth.
      this.textField.sync();
    } finally {
      this.stats.record(start, performance.now(), animationTime);
    }
  }

  // One callbacks object for the engine's whole life; it forwards to the
  // properties as they are when the engine calls.
  private installCallbacks(engine: Engine): void {
    const callbacks: Required<EngineCallbacks> = {
      onCursor: (x, y) => guarded(this.onCursor, x, y),
      onGeom: () => guarded(this.onGeom),
      onContextMenu: (x, y, element) => guarded(this.onContextMenu, x, y, element),
      onHoverDims: (label, x, y) => guarded(this.onHoverDims, label, x, y),
      onColorUsed: (colour) => guarded(this.onColorUsed, colour),
      onEditNote: (note) => guarded(this.onEditNote, note),
      onSaveBlock: () => guarded(this.onSaveBlock),
      onTextEdit: () => guarded(() => this.textField.sync()),
    };
    engine.setCallbacks(callbacks);
  }

  private pointerInput(e: MouseEvent): PointerInputInit {
    const rect = this.canvas.getBoundingClientRect();
    const p = e as Partial<PointerEvent>;
    return {
      clientX: e.clientX,
      clientY: e.clientY,
      localX: e.clientX - rect.left,
      localY: e.clientY - rect.top,
      button: e.button,
      buttons: e.buttons,
      shift: e.shiftKey,
      ctrl: e.ctrlKey,
      meta: e.metaKey,
      alt: e.altKey,
      pointerType: p.pointerType || "mouse",
      isPrimary: p.isPrimary ?? true,
      pressure: p.pressure ?? 0.5,
    };
  }

  // Every listener goes with the one abort signal, so dispose() takes them
  // all away. The handlers hold the engine they were bound to.
  private bindEvents(engine: Engine): void {
    const signal = this.controller.signal;
    const canvas = this.canvas;
    const win = this.host.ownerDocument.defaultView ?? window;
    const doc = this.host.ownerDocument;

    canvas.addEventListener(
      "pointerdown",
      (e) => {
        try {
          canvas.setPointerCapture(e.pointerId);
        } catch {
          // The pointer is no longer active; the press still counts.
        }
        if (engine.pointerDown(this.pointerInput(e))) e.preventDefault();
      },
      { signal },
    );
    canvas.addEventListener(
      "pointermove",
      (e) => {
        if (engine.pointerMove(this.pointerInput(e))) e.preventDefault();
      },
      { signal },
    );
    const up = (e: PointerEvent) => {
      if (engine.pointerUp(this.pointerInput(e))) e.preventDefault();
    };
    canvas.addEventListener("pointerup", up, { signal });
    canvas.addEventListener("pointercancel", up, { signal });
    canvas.addEventListener("dblclick", (e) => engine.doubleClick(this.pointerInput(e)), { signal });
    canvas.addEventListener(
      "wheel",
      (e) => {
        e.preventDefault();
        e.stopPropagation();
        const rect = canvas.getBoundingClientRect();
        engine.wheel(wheelPixels(e.deltaY, e.deltaMode, win.innerHeight), e.clientX - rect.left, e.clientY - rect.top);
      },
      { signal, passive: false },
    );
    canvas.addEventListener("contextmenu", (e) => e.preventDefault(), { signal });

    const keyInput = (e: KeyboardEvent, inField: boolean): KeyInputInit => ({
      key: e.key,
      ctrl: e.ctrlKey,
      meta: e.metaKey,
      shift: e.shiftKey,
      alt: e.altKey,
      inField,
    });
    win.addEventListener(
      "keydown",
      (e) => {
        if (this.keysOff) return;
        if (engine.keyDown(keyInput(e, keepsDrawingKeys(e.target)))) e.preventDefault();
      },
      { signal },
    );
    win.addEventListener("keyup", (e) => engine.keyUp(keyInput(e, false)), { signal });
    win.addEventListener("blur", () => engine.blur(), { signal });
    doc.addEventListener(
      "visibilitychange",
      () => {
        if (doc.visibilityState === "hidden") engine.blur();
      },
      { signal },
    );
    win.addEventListener("resize", () => this.resize(), { signal });
    win.addEventListener("scroll", () => this.platform.refreshHostRect(), { signal, capture: true, passive: true });
    // Tiles drawn before a font face arrived show the face they had.
    doc.fonts?.addEventListener?.(
      "loadingdone",
      () => {
        this.layer.invalidate();
        this.scheduleFrame();
      },
      { signal },
    );

    // A middle-button press pans; it must not start the browser's
    // auto-scroll.
    const noAutoScroll = (e: MouseEvent) => {
      if (e.button === 1) e.preventDefault();
    };
    this.host.addEventListener("pointerdown", noAutoScroll, { signal, capture: true });
    this.host.addEventListener("mousedown", noAutoScroll, { signal, capture: true });
  }

  // Two-finger pinch and pan on touch screens.
  private bindTouch(engine: Engine): void {
    const signal = this.controller.signal;
    const host = this.host;
    const points = (list: TouchList): TouchPoint[] => Array.from(list, (t) => [t.clientX, t.clientY] as TouchPoint);
    const start = (e: TouchEvent) => {
      const at = host.getBoundingClientRect();
      if (engine.touchStart(points(e.touches), at.left, at.top)) e.preventDefault();
    };
    const move = (e: TouchEvent) => {
      const at = host.getBoundingClientRect();
      if (engine.touchMove(points(e.touches), at.left, at.top)) e.preventDefault();
    };
    const end = (e: TouchEvent) => {
      const at = host.getBoundingClientRect();
      engine.touchEnd(points(e.touches), at.left, at.top);
    };
    host.addEventListener("touchstart", start, { signal, passive: false });
    host.addEventListener("touchmove", move, { signal, passive: false });
    host.addEventListener("touchend", end, { signal, passive: false });
    host.addEventListener("touchcancel", end, { signal, passive: false });
  }
}
