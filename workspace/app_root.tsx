// The workspace root: the one component of the page. It owns the drawing
// engine, keeps every overlay flag in the root store (root_state.ts), and
// holds the handlers the chrome and the panels call. The scene session
// writes to the same store and follows the engine's changes itself.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import {
  BlockUndoBar,
  CommandMenu,
  LibraryPanel,
  SAVE_BLOCK_TITLE,
  SAVE_BLOCK_WIDTH,
  SaveBlockForm,
  ShortcutHelp,
  addStarter,
  blockActions,
  buildCommandList,
  handleWorkspaceKeyDown,
  handleWorkspacePaste,
  type CommandHost,
  type KeyMapHost,
  type PasteHost,
} from "../commands";
import {
  DIALOG_TITLE,
  DIALOG_WIDTH,
  ExportDialog,
  PaperWindowChooser,
  copyPng,
  downloadExport,
  exportModule,
  runExport,
  runFramesExport,
  runPrint,
  type ExportHost,
  type ExportMode,
  type PrintSettings,
  type SceneRect,
} from "../export";
import { PdfImportDialog, insertMedia, listenForCanvasDrops, listenForNativeDrops, mediaAccept, pickMedia, placePdfPages, takeChosenMedia, type MediaHost, type PdfImportRequest } from "../import";
import { PropertiesPanel, ToolStrip, createToolMemory, rememberColour, selectTool, selectionSnapshot, type ToolMemoryHost } from "../properties";
import {
  DeleteSceneDialog,
  HomeScreen,
  ScenePanel,
  cancelAutosave,
  copyShareLink,
  deleteScene,
  desktopOnOpenSketchFile,
  desktopCopyPng,
  desktopPrintSheet,
  desktopSaveFile,
  desktopTakeLaunchFile,
  isHandedText,
  duplicateAndOpenScene,
  duplicateScene,
  flushBeforeHiding,
  flushOnInterval,
  followEngineChanges,
  gridModeOf,
  gridModes,
  gridSizeOf,
  initialRootRefs,
  isDesktopShell,
  loadPreferences,
  newScene,
  newSceneFromHome,
  openSceneFromHome,
  openHandedSketch,
  openSketchFile,
  printSettingsOf,
  renameScene,
  savePreferences,
  saveSketchFile,
  scheduleAutosave,
  sceneStorageFor,
  showHome,
  stringStore,
  sketchFileAccept,
  smartSnapOf,
  snapReachOf,
  startSession,
  pictureRoom,
  storageKeys,
  switchScene,
  takeChosenSketchFile,
  takeStoredScenes,
  themeOf,
  SCENE_LOAD_FAILED,
  UNTITLED_SCENE,
  SceneFileError,
  type PreferencesRecord,
  type RootRefs,
  type StoreHost,
} from "../store";
import { WorkspaceChrome } from "./chrome";
import { CanvasContextMenu, HoverSizeLabel } from "./context_menu";
import { WorkspaceFooter } from "./footer";
import { ClearCanvasDialog, NoteEditor, ScaleReferenceForm, SidesForm } from "./small_dialogs";
import { DrawingEngine } from "./engine/drawing_engine";
import { knownPaper, lightPapers, paperColour, type PaperColourId } from "./engine/paper";
import type { ElementRef, EngineModule } from "./engine/types";
import { ReadOnlyBanner, StartupSplash, WelcomeOverlay } from "./overlays";
import { ENGINE_STOPPED, onEngineAbort, page, reportError, settleReady, type RootHandlers } from "./page_hook";
import { FLUSH_INTERVAL_MS, SPLASH_REMOVAL_MS, STARTUP_LOAD_DELAY_MS, createRootStore, followEngine, unshownElementsText, useRootState } from "./root_state";
import { applyPanelTokens, applyTheme, switchedTheme } from "./theme";
import type { ToolChoice, ToolId } from "./tools";
import { ModalDialog, ToastStack, randomId, showToast as showToastIn, stopToastTimers } from "./ui";

export interface AppRootProps {
  // The engine module, loaded before the first render: the mount sequence
  // creates the engine at once.
  module: EngineModule;
}

const noElements: readonly ElementRef[] = [];

export const STARTUP_LOAD_FAILED = "Could not open stored scenes. Your stored workspace has been kept.";

export function AppRoot({ module }: AppRootProps) {
  // --- state ---
  // Every slot of the root lives in its store.
  const [store] = useState(createRootStore);
  const state = useRootState(store);
  const { engineReady, splashRemoved, preferences, toasts, libraryOpen, viewOnly, homeOpen, sceneSummaries, activeId, scenePanelOpen, sceneToDelete } = state;
  const { sidesOpen, clearOpen, noteEditing, scaleTarget, contextMenu, hoverLabel, saveState } = state;
  const { tool, count, zoom, canUndo, canRedo, selection, scaleSet: scaleActive } = state.engine;
  const { exportOpen, exportMode, exportArea, printSettings, paperWindow, windowChooserOpen, pdfQueue } = state;
  const { paletteOpen, helpOpen, blocks, blockCapture, removedBlock } = state;

  // --- references ---
  const hostRef = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLCanvasElement>(null);
  const engineRef = useRef<DrawingEngine | null>(null);
  const openFileInputRef = useRef<HTMLInputElement>(null);
  const mediaInputRef = useRef<HTMLInputElement>(null);
  const [toolMemory] = useState(createToolMemory);
  const [refs] = useState<RootRefs>(() => initialRootRefs(randomId(10), Date.now()));
  // The page's scene storage: the browser's, or in memory for a page
  // opened on a scene file.
  const [storage] = useState(() => sceneStorageFor(typeof location === "undefined" ? null : location));

  // --- handlers ---
  const showToast = (msg: string): void => showToastIn(store, msg);

  // The scene session's view of the root.
  const session: StoreHost = {
    refs,
    state: store,
    storage,
    engine: () => engineRef.current,
    isDesktop: isDesktopShell,
  };

  const updatePreferences = (record: PreferencesRecord): void => {
    store.update({ preferences: record });
    savePreferences(record);
  };
  // The style memory and the recent colours change the record as it is at
  // that moment.
  const memoryHost = (): ToolMemoryHost<PreferencesRecord> => ({
    engine: engineRef.current,
    memory: toolMemory,
    changePreferences: (change) => updatePreferences(change(store.read().preferences)),
  });
  // The record in use with some keys replaced.
  const withPrefs = (change: Partial<PreferencesRecord>): PreferencesRecord => ({ ...store.read().preferences, ...change });

  const cycleGrid = (): void => {
    const engine = engineRef.current;
    if (!engine) return;
    const at = gridModes.indexOf(engine.gridMode as (typeof gridModes)[number]);
    // "off" → "dot" → "line" → "off"; a mode outside the cycle starts it.
    const mode = gridModes[(at + 1) % gridModes.length]!;
    engine.setGrid(mode, engine.gridSize);
    updatePreferences(withPrefs({ gridMode: mode }));
  };

  const setGridSize = (size: number): void => {
    const engine = engineRef.current;
    if (!engine) return;
    engine.setGrid(engine.gridMode, size);
    updatePreferences(withPrefs({ gridSize: size }));
  };

  const setSnapRadius = (reach: number): void => {
    const engine = engineRef.current;
    if (engine) engine.snapRadius = reach;
    updatePreferences(withPrefs({ snapRadius: reach }));
  };

  const toggleLooseSnap = (): void => {
    const engine = engineRef.current;
    if (!engine) return;
    const on = engine.toggleSnap();
    updatePreferences(withPrefs({ smartSnap: on }));
    showToast(on ? "Loose snap on · Ctrl/Cmd to bypass" : "Loose snap off");
  };

  const setPaperColor = (id: string): void => {
    const engine = engineRef.current;
    if (!engine) return;
    const { strokeSwitched } = engine.setBackground(id);
    updatePreferences(withPrefs({ background: id }));
    if (strokeSwitched && lightPapers.includes(id as PaperColourId)) showToast("Switching to light background — stroke color updated.");
    scheduleAutosave(session);
  };

  const toggleTheme = (): void => {
    const engine = engineRef.current;
    const record = store.read().preferences;
    // A stored paper the workspace does not know is shown as the default.
    const next = switchedTheme(themeOf(record), knownPaper(record.background), engine !== null);
    applyTheme(next.theme);
    if (next.paperChanged) engine?.setBackground(next.paper);
    updatePreferences(withPrefs({ theme: next.theme, background: next.paperChanged ? next.paper : record.background }));
  };

  const chooseTool = (id: ToolChoice): void => {
    store.update({ libraryOpen: false });
    if (id === "image") pickMedia(mediaHost());
    else selectTool(memoryHost(), id);
    // The number of sides is asked every time the n-gon tool is chosen.
    if (id === "ngon" && engineRef.current) store.update({ sidesOpen: true });
  };

  const undo = (): void => void engineRef.current?.undo().catch(reportError);
  const redo = (): void => void engineRef.current?.redo().catch(reportError);

  const clearCanvas = (): void => {
    engineRef.current?.clearScene();
    store.update({ clearOpen: false });
    showToast("Canvas cleared");
  };

  // Reports success only when the engine really took the reference (an
  // element without width or height sets nothing and notifies nobody).
  const setScale = (target: ElementRef, width: number, height: number): void => {
    const engine = engineRef.current;
    store.update({ scaleTarget: null });
    if (!engine) return;
    let taken = false;
    const stop = engine.on(() => {
      taken = true;
    });
    try {
      engine.setScaleFromElement(target, width, height);
    } finally {
      stop();
    }
    showToast(taken && engine.scale !== null ? "~ Scale set" : "This element has no width or height to measure by.");
  };

  const clearScale = (): void => {
    engineRef.current?.clearScale();
    store.update({ contextMenu: null });
    showToast("Scale reference cleared");
  };

  const mediaHost = (): MediaHost => ({
    engine: engineRef.current,
    viewOnly: store.read().viewOnly,
    mediaInput: mediaInputRef.current,
    activeScene: () => store.read().activeId,
    loadingScene: () => refs.loadingScene,
    queuePdfs: (requests) => store.update({ pdfQueue: [...store.read().pdfQueue, ...requests] }),
    // The inserted pictures stay selected under the select tool.
    selectTool: (tool) => {
      const inserted = engineRef.current?.getSelection().map((e) => e.index) ?? [];
      selectTool(memoryHost(), tool);
      engineRef.current?.selectObjects(inserted);
    },
    showToast,
    roomFor: (bytes) => pictureRoom(session, bytes),
  });
  // The PDF page dialog shows the head of the queue; closing it lets the
  // next request have a dialog of its own.
  const closePdfDialog = (): void => store.update({ pdfQueue: store.read().pdfQueue.slice(1) });
  const insertPdfPages = (request: PdfImportRequest, pictures: string[], pages: number[]) => placePdfPages(mediaHost(), request, pictures, pages);

  const startStarter = (id: string, noteColour?: string): void =>
    addStarter(
      {
        engine: engineRef.current,
        viewOnly: store.read().viewOnly,
        selectTool: (tool: ToolId) => selectTool(memoryHost(), tool),
        closeLibrary: () => store.update({ libraryOpen: false }),
        showToast,
      },
      id,
      noteColour,
    );

  // The saved blocks, in the one stored list every page of the workspace
  // shares.
  const [blockOps] = useState(() =>
    blockActions({
      strings: stringStore(),
      slots: () => store.read(),
      update: (change) => store.update(change),
      engine: () => engineRef.current,
      showToast: (text) => showToastIn(store, text),
      newId: () => randomId(10),
      now: () => Date.now(),
    }),
  );
  // The header's Library button ends the gesture in progress first.
  const toggleLibrary = (): void => {
    engineRef.current?.cancelTransient();
    store.update((s) => ({ libraryOpen: !s.libraryOpen }));
  };
  const saveSelection = (): void => engineRef.current?.onSaveBlock?.();

  // --- export and print ---
  const exportBusy = useRef(false);
  const [frameCount, setFrameCount] = useState(0);
  const paperColourNow = (): string => paperColour(knownPaper(engineRef.current?.background));
  // The dialog opens in the mode given, else in its last one.
  const openExport = (mode?: ExportMode): void => {
    const engine = engineRef.current;
    // The engine counts the frames: reading the whole scene for it would
    // hold the page up on a large drawing.
    setFrameCount(engine ? engine.framesInOrder().length : 0);
    store.update(mode ? { exportMode: mode, exportOpen: true } : { exportOpen: true });
  };
  const closeExport = (): void => {
    if (!exportBusy.current) store.update({ exportOpen: false });
  };
  const setPrintSettings = (next: PrintSettings): void => {
    const before = store.read().printSettings;
    const paper = exportModule(module);
    const keepWindow = paper.exportPrintableAspect(next) === paper.exportPrintableAspect(before);
    store.update(keepWindow ? { printSettings: next } : { printSettings: next, paperWindow: null });
    updatePreferences(withPrefs({ paper: next }));
  };
  const exportHost: ExportHost = {
    engine: () => engineRef.current,
    sceneName: () => store.read().sceneSummaries.find((s) => s.id === store.read().activeId)?.name ?? UNTITLED_SCENE,
    paperColour: paperColourNow,
    selectionIds: () => store.read().engine.selection.map((r) => r.id),
    paperWindow: () => store.read().paperWindow,
    printSettings: () => store.read().printSettings,
    area: () => store.read().exportArea,
    closeDialog: () => store.update({ exportOpen: false }),
    showToast,
    // Inside the desktop program through its save dialog; a browser page
    // downloads the file.
    saveFile: (file) => (isDesktopShell() ? desktopSaveFile(file.data, file.name, file.filter) : downloadExport(file)),
    printSheet: desktopPrintSheet,
  };
  // Between client pixels and scene units through the view as it is now.
  const mapWindow = (rect: SceneRect, toScreen: boolean): SceneRect | null => {
    const engine = engineRef.current;
    if (!engine) return null;
    const box = engine.canvas.getBoundingClientRect();
    const clientBox = { left: box.left, top: box.top, width: box.width, height: box.height };
    const size = { width: engine.host.clientWidth, height: engine.host.clientHeight };
    return exportModule(module).exportMapCanvasRect(rect, engine.viewport(), clientBox, size, toScreen);
  };
  const chooseWindow = (): void => {
    engineRef.current?.cancelTransient();
    store.update({ exportOpen: false, windowChooserOpen: true });
  };
  const copyAsPng = (): void => {
    const engine = engineRef.current;
    if (!engine) return;
    // The desktop program puts the picture on the system's clipboard itself.
    void copyPng(engine, paperColourNow(), isDesktopShell() ? desktopCopyPng : undefined).then((ok) => showToast(ok ? "Copied as PNG" : "Clipboard blocked"));
  };

  // The palette ends the gesture in progress before it covers the canvas.
  const openPalette = (): void => {
    engineRef.current?.cancelTransient();
    store.update({ paletteOpen: true });
  };
  const openHelp = (): void => store.update({ helpOpen: true });

  const handlers: RootHandlers = {
    showToast,
    toggleTheme,
    chooseTool,
    cycleGrid,
    setGridSize,
    setSnapRadius,
    toggleLooseSnap,
    setPaperColor,
    theme: () => themeOf(store.read().preferences),
    background: () => store.read().preferences.background,
    openScenePanel: () => store.update({ scenePanelOpen: true }),
    newScene: () => void newScene(session).catch(reportError),
    showHome: () => void showHome(session),
    saveState: () => store.read().saveState,
    saveRounds: () => refs.saveRounds,
    saveSketchFile: () => void saveSketchFile(session).catch(reportError),
    openSketchFile: () => void openSketchFile(session, openFileInputRef.current).catch(reportError),
    copyShareLink: (readonly) => void copyShareLink({ state: store, engine: () => engineRef.current }, readonly).catch(reportError),
  };
  // The tool letters switch the tool without closing the library panel;
  // the n-gon asks for its number of sides.
  const pickTool = (id: ToolId): void => {
    selectTool(memoryHost(), id);
    if (id === "ngon" && engineRef.current) store.update({ sidesOpen: true });
  };
  // The editing commands of the keys, none in the read-only view.
  const editing = (run: (engine: DrawingEngine) => void) => (): void => {
    const engine = engineRef.current;
    if (engine && !store.read().viewOnly) run(engine);
  };
  // What the key map reaches; read at each key press.
  const keyMapHost: KeyMapHost = {
    silenced: () => {
      const s = store.read();
      return (
        s.homeOpen ||
        s.sceneToDelete !== null ||
        s.sidesOpen ||
        s.clearOpen ||
        s.noteEditing !== null ||
        s.scaleTarget !== null ||
        s.helpOpen ||
        s.paletteOpen ||
        s.exportOpen ||
        s.windowChooserOpen ||
        s.pdfQueue.length > 0 ||
        s.blockCapture !== null
      );
    },
    zoom: () => store.read().engine.zoom,
    chooseTool: (id) => {
      if (!store.read().viewOnly) pickTool(id);
    },
    tool: () => engineRef.current?.tool ?? "",
    undo: () => {
      if (!store.read().viewOnly) undo();
    },
    redo: () => {
      if (!store.read().viewOnly) redo();
    },
    setZoom: (factor) => engineRef.current?.setZoom(factor),
    resetZoom: () => engineRef.current?.resetZoom(),
    fitAll: () => engineRef.current?.fitAll(),
    cycleGrid,
    toggleLooseSnap,
    saveSketchFile: handlers.saveSketchFile,
    openSketchFile: handlers.openSketchFile,
    pickMedia: () => pickMedia(mediaHost()),
    selectionSize: () => engineRef.current?.getSelection().length ?? 0,
    dropSelection: () => engineRef.current?.selectObjects([]),
    copy: editing((e) => e.copy()),
    cut: editing((e) => e.cut()),
    duplicate: editing((e) => void e.duplicateSelection().catch(reportError)),
    selectAll: editing((e) => e.selectAll()),
    group: editing((e) => e.group()),
    ungroup: editing((e) => e.ungroup()),
    zorder: (mode) => editing((e) => e.zorder(mode))(),
    deleteSelection: editing((e) => e.deleteSelection()),
    nudge: (dx, dy) => editing((e) => e.nudge(dx, dy))(),
    openExport,
    copyPng: copyAsPng,
    openPalette,
    openHelp,
  };
  // The window's paste event: files to media intake, else the engine's own
  // clipboard.
  const pasteHost: PasteHost = {
    silenced: keyMapHost.silenced,
    editable: () => engineRef.current !== null && !store.read().viewOnly,
    insertFiles: (files) => insertMedia(mediaHost(), files),
    paste: editing((e) => void e.paste().catch(reportError)),
  };

  // --- mount sequence and teardown ---
  useEffect(() => {
    const host = hostRef.current;
    const grid = gridRef.current;
    if (!host || !grid || engineRef.current) return;

    // 1. The one engine.
    const engine = new DrawingEngine(host, grid, module);
    engineRef.current = engine;
    page.engine = engine;
    page.app = handlers;

    // 2. The stored preferences and print settings.
    const stored = loadPreferences();
    store.update({ preferences: stored, printSettings: printSettingsOf(stored) });

    // 3, 4. Grid, paper and snapping; a value the workspace does not know
    // stands for its default.
    engine.setGrid(gridModeOf(stored), gridSizeOf(stored));
    engine.setBackground(knownPaper(stored.background));
    engine.snapEnabled = smartSnapOf(stored);
    engine.snapRadius = snapReachOf(stored);

    // 5. The engine's callbacks.
    engine.onEditNote = (note) => store.update({ noteEditing: note });
    engine.onSaveBlock = () => blockOps.startSave();
    engine.onContextMenu = (x, y, el) => {
      if (el) store.update({ contextMenu: { x, y, el } });
    };
    engine.onHoverDims = (label, x, y) => store.update({ hoverLabel: label ? { label, x, y } : null });
    engine.onColorUsed = (colour) => rememberColour(memoryHost(), colour);
    engine.onUnshown = (n) => showToast(unshownElementsText(n));
    engine.onTextRefused = (message) => showToast(message);

    // 6. The start-up load, 50 ms from now.
    let cancelled = false;
    let stopLaunchFiles: () => void = () => {};
    const startupLoad = async () => {
      try {
        await startSession(session, stored, () => cancelled);
      } catch (e) {
        refs.loadingScene = false;
        reportError(e);
        // A page opened on a scene file says what went wrong with the file.
        if (!cancelled) showToast(e instanceof SceneFileError ? e.toast : STARTUP_LOAD_FAILED);
      }
      // Files handed to the desktop program open whatever became of the
      // start: after a failed one they are shown (and stored only if the
      // stored list can be written), so that no file opened with the
      // program is silently lost. An empty launch file opens nothing.
      if (!cancelled && isDesktopShell()) {
        const launch = await desktopTakeLaunchFile();
        if (launch !== null && !(isHandedText(launch) && launch.text === "") && !cancelled) await openHandedSketch(session, launch);
        if (!cancelled) {
          const stop = await desktopOnOpenSketchFile((handed) => void openHandedSketch(session, handed));
          if (cancelled) stop();
          else stopLaunchFiles = stop;
        }
      }
      settleReady();
    };
    const startupTimer = setTimeout(() => void startupLoad(), STARTUP_LOAD_DELAY_MS);

    // 7, 8. The change listeners: the root store takes the engine's state
    // (geometry in motion only moves the tick), and the session restarts
    // the autosave.
    const stopFollowing = followEngine(store, engine);
    const stopAutosaving = followEngineChanges(session);

    // An engine that aborted is never called again, and nothing of it is
    // saved: what is stored stays as it was.
    const stopAbortWatch = onEngineAbort(() => {
      cancelAutosave(session);
      engine.abandon();
      if (engineRef.current === engine) engineRef.current = null;
      showToast(ENGINE_STOPPED);
    });

    // 9. Ready: the splash fades from now and goes 1900 ms later.
    store.update({ engineReady: true });
    const splashTimer = setTimeout(() => store.update({ splashRemoved: true }), SPLASH_REMOVAL_MS);

    // 10. Resizes of the window reach the engine through its own listeners.

    // For the root's whole life.
    const flushTimer = setInterval(() => flushOnInterval(session), FLUSH_INTERVAL_MS);
    // What other pages of the workspace store joins this page's list.
    const stopStoredList = storage.onStoredList((list) => takeStoredScenes(session, list));
    // Scenes deleted in another page leave this page's list.
    const otherPageDeleted = (e: StorageEvent) => {
      if (e.key === storageKeys.deletedScenes) takeStoredScenes(session, []);
    };
    window.addEventListener("storage", otherPageDeleted);
    // Blocks saved, renamed or removed in another page.
    const otherPageBlocks = (e: StorageEvent) => {
      if (e.key === storageKeys.blocks || e.key === null) blockOps.takeStoredBlocks();
    };
    window.addEventListener("storage", otherPageBlocks);
    // Edits not stored yet are written when the page is hidden or closed.
    const hiding = () => {
      if (document.visibilityState === "hidden") flushBeforeHiding(session);
    };
    const pageHide = () => flushBeforeHiding(session);
    document.addEventListener("visibilitychange", hiding);
    window.addEventListener("pagehide", pageHide);
    const keyDown = (e: KeyboardEvent) => handleWorkspaceKeyDown(e, keyMapHost);
    window.addEventListener("keydown", keyDown);
    const paste = (e: ClipboardEvent) => handleWorkspacePaste(e, pasteHost);
    window.addEventListener("paste", paste);
    // Files dropped on the canvas, at the scene point under the drop.
    const stopDrops = listenForCanvasDrops(host, mediaHost, (x, y) => {
      const rect = engine.canvas.getBoundingClientRect();
      const [a = 1, , , d = 1, e = 0, f = 0] = engine.viewport();
      return { x: (x - rect.left - e) / a, y: (y - rect.top - f) / d };
    });
    const stopNativeDrops = listenForNativeDrops(mediaHost);

    return () => {
      cancelled = true;
      clearTimeout(startupTimer);
      cancelAutosave(session);
      stopFollowing();
      stopAutosaving();
      stopAbortWatch();
      engine.dispose();
      engineRef.current = null;
      page.engine = null;
      clearTimeout(splashTimer);
      clearInterval(flushTimer);
      stopStoredList();
      window.removeEventListener("storage", otherPageDeleted);
      window.removeEventListener("storage", otherPageBlocks);
      document.removeEventListener("visibilitychange", hiding);
      window.removeEventListener("pagehide", pageHide);
      window.removeEventListener("keydown", keyDown);
      window.removeEventListener("paste", paste);
      stopDrops();
      stopNativeDrops();
      stopLaunchFiles();
      stopToastTimers(store);
      if (page.app === handlers) page.app = null;
    };
  }, []);

  // The home screen and the dialogs take the keys, from the render that
  // shows them to the one that takes them away.
  const dialogOpen =
    sceneToDelete !== null ||
    sidesOpen ||
    clearOpen ||
    noteEditing !== null ||
    scaleTarget !== null ||
    exportOpen ||
    windowChooserOpen ||
    pdfQueue.length > 0 ||
    paletteOpen ||
    helpOpen ||
    blockCapture !== null;
  useLayoutEffect(() => {
    if (engineRef.current) engineRef.current.keysOff = homeOpen || dialogOpen;
  }, [engineReady, homeOpen, dialogOpen]);

  // The panel tokens follow the paper in use.
  useLayoutEffect(() => applyPanelTokens(preferences.background), [preferences.background]);

  const engine = engineReady ? engineRef.current : null;
  const canCloseHome = refs.sceneRecords.some((r) => r.id === refs.activeSceneId);
  // A stored scene the engine could not load: it stays as it was.
  function sceneLoadFailed(e: unknown): void {
    reportError(e);
    showToast(SCENE_LOAD_FAILED);
  }
  const welcome = engineReady && count === 0 && tool === "select" && !viewOnly && !homeOpen;

  // The command list, read by the palette while it is open; it follows the
  // selection and the read-only view at every render.
  const commandHost = (): CommandHost => {
    const openFile = handlers.openSketchFile;
    return {
      viewOnly,
      selectionSize: selection.length,
      canLabel: () => selectionSnapshot(engine).single?.canLabel === true,
      layoutTargets: () => engine?.layoutTargets() ?? 0,
      chooseTool,
      editAttachedLabel: engine && (() => engineRef.current?.editAttachedLabel()),
      saveBlock: saveSelection,
      setElbowRoute: engine && (() => engine.setArrowRoute("elbow-h")),
      align: (side) => engineRef.current?.align(side),
      distribute: (axis) => engineRef.current?.distribute(axis),
      addStarter: startStarter,
      fitAll: () => engineRef.current?.fitAll(),
      resetZoom: () => engineRef.current?.resetZoom(),
      cycleGrid,
      toggleTheme,
      saveSketchFile: handlers.saveSketchFile,
      openSketchFile: openFile,
      openExport: () => openExport(),
      newScene: handlers.newScene,
      openScenes: handlers.openScenePanel,
      openHelp,
    };
  };

  // Children in document order; a slot whose component is not part of the
  // workspace yet renders nothing.
  return (
    <div class="workspace-root">
      {!splashRemoved && <StartupSplash engineReady={engineReady} />}
      <WorkspaceChrome
        tool={tool}
        onPick={chooseTool}
        viewOnly={viewOnly}
        sceneName={sceneSummaries.find((s) => s.id === activeId)?.name ?? UNTITLED_SCENE}
        onRename={(name) => void renameScene(session, refs.activeSceneId, name)}
        saveState={saveState}
        onCommands={openPalette}
        onLibrary={toggleLibrary}
        libraryOpen={libraryOpen}
        theme={themeOf(preferences)}
        onToggleTheme={toggleTheme}
        onShare={isDesktopShell() ? undefined : handlers.copyShareLink}
        onExport={() => openExport("export")}
        onExportDrawing={() => openExport()}
        onPrint={() => openExport("print")}
        onCopyPng={copyAsPng}
        canUndo={canUndo}
        canRedo={canRedo}
        onUndo={undo}
        onRedo={redo}
        gridMode={engine?.gridMode || gridModeOf(preferences)}
        onCycleGrid={cycleGrid}
        gridSize={engine?.gridSize || gridSizeOf(preferences)}
        onGridSize={setGridSize}
        snapEnabled={smartSnapOf(preferences)}
        onToggleSnap={toggleLooseSnap}
        snapRadius={snapReachOf(preferences)}
        onSnapRadius={setSnapRadius}
        background={knownPaper(preferences.background)}
        onBackground={setPaperColor}
        isDesktop={isDesktopShell()}
        onHome={isDesktopShell() && !viewOnly ? () => void showHome(session) : undefined}
        onSave={handlers.saveSketchFile}
        onOpen={handlers.openSketchFile}
        onShortcuts={openHelp}
        onClear={() => store.update({ clearOpen: true })}
      />
      {viewOnly && <ReadOnlyBanner />}
      <div class="workspace-canvas">
        <canvas ref={gridRef} class="workspace-grid" aria-hidden="true" />
        <div ref={hostRef} class="workspace-host" />
        {engine && !viewOnly && (
          <ScenePanel
            open={scenePanelOpen}
            scenes={sceneSummaries}
            activeId={activeId}
            onToggle={() => store.update((s) => ({ scenePanelOpen: !s.scenePanelOpen }))}
            onSwitch={(id) => void switchScene(session, id).catch(sceneLoadFailed)}
            onNew={() => void newScene(session).catch(sceneLoadFailed)}
            onDuplicate={(id) => void duplicateAndOpenScene(session, id).catch(sceneLoadFailed)}
            onRename={(id, text) => void renameScene(session, id, text)}
            onDelete={(scene) => store.update({ sceneToDelete: scene })}
          />
        )}
        {engine && (
          <PropertiesPanel
            engine={engine}
            tool={tool}
            selection={libraryOpen ? noElements : selection}
            tick={state.tick}
            recentColors={preferences.recentColors}
            onClose={() => {
              engine.selectObjects([]);
              engine.renderNow();
              store.update((s) => ({ engine: { ...s.engine, selection: [] } }));
            }}
          />
        )}
        {engine && (
          <ToolStrip engine={engine} tool={tool} active={!libraryOpen && tool !== "select" && selection.length === 0} tick={state.tick} recentColors={preferences.recentColors} />
        )}
        {welcome && engine && <WelcomeOverlay libraryOpen={libraryOpen} onStarter={startStarter} onPencil={() => chooseTool("pencil")} onCommands={openPalette} />}
        {libraryOpen && !viewOnly && engine && (
          <LibraryPanel
            onInsert={startStarter}
            onClose={() => store.update({ libraryOpen: false })}
            blocks={blocks}
            canSave={selection.length > 0}
            onSaveSelection={saveSelection}
            onInsertBlock={(block) => void blockOps.insert(block).catch(reportError)}
            onRenameBlock={blockOps.rename}
            onRemoveBlock={blockOps.remove}
          />
        )}
      </div>
      <WorkspaceFooter
        tool={tool}
        hasSelection={selection.length > 0}
        zoom={zoom}
        count={count}
        scaleActive={scaleActive}
        onZoom={(factor) => engineRef.current?.setZoom(factor)}
        onResetZoom={() => engineRef.current?.resetZoom()}
        onFit={() => engineRef.current?.fitAll()}
        onHelp={openHelp}
      />
      {noteEditing && engine && (
        <ModalDialog title="A thought worth keeping" width={380} onClose={() => store.update({ noteEditing: null })}>
          <NoteEditor
            initial={engine.noteText(noteEditing)}
            onSave={(text) => {
              engine.updateNoteText(noteEditing, text);
              store.update({ noteEditing: null });
            }}
            onCancel={() => store.update({ noteEditing: null })}
          />
        </ModalDialog>
      )}
      {exportOpen && engine && (
        <ModalDialog title={DIALOG_TITLE} width={DIALOG_WIDTH} onClose={closeExport}>
          <ExportDialog
            paper={exportModule(module)}
            hasSelection={selection.length > 0}
            hasWindow={paperWindow !== null}
            settings={printSettings}
            onSettings={setPrintSettings}
            area={exportArea}
            onArea={(area) => store.update({ exportArea: area })}
            mode={exportMode}
            onMode={(mode) => store.update({ exportMode: mode })}
            frameCount={frameCount}
            onPrint={(progress) => runPrint(exportHost, progress)}
            onExport={(format, area, multiplier, settings, progress) => runExport(exportHost, format, area, multiplier, settings, progress)}
            onFramesExport={(kind, multiplier, progress) => runFramesExport(exportHost, kind, multiplier, progress)}
            onChooseWindow={chooseWindow}
            onBusy={(busy) => {
              exportBusy.current = busy;
            }}
          />
        </ModalDialog>
      )}
      {windowChooserOpen && engine && (
        <PaperWindowChooser
          aspect={exportModule(module).exportPrintableAspect(printSettings)}
          aspectLockedRect={(a, b, aspect) => exportModule(module).exportAspectLockedRect(a, b, aspect)}
          initial={paperWindow ? mapWindow(paperWindow, true) : null}
          onCancel={() => store.update({ windowChooserOpen: false, exportOpen: true })}
          onDone={(rect) => store.update({ windowChooserOpen: false, exportOpen: true, exportArea: "custom", paperWindow: mapWindow(rect, false) })}
        />
      )}
      {pdfQueue[0] && engine && (
        <PdfImportDialog
          key={`${pdfQueue[0].file.name}\n${pdfQueue.length}`}
          request={pdfQueue[0]}
          onClose={closePdfDialog}
          onInsert={(pictures, pages) => insertPdfPages(pdfQueue[0]!, pictures, pages)}
        />
      )}
      <input
        ref={mediaInputRef}
        type="file"
        multiple
        hidden
        accept={mediaAccept}
        aria-label="Import images or PDF"
        onChange={(e) => takeChosenMedia(mediaHost(), e.currentTarget)}
      />
      {sidesOpen && engine && (
        <ModalDialog title="Polygon — number of sides" width={300} onClose={() => store.update({ sidesOpen: false })}>
          <SidesForm
            initial={Number(engine.style.polygonSides) || 3}
            onConfirm={(n) => {
              engine.setStyle({ polygonSides: n });
              store.update({ sidesOpen: false });
            }}
            onCancel={() => store.update({ sidesOpen: false })}
          />
        </ModalDialog>
      )}
      {clearOpen && <ClearCanvasDialog onConfirm={clearCanvas} onClose={() => store.update({ clearOpen: false })} />}
      <input ref={openFileInputRef} type="file" hidden accept={sketchFileAccept} onChange={(e) => void takeChosenSketchFile(session, e.currentTarget)} />
      {homeOpen && (
        <HomeScreen
          scenes={sceneSummaries}
          activeId={activeId}
          canClose={canCloseHome}
          onOpen={(id) => void openSceneFromHome(session, id).catch(sceneLoadFailed)}
          onNew={() => void newSceneFromHome(session).catch(sceneLoadFailed)}
          onDuplicate={(id) => void duplicateScene(session, id)}
          onRename={(id, text) => void renameScene(session, id, text)}
          onDelete={(scene) => store.update({ sceneToDelete: scene })}
          onImport={handlers.openSketchFile}
          onClose={() => store.update({ homeOpen: false })}
        />
      )}
      {sceneToDelete && (
        <DeleteSceneDialog
          scene={sceneToDelete}
          onCancel={() => store.update({ sceneToDelete: null })}
          onConfirm={(id) => void deleteScene(session, id).catch(sceneLoadFailed)}
        />
      )}
      {contextMenu && (
        <CanvasContextMenu
          menu={contextMenu}
          scaleActive={scaleActive}
          onSetScale={() => store.update({ scaleTarget: contextMenu.el, contextMenu: null })}
          onClearScale={clearScale}
          onClose={() => store.update({ contextMenu: null })}
        />
      )}
      {scaleTarget && engine && (
        <ModalDialog title="Set as Scale Reference" width={300} onClose={() => store.update({ scaleTarget: null })}>
          <ScaleReferenceForm onConfirm={(w, h) => setScale(scaleTarget, w, h)} onCancel={() => store.update({ scaleTarget: null })} />
        </ModalDialog>
      )}
      {hoverLabel && <HoverSizeLabel hover={hoverLabel} />}
      {paletteOpen && <CommandMenu commands={buildCommandList(commandHost())} onClose={() => store.update({ paletteOpen: false })} />}
      {helpOpen && <ShortcutHelp onClose={() => store.update({ helpOpen: false })} />}
      {blockCapture && (
        <ModalDialog title={SAVE_BLOCK_TITLE} width={SAVE_BLOCK_WIDTH} onClose={blockOps.cancelSave}>
          <SaveBlockForm onSave={blockOps.save} onCancel={blockOps.cancelSave} />
        </ModalDialog>
      )}
      {removedBlock && <BlockUndoBar block={removedBlock} onUndo={blockOps.undoRemove} onDismiss={blockOps.dismissRemoval} />}
      <ToastStack toasts={toasts} />
    </div>
  );
}
