// The engine as the page sees it: the emscripten module that
// build/wasm/qsengine.mjs makes, and the platform object the engine calls
// back into for what only the page can give.

// What the engine asks of the page. One object per SceneView or Engine.
export interface EnginePlatform {
  // Epoch milliseconds.
  now(): number;
  // Monotonic milliseconds.
  monotonicMs(): number;
  // `count` cryptographically random bytes.
  randomBytes(count: number): Uint8Array;
  // Advance width in px of `text` set in the CSS font shorthand `font`.
  measureText(font: string, text: string): number;
  // The extended grapheme clusters of `text`, in order.
  graphemes(text: string): string[];
  // The same for a whole text at once: `units` holds the text's UTF-16
  // code units; the length of each grapheme, in code units, goes into
  // `out` in order, and the count of graphemes is the answer. Both arrays
  // are views into wasm memory, valid during the call only. Without it
  // the engine calls graphemes().
  graphemeLengths?(units: Uint16Array, out: Uint32Array): number;
  // Advances of graphemes set in `font`, given one after another in
  // `units` (UTF-16 code units) with their lengths in `lengths`, into
  // `out`; views as above. Without it the engine calls measureText() for
  // each.
  measureGraphemes?(font: string, units: Uint16Array, lengths: Uint32Array, out: Float64Array): void;
  // Decodes a picture data URL; answers later through
  // EngineModule.pictureDecoded with the same request id.
  decodePicture(requestId: number, dataUrl: string): void;
  // The engine no longer refers to the picture with this handle.
  releasePicture(handle: number): void;
  // Asks for a render at the next animation frame.
  requestRender(): void;
}

// A scene held by the engine. Frees its wasm memory only through delete().
export interface SceneView {
  // Replaces the scene with the SceneJSON text. `done` runs once, possibly
  // later (pictures decode asynchronously), with "" on success or a
  // sentence saying what is wrong.
  load(sceneJsonText: string, done: (error: string) => void): void;
  // A buffer of `size` bytes in wasm memory for UTF-8 SceneJSON text, then
  // loadInput reads its first `length` bytes as load does. Large scenes
  // cross quicker this way than as a string (see loadSceneText).
  inputBuffer(size: number): Uint8Array;
  loadInput(length: number, done: (error: string) => void): void;
  // The scene as SceneJSON text.
  serialize(): string;
  // The same as UTF-8 bytes, an array of its own.
  serializeBytes(): Uint8Array;
  objectCount(): number;
  // Builds the display list for the base matrix (viewport × device pixel
  // ratio). The list starts with a Transform op of that matrix and a
  // MarkBase op, so it is replayed on a context whose transform is the
  // identity.
  render(a: number, b: number, c: number, d: number, e: number, f: number): void;
  // A view into wasm memory: valid only until the next engine call.
  displayOps(): Float64Array;
  displayStrings(): string[];
  delete(): void;
}

export interface SceneViewConstructor {
  new (platform: EnginePlatform): SceneView;
}

// What the interactive engine asks of the page on top of EnginePlatform.
// The engine calls several of these synchronously from inside its
// constructor and from inside other engine calls.
export interface HostRect {
  // The host element's position in the window's client coordinates.
  left: number;
  top: number;
  // Its client width and height in CSS pixels.
  width: number;
  height: number;
}

export interface InteractivePlatformMethods {
  // The CSS cursor the drawing area shows.
  setCursor(name: string): void;
  hostRect(): HostRect;
  // Device pixels per CSS pixel.
  devicePixelRatio(): number;
  // Shows the snap hint at (x, y) CSS pixels from the host's top-left
  // corner with a label, or hides it.
  showSnapHint(visible: boolean, x: number, y: number, label: string): void;
  // Repaints the grid canvas with a display list in its device pixels. The
  // ops are a view into wasm memory, valid only during the call.
  paintGrid(ops: Float64Array, strings: string[]): void;
  // Draws a display list on a fresh transparent picture of width × height
  // pixels and gives its PNG data URL. The ops are valid only during the
  // call; a list with a number (partsId, 0 for none) follows the ops that
  // rasterizePart was handed under that number.
  rasterizePng(ops: Float64Array, strings: string[], width: number, height: number, partsId?: number): string;
  // The first ops of a list the engine makes in parts, the next part each
  // call (valid only during the call), under the list's number;
  // dropRasterParts lets go of those of a list that will not be finished.
  rasterizePart?(ops: Float64Array, partsId: number): void;
  dropRasterParts?(partsId: number): void;
}

export interface InteractivePlatform extends EnginePlatform, InteractivePlatformMethods {}

// The outline options of clouds, block arrows, chevrons and ribbons.
export interface DiagramOptions {
  variant: "block" | "chevron" | "ribbon" | string;
  head: number;
  shaft: number;
  cloud: "cloud" | "thought" | string;
}

// The drawing style the tools draw with, as the engine writes it.
export type DrawingStyle = Record<string, unknown>;

// What the page shows of the engine, as one value.
export interface EngineState {
  tool: string; // the engine's ToolId
  zoom: number;
  count: number; // element count as the status bar shows it
  selection: ElementRef[]; // as the current selection getter gives it
  canUndo: boolean;
  canRedo: boolean;
  viewOnly: boolean;
  scaleSet: boolean; // a scale reference is set
  sceneRevision: number;
  style: DrawingStyle; // as the current style getter gives it
}

export type EngineChange = keyof EngineState;

// An element as the engine names it to the page: its place in the stacking
// order, its qsId and its qsKind ("" when it has none).
export interface ElementRef {
  index: number;
  id: string;
  kind: string;
}

// One pointer input. localX/localY are CSS pixels from the interactive
// canvas's top-left corner.
export interface PointerInputInit {
  clientX: number;
  clientY: number;
  localX: number;
  localY: number;
  // The button that changed: 0 left, 1 middle, 2 right.
  button: number;
  // Held buttons: 1 left, 2 right, 4 middle.
  buttons: number;
  shift: boolean;
  ctrl: boolean;
  meta: boolean;
  alt: boolean;
  pointerType: string;
  isPrimary: boolean;
  pressure: number;
}

export interface KeyInputInit {
  key: string;
  ctrl: boolean;
  meta: boolean;
  shift: boolean;
  alt: boolean;
  // The key went to a field, an editable element or a dialog.
  inField: boolean;
}

// A touch point's client position.
export type TouchPoint = [clientX: number, clientY: number];

export interface ScaleReference {
  // Real-world units per scene unit, across and down.
  rx: number;
  ry: number;
}

// The selection's box in the window's client pixels.
export interface ScreenBounds {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

// What Engine.setCallbacks reads. The engine looks at which of these are
// functions once, when setCallbacks is called.
export interface EngineCallbacks {
  onCursor?(sceneX: number, sceneY: number): void;
  onGeom?(): void;
  onContextMenu?(clientX: number, clientY: number, element: ElementRef | null): void;
  onHoverDims?(label: string | null, clientX: number, clientY: number): void;
  onColorUsed?(colour: string): void;
  onEditNote?(note: ElementRef | null): void;
  onSaveBlock?(): void;
  onTextEdit?(): void;
}

// The text being typed into, as the page lays its text field over it.
export interface TextEditView {
  text: string;
  font: string;
  family: string;
  fontSize: number;
  // Pixels of the text's own plane from one line to the next.
  lineHeight: number;
  width: number;
  height: number;
  wraps: boolean;
  breakAnywhere: boolean;
  align: string;
  colour: string;
  // From the text's own plane (origin at its centre) to CSS pixels of the
  // drawing area: a, b, c, d, e, f.
  matrix: [number, number, number, number, number, number];
  selectAll: boolean;
  // A new number for every editing session.
  session: number;
}

// The drawing engine as bound in engine/wasm/bindings.cpp. Frees its wasm
// memory only through delete().
export interface Engine {
  setCallbacks(callbacks: EngineCallbacks): void;
  // Adds a change listener; off() takes the id it gives.
  on(listener: () => void): number;
  off(id: number): void;
  // The same for a listener told, with every change notification, which
  // fields of the state changed and the state itself.
  subscribe(listener: (changes: EngineChange[], state: EngineState) => void): number;
  // The state as of the last notification.
  state(): EngineState;

  // --- input; the booleans say whether to cancel the event's default ---
  pointerDown(e: PointerInputInit): boolean;
  pointerMove(e: PointerInputInit): boolean;
  pointerUp(e: PointerInputInit): boolean;
  doubleClick(e: PointerInputInit): void;
  // deltaY in CSS pixels; the point in canvas pixels.
  wheel(deltaY: number, localX: number, localY: number): void;
  keyDown(e: KeyInputInit): boolean;
  keyUp(e: KeyInputInit): void;
  blur(): void;
  touchStart(touches: TouchPoint[], hostLeft: number, hostTop: number): boolean;
  touchMove(touches: TouchPoint[], hostLeft: number, hostTop: number): boolean;
  touchEnd(touches: TouchPoint[], hostLeft: number, hostTop: number): void;

  // --- state ---
  tool(): string;
  viewOnly(): boolean;
  gridMode(): string;
  gridSize(): number;
  background(): string;
  // The drawing style as JSON text.
  style(): string;
  // An engine setting by name: its value (null for no such setting), and
  // whether the setting took a new value.
  setting(name: string): unknown;
  setSetting(name: string, value: unknown): boolean;
  sceneRevision(): number;
  scale(): ScaleReference | null;
  setScale(scale: ScaleReference | null): void;
  getZoom(): number;
  // The viewport transform [a, b, c, d, e, f]: canvas pixels from scene units.
  viewport(): number[];
  count(): number;
  // Records of the scene that could not be built: kept, not shown.
  unshownCount(): number;
  historyLength(): number;
  // Changes whenever the scene's content changes; a pan or zoom leaves it.
  sceneVersion(): number;
  selection(): ElementRef[];
  cursor(): string;
  selectionScreenBounds(): ScreenBounds | null;
  // [left, top, width, height] in scene units, or null for an empty scene.
  contentBounds(): [number, number, number, number] | null;

  // --- operations ---
  setTool(id: string): void;
  setViewOnly(on: boolean): void;
  // Some fields of the drawing style as JSON text.
  setStyle(partialJson: string): void;
  diagramOptions(): string;
  setDiagramOptions(partialJson: string): void;
  // Whether the stroke colour was switched to suit the paper.
  setBackground(paper: string): boolean;
  setGrid(mode: string, size: number): void;
  setZoom(zoom: number): void;
  resetZoom(): void;
  fitAll(): void;
  // Reads the host size again and repaints the grid.
  resize(): void;
  drawGrid(): void;
  cancelTransient(): void;
  toggleSnap(): boolean;
  // The route of later arrows and of the selected ones; one undo step.
  setArrowRoute(route: string): void;
  // The start cap ("start") or end cap of later arrows and of the selected
  // ones; one undo step when an arrow is selected.
  setArrowCap(which: string, kind: string): void;
  textEditView(): TextEditView | null;
  setEditedText(text: string): void;
  endTextEditing(): void;
  editAttachedLabel(): void;
  detachLabel(): void;
  selectByIndex(indices: number[]): void;
  setScaleFromIndex(index: number, realWidth: number, realHeight: number): void;
  clearScale(): void;

  // --- the scene and its history ---
  // Replaces the scene; `done` runs once, possibly later, with "" on
  // success or why nothing changed.
  loadSceneJSON(text: string, done: (error: string) => void): void;
  // Replaces the scene with an empty one, as loadSceneJSON does.
  loadBlankScene(done: (error: string) => void): void;
  clearScene(): void;
  canUndo(): boolean;
  canRedo(): boolean;
  // Step back or forward in the history; `done` as for loadSceneJSON.
  undo(done: (error: string) => void): void;
  redo(done: (error: string) => void): void;
  historyPosition(): number;
  // Records the scene as it is now in the history.
  commit(): void;
  // The colour painted under region renders ("transparent" for none).
  setCanvasBackground(colour: string): void;
  canvasBackground(): string;
  // A region in scene units (a width or height of 0 stands for the
  // canvas's) drawn at `multiplier` into a PNG data URL.
  renderRegionPng(left: number, top: number, width: number, height: number, multiplier: number): string;
  // The same made in steps: each step draws for about `budgetMs` and gives
  // 0 while more is to draw, 1 when it handed the list to rasterizePng, -1
  // when the scene changed since the begin (the render is dropped).
  beginRegionRender(left: number, top: number, width: number, height: number, multiplier: number): void;
  stepRegionRender(budgetMs: number): number;
  dropRegionRender(): void;
  // A buffer of `size` bytes in wasm memory for UTF-8 SceneJSON text, valid
  // until the next engine call; loadInput reads its first `length` bytes as
  // loadSceneJSON does.
  inputBuffer(size: number): Uint8Array;
  loadInput(length: number, done: (error: string) => void): void;
  // The same with the text given a part at a time: each part written into
  // the input buffer is read by inputPart at once, then loadInputParts
  // loads what was read.
  inputPart(length: number): void;
  loadInputParts(done: (error: string) => void): void;
  serialize(): string;
  // The same as UTF-8 bytes, an array of its own.
  serializeBytes(): Uint8Array;
  // The same bytes, taken from the records the last commit, load or
  // history step wrote when the scene has not changed since; then
  // committedRecordEnds gives the byte offset at which the records begin
  // and the one at which each ends (a view valid until the next call).
  committedSceneBytes(): Uint8Array;
  committedRecordEnds(): Uint32Array;
  // The same text in parts: beginSceneText gives its length in bytes (and
  // sets what committedRecordEnds gives), then each sceneTextPart the next
  // part, a view valid until the next call, and an empty one at the end.
  beginSceneText(): number;
  sceneTextPart(): Uint8Array;
  // Scenes kept as they were written: keepScene keeps the text
  // committedSceneBytes would give now under a number (the records are
  // shared with the scene and its history), keptSceneBytes gives that text
  // in an array of its own (empty for a number not kept), dropKeptScene
  // lets it go; keptSceneSize is the length of that text in bytes.
  // sceneFrame is the text of a scene without elements.
  keepScene(): number;
  keptSceneBytes(id: number): Uint8Array;
  keptSceneSize(id: number): number;
  dropKeptScene(id: number): void;
  sceneFrame(): string;
  // Where the engine's memory goes, by kind, as JSON (see the README).
  memoryReport(): string;

  // --- drawing ---
  // The scene for a region in CSS pixels of the interactive canvas under
  // the current viewport; its top-left lands on device pixel (0, 0).
  renderScene(left: number, top: number, width: number, height: number, dpr: number): void;
  // The selection frame, handles and rubber band in device pixels of the
  // interactive canvas; also places the snap hint.
  renderOverlay(dpr: number): void;
  // Views into wasm memory: valid only until the next engine call.
  sceneOps(): Float64Array;
  sceneStrings(): string[];
  // A hash of the last renderScene's list, a whole number below 2^53:
  // lists of equal hashes draw the same.
  sceneHash(): number;
  overlayOps(): Float64Array;
  overlayStrings(): string[];

  // --- editing commands ---
  // Runs a command by name with its arguments as JSON text; gives its
  // result as JSON text. Commands that insert call `done` with the empty
  // text and the number of inserted elements, or with why they failed.
  edit(name: string, argsJson: string, done: ((error: string, inserted: number) => void) | null): string;

  dispose(): void;
  delete(): void;
  // Frames, pictures, sticky notes and starters of this engine; the object
  // is freed with delete() before the engine is.
  content(): ContentApi;
}

// A frame's place in the slide order.
export interface FrameOrder {
  index: number;
  total: number;
}

// One picture for addImages: a data URL of its bytes, its file name and,
// for a rendered PDF page, its 1-based page number.
export interface MediaSourceInit {
  src: string;
  name: string;
  page?: number;
}

export interface CropFractions {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

// The selected picture's border and crop as the picture rows show them.
export interface ImageState {
  colour: string; // "" without a border
  width: number;
  crop: CropFractions | null;
}

export interface ContentApi {
  setFrameName(name: string): void;
  selectedFrameOrder(): FrameOrder | null;
  moveFrameOrder(direction: string): void;
  framesInOrder(): ElementRef[];
  // `done` runs once every source has answered: "" and the count of
  // pictures added (0 when the batch was dropped), or the reason.
  addImages(sources: MediaSourceInit[], point: { x: number; y: number } | null, done: (error: string, count: number) => void): void;
  setImageBorder(colour: string, width: number): void;
  selectedImage(): ElementRef | null;
  imageDisplaySize(): { w: number; h: number } | null;
  imageState(): ImageState | null;
  setImageSize(w: number | null, h: number | null): void;
  cropImage(crop: CropFractions): void;
  // Notes by their stacking index.
  noteText(index: number): string;
  updateNoteText(index: number, text: string): void;
  recolorNote(index: number, colour: string): void;
  insertStarter(id: string, noteColour: string | null): void;
  delete(): void;
}

// Each method of InteractivePlatformMethods is optional to the engine: it
// goes without what the platform object lacks.
export interface EngineConstructor {
  new (platform: EnginePlatform & Partial<InteractivePlatformMethods>): Engine;
}

export interface EngineModule {
  // The shortest text that reads back as x, as String(x) gives it.
  numberText(x: number): string;
  // x with `decimals` digits after the point, as x.toFixed(decimals) gives it.
  fixedText(x: number, decimals: number): string;
  // The answer to EnginePlatform.decodePicture: handle -1 when the data was
  // no picture.
  pictureDecoded(requestId: number, handle: number, width: number, height: number): void;
  // The same answer with the picture's alpha mask: `cells` columns x rows,
  // row by row, 1 where some pixel is visible; empty for an opaque one.
  pictureMaskDecoded?(requestId: number, handle: number, width: number, height: number, columns: number, rows: number, cells: Uint8Array): void;
  // The engine's tool names, in its tool table's order.
  toolNames(): string[];
  SceneView: SceneViewConstructor;
  Engine: EngineConstructor;
}

// The options the emscripten factory takes that the page uses.
export interface EngineModuleOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
  locateFile?: (path: string, scriptDirectory: string) => string;
  // Called when the module aborts (out of memory, a failed check): from
  // then on it must not be called again.
  onAbort?: (what: unknown) => void;
}

export type EngineModuleFactory = (options?: EngineModuleOptions) => Promise<EngineModule>;
