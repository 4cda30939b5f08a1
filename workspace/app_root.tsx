// The workspace root: the one component of the page. It owns the drawing
// engine and every overlay flag, turns the engine's notifications into
// interface state, and holds the handlers the chrome and the panels call.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { addStarter, loadBlocks, type BlockCapture, type SavedBlock } from "../commands/library";
import { handleWorkspaceKeyDown } from "../commands/key_map";
import { defaultPrintSettings, type ExportArea, type ExportMode, type PaperWindow, type PrintSettings } from "../export/print_settings";
import { mediaAccept, pickMedia, takeChosenMedia, type MediaHost, type PdfImportRequest } from "../import/media";
import { rememberColour, selectTool } from "../properties/tool_memory";
import { desktopOnOpenSketchFile, desktopTakeLaunchFile, isDesktopShell } from "../store/desktop";
import {
  copyDefaultPreferences,
  gridModeOf,
  gridModes,
  gridSizeOf,
  loadPreferences,
  printSettingsOf,
  savePreferences,
  smartSnapOf,
  snapReachOf,
  storageKeys,
  themeOf,
  type PreferencesRecord,
} from "../store/preferences";
import { HomeScreen } from "../store/home_screen";
import { DeleteSceneDialog, ScenePanel } from "../store/scene_panel";
import {
  cancelAutosave,
  deleteScene,
  duplicateAndOpenScene,
  duplicateScene,
  flushActiveScene,
  flushBeforeHiding,
  newScene,
  newSceneFromHome,
  openSceneFromHome,
  renameScene,
  scheduleAutosave,
  sceneStorageFor,
  showHome,
  startSession,
  switchScene,
  takeStoredScenes,
  SCENE_LOAD_FAILED,
  SceneFileError,
  type SaveState,
  type SceneSummary,
  type StoreHost,
} from "../store/session";
import { openSketchText, sketchFileAccept, takeChosenSketchFile } from "../store/sketch_file";
import { WorkspaceChrome } from "./chrome";
import { DrawingEngine } from "./engine/drawing_engine";
import { knownPaper, lightPapers, type PaperColourId } from "./engine/paper";
import type { ElementRef, EngineModule } from "./engine/types";
import { ReadOnlyBanner, StartupSplash, ToastStack, WelcomeOverlay } from "./overlays";
import { ENGINE_STOPPED, onEngineAbort, page, reportError, settleReady, type RootHandlers } from "./page_hook";
import { randomId } from "./random_id";
import {
  FLUSH_INTERVAL_MS,
  SPLASH_REMOVAL_MS,
  STARTUP_LOAD_DELAY_MS,
  TOAST_LIFETIME_MS,
  initialRootRefs,
  unshownElementsText,
  type ContextMenuTarget,
  type HoverLabel,
  type RootRefs,
  type Toast,
} from "./root_state";
import { applyPanelTokens, applyTheme, switchedTheme } from "./theme";
import type { ToolChoice, ToolId } from "./tools";

export interface AppRootProps {
  // The engine module, loaded before the first render: the mount sequence
  // creates the engine at once.
  module: EngineModule;
}

export const STARTUP_LOAD_FAILED = "Could not open stored scenes. Your stored workspace has been kept.";

export function AppRoot({ module }: AppRootProps) {
  // --- state ---
  // Every slot of the root is held here, also those whose dialogs, panels
  // and menus are not part of the workspace yet.
  const [engineReady, setEngineReady] = useState(false);
  const [splashRemoved, setSplashRemoved] = useState(false);
  const [tool, setTool] = useState<string>("select");
  const [preferences, setPreferences] = useState<PreferencesRecord>(copyDefaultPreferences);
  const [zoom, setZoom] = useState(1);
  const [count, setCount] = useState(0);
  const [selection, setSelection] = useState<ElementRef[]>([]);
  const [tick, setTick] = useState(0);
  const [canUndo, setCanUndo] = useState(false);
  const [canRedo, setCanRedo] = useState(false);
  const [scaleActive, setScaleActive] = useState(false);
  const [toasts, setToasts] = useState<Toast[]>([]);
  const [libraryOpen, setLibraryOpen] = useState(false);
  const [viewOnly, setViewOnly] = useState(false);
  const [homeOpen, setHomeOpen] = useState(false);
  // Export, print and import.
  const [exportOpen, setExportOpen] = useState(false);
  const [exportMode, setExportMode] = useState<ExportMode>("export");
  const [exportArea, setExportArea] = useState<ExportArea>("full");
  const [printSettings, setPrintSettings] = useState<PrintSettings>(() => ({ ...defaultPrintSettings }));
  const [paperWindow, setPaperWindow] = useState<PaperWindow | null>(null);
  const [windowChooserOpen, setWindowChooserOpen] = useState(false);
  const [pdfQueue, setPdfQueue] = useState<PdfImportRequest[]>([]);
  // Dialogs and menus.
  const [sidesOpen, setSidesOpen] = useState(false);
  const [clearOpen, setClearOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [contextMenu, setContextMenu] = useState<ContextMenuTarget | null>(null);
  const [scaleTarget, setScaleTarget] = useState<ElementRef | null>(null);
  const [hoverLabel, setHoverLabel] = useState<HoverLabel | null>(null);
  const [noteEditing, setNoteEditing] = useState<ElementRef | null>(null);
  // Scenes.
  const [sceneSummaries, setSceneSummaries] = useState<SceneSummary[]>([]);
  const [activeId, setActiveId] = useState("");
  const [scenePanelOpen, setScenePanelOpen] = useState(false);
  const [sceneToDelete, setSceneToDelete] = useState<SceneSummary | null>(null);
  const [saveState, setSaveState] = useState<SaveState>("saved");
  // Saved blocks.
  const [blocks, setBlocks] = useState<SavedBlock[]>(() => loadBlocks());
  const [blockCapture, setBlockCapture] = useState<BlockCapture | null>(null);
  const [removedBlock, setRemovedBlock] = useState<SavedBlock | null>(null);

  // --- references ---
  const hostRef = useRef<HTMLDivElement>(null);
  const gridRef = useRef<HTMLCanvasElement>(null);
  const engineRef = useRef<DrawingEngine | null>(null);
  const openFileInputRef = useRef<HTMLInputElement>(null);
  const mediaInputRef = useRef<HTMLInputElement>(null);
  const [refs] = useState<RootRefs>(() => initialRootRefs(randomId(10), Date.now()));
  // The page's scene storage: the browser's, or in memory for a page
  // opened on a scene file.
  const [storage] = useState(() => sceneStorageFor(typeof location === "undefined" ? null : location));
  // The record in use, for handlers called between renders.
  const prefsRef = useRef(preferences);
  const viewOnlyRef = useRef(viewOnly);
  viewOnlyRef.current = viewOnly;
  // Set with the state itself, so that it is right between renders.
  const saveStateRef = useRef(saveState);
  const toastTimers = useRef(new Set<ReturnType<typeof setTimeout>>());

  // --- handlers ---
  const showToast = (msg: string): void => {
    const id = randomId(6);
    setToasts((list) => [...list, { id, msg }]);
    const timer = setTimeout(() => {
      toastTimers.current.delete(timer);
      setToasts((list) => list.filter((t) => t.id !== id));
    }, TOAST_LIFETIME_MS);
    toastTimers.current.add(timer);
  };

  const store: StoreHost = {
    refs,
    storage,
    engine: () => engineRef.current,
    showToast,
    setSceneSummaries,
    setActiveId,
    setSaveState: (state) => {
      saveStateRef.current = state;
      setSaveState(state);
    },
    setHomeOpen,
    setViewOnly,
    clearPaperWindow: () => setPaperWindow(null),
    takeScenePaper: (gridMode, gridSize, background) => {
      const record = { ...prefsRef.current, gridMode: gridMode as PreferencesRecord["gridMode"], gridSize, background };
      prefsRef.current = record;
      setPreferences(record);
    },
    isDesktop: isDesktopShell,
  };

  const updatePreferences = (record: PreferencesRecord): void => {
    prefsRef.current = record;
    setPreferences(record);
    savePreferences(record);
  };
  // The record in use with some keys replaced.
  const withPrefs = (change: Partial<PreferencesRecord>): PreferencesRecord => ({ ...prefsRef.current, ...change });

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
    scheduleAutosave(store);
  };

  const toggleTheme = (): void => {
    const engine = engineRef.current;
    const record = prefsRef.current;
    // A stored paper the workspace does not know is shown as the default.
    const next = switchedTheme(themeOf(record), knownPaper(record.background), engine !== null);
    applyTheme(next.theme);
    if (next.paperChanged) engine?.setBackground(next.paper);
    updatePreferences(withPrefs({ theme: next.theme, background: next.paperChanged ? next.paper : record.background }));
  };

  const chooseTool = (id: ToolChoice): void => {
    setLibraryOpen(false);
    if (id === "image") pickMedia(mediaHost());
    else selectTool(engineRef.current, id);
  };

  const mediaHost = (): MediaHost => ({ engine: engineRef.current, viewOnly: viewOnlyRef.current, mediaInput: mediaInputRef.current });

  const startStarter = (id: string): void =>
    addStarter(
      {
        engine: engineRef.current,
        viewOnly: viewOnlyRef.current,
        selectTool: (tool: ToolId) => selectTool(engineRef.current, tool),
        closeLibrary: () => setLibraryOpen(false),
        showToast,
      },
      id,
    );

  const handlers: RootHandlers = {
    showToast,
    toggleTheme,
    chooseTool,
    cycleGrid,
    setGridSize,
    setSnapRadius,
    toggleLooseSnap,
    setPaperColor,
    theme: () => themeOf(prefsRef.current),
    background: () => prefsRef.current.background,
    openScenePanel: () => setScenePanelOpen(true),
    newScene: () => void newScene(store).catch(reportError),
    showHome: () => void showHome(store),
    saveState: () => saveStateRef.current,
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
    prefsRef.current = stored;
    setPreferences(stored);
    setPrintSettings(printSettingsOf(stored));

    // 3, 4. Grid, paper and snapping; a value the workspace does not know
    // stands for its default.
    engine.setGrid(gridModeOf(stored), gridSizeOf(stored));
    engine.setBackground(knownPaper(stored.background));
    engine.snapEnabled = smartSnapOf(stored);
    engine.snapRadius = snapReachOf(stored);

    // 5. The engine's callbacks.
    engine.onEditNote = (note) => setNoteEditing(note);
    engine.onSaveBlock = () => {
      const objects = engine.captureSelection();
      if (objects.length > 0) setBlockCapture({ objects, preview: engine.selectionPreview() });
    };
    engine.onContextMenu = (x, y, el) => {
      if (el) setContextMenu({ x, y, el });
    };
    engine.onHoverDims = (label, x, y) => setHoverLabel(label ? { label, x, y } : null);
    engine.onColorUsed = (colour) => rememberColour(colour);
    engine.onUnshown = (n) => showToast(unshownElementsText(n));

    // 6. The start-up load, 50 ms from now.
    let cancelled = false;
    let stopLaunchFiles: () => void = () => {};
    const startupLoad = async () => {
      let loaded = false;
      try {
        await startSession(store, stored, () => cancelled);
        loaded = true;
      } catch (e) {
        refs.loadingScene = false;
        reportError(e);
        // A page opened on a scene file says what went wrong with the file.
        if (!cancelled) showToast(e instanceof SceneFileError ? e.toast : STARTUP_LOAD_FAILED);
      }
      // Files handed to the desktop program join the scene list only when
      // that list could be read.
      if (loaded && !cancelled && isDesktopShell()) {
        const launchText = await desktopTakeLaunchFile();
        if (launchText && !cancelled) await openSketchText(launchText);
        if (!cancelled) {
          const stop = await desktopOnOpenSketchFile((text) => void openSketchText(text));
          if (cancelled) stop();
          else stopLaunchFiles = stop;
        }
      }
      settleReady();
    };
    const startupTimer = setTimeout(() => void startupLoad(), STARTUP_LOAD_DELAY_MS);

    // 7. The change listener.
    const stopListening = engine.on(() => {
      setTool(engine.tool);
      setZoom(engine.getZoom());
      setCount(engine.count());
      setSelection(engine.getSelection());
      setCanUndo(engine.canUndo());
      setCanRedo(engine.canRedo());
      setScaleActive(engine.scale !== null);
      setTick((t) => t + 1);
      if (!refs.loadingScene && !engine.viewOnly) scheduleAutosave(store);
    });

    // 8. Geometry in motion only moves the tick.
    engine.onGeom = () => setTick((t) => t + 1);

    // An engine that aborted is never called again, and nothing of it is
    // saved: what is stored stays as it was.
    const stopAbortWatch = onEngineAbort(() => {
      cancelAutosave(store);
      engine.abandon();
      if (engineRef.current === engine) engineRef.current = null;
      showToast(ENGINE_STOPPED);
    });

    // 9. Ready: the splash fades from now and goes 1900 ms later.
    setEngineReady(true);
    const splashTimer = setTimeout(() => setSplashRemoved(true), SPLASH_REMOVAL_MS);

    // 10. Resizes of the window reach the engine through its own listeners.

    // For the root's whole life.
    const flushTimer = setInterval(() => void flushActiveScene(store), FLUSH_INTERVAL_MS);
    // What other pages of the workspace store joins this page's list.
    const stopStoredList = storage.onStoredList((list) => takeStoredScenes(store, list));
    // Scenes deleted in another page leave this page's list.
    const otherPageDeleted = (e: StorageEvent) => {
      if (e.key === storageKeys.deletedScenes) takeStoredScenes(store, []);
    };
    window.addEventListener("storage", otherPageDeleted);
    // Edits not stored yet are written when the page is hidden or closed.
    const hiding = () => {
      if (document.visibilityState === "hidden") flushBeforeHiding(store);
    };
    const pageHide = () => flushBeforeHiding(store);
    document.addEventListener("visibilitychange", hiding);
    window.addEventListener("pagehide", pageHide);
    const keyDown = (e: KeyboardEvent) => handleWorkspaceKeyDown(e);
    window.addEventListener("keydown", keyDown);

    const timers = toastTimers.current;
    return () => {
      cancelled = true;
      clearTimeout(startupTimer);
      cancelAutosave(store);
      stopListening();
      stopAbortWatch();
      engine.dispose();
      engineRef.current = null;
      page.engine = null;
      clearTimeout(splashTimer);
      clearInterval(flushTimer);
      stopStoredList();
      window.removeEventListener("storage", otherPageDeleted);
      document.removeEventListener("visibilitychange", hiding);
      window.removeEventListener("pagehide", pageHide);
      window.removeEventListener("keydown", keyDown);
      stopLaunchFiles();
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      if (page.app === handlers) page.app = null;
    };
  }, []);

  // The home screen and the delete confirmation take the keys, from the
  // render that shows them to the one that takes them away.
  useLayoutEffect(() => {
    if (engineRef.current) engineRef.current.keysOff = homeOpen || sceneToDelete !== null;
  }, [engineReady, homeOpen, sceneToDelete]);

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

  // Children in document order; a slot whose component is not part of the
  // workspace yet renders nothing.
  return (
    <div class="workspace-root">
      {!splashRemoved && <StartupSplash engineReady={engineReady} />}
      <WorkspaceChrome tool={tool} onPick={chooseTool} viewOnly={viewOnly} />
      {viewOnly && <ReadOnlyBanner />}
      <div class="workspace-canvas">
        <canvas ref={gridRef} class="workspace-grid" aria-hidden="true" />
        <div ref={hostRef} class="workspace-host" />
        {engine && !viewOnly && (
          <ScenePanel
            open={scenePanelOpen}
            scenes={sceneSummaries}
            activeId={activeId}
            onToggle={() => setScenePanelOpen((open) => !open)}
            onSwitch={(id) => void switchScene(store, id).catch(sceneLoadFailed)}
            onNew={() => void newScene(store).catch(sceneLoadFailed)}
            onDuplicate={(id) => void duplicateAndOpenScene(store, id).catch(sceneLoadFailed)}
            onRename={(id, text) => void renameScene(store, id, text)}
            onDelete={setSceneToDelete}
          />
        )}
        {welcome && engine && <WelcomeOverlay libraryOpen={libraryOpen} onStarter={startStarter} onPencil={() => chooseTool("pencil")} />}
      </div>
      <input
        ref={mediaInputRef}
        type="file"
        multiple
        hidden
        accept={mediaAccept}
        aria-label="Import images or PDF"
        onChange={(e) => takeChosenMedia(mediaHost(), e.currentTarget)}
      />
      <input ref={openFileInputRef} type="file" hidden accept={sketchFileAccept} onChange={(e) => takeChosenSketchFile(e.currentTarget)} />
      {homeOpen && (
        <HomeScreen
          scenes={sceneSummaries}
          activeId={activeId}
          canClose={canCloseHome}
          onOpen={(id) => void openSceneFromHome(store, id).catch(sceneLoadFailed)}
          onNew={() => void newSceneFromHome(store).catch(sceneLoadFailed)}
          onDuplicate={(id) => void duplicateScene(store, id)}
          onRename={(id, text) => void renameScene(store, id, text)}
          onDelete={setSceneToDelete}
          onImport={() => openFileInputRef.current?.click()}
          onClose={() => setHomeOpen(false)}
        />
      )}
      {sceneToDelete && (
        <DeleteSceneDialog
          scene={sceneToDelete}
          onCancel={() => setSceneToDelete(null)}
          onConfirm={(id) => void deleteScene(store, id).catch(sceneLoadFailed)}
        />
      )}
      <ToastStack toasts={toasts} />
    </div>
  );
}
