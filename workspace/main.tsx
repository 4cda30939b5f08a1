// The page: loads the engine and a scene into a full-window drawing area
// with a row of tools.
//
// `?scene=<url>` loads that SceneJSON file instead of the demo scene.
// window.__qs gives tests the drawing area and the module.
import { render as mount } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import { DrawingEngine } from "./engine/drawing_engine";
import { loadEngineModule } from "./engine/module";
import type { EngineModule } from "./engine/types";

export interface PageHandle {
  engine: DrawingEngine | null;
  module: EngineModule | null;
  // Settles once the scene is loaded and drawn, or has failed to (see lastError).
  ready: Promise<void>;
  lastError: string;
}

declare global {
  interface Window {
    __qs: PageHandle;
  }
}

const DEMO_SCENE = {
  version: "7.4.0",
  objects: [
    { type: "Rect", originX: "left", originY: "top", left: 40, top: 80, width: 160, height: 100, fill: "#ffd8a8", stroke: "#e8590c", strokeWidth: 3 },
    { type: "Ellipse", originX: "left", originY: "top", left: 240, top: 80, rx: 80, ry: 50, fill: "#a5d8ff", stroke: "#1971c2", strokeWidth: 3 },
    { type: "Triangle", originX: "left", originY: "top", left: 440, top: 80, width: 120, height: 100, fill: "#b2f2bb", stroke: "#2f9e44", strokeWidth: 3 },
    { type: "Line", left: 120, top: 260, x1: -80, y1: -30, x2: 80, y2: 30, fill: "", stroke: "#ced4da", strokeWidth: 4, strokeLineCap: "round" },
    {
      type: "Path",
      originX: "left",
      originY: "top",
      left: 260,
      top: 220,
      fill: "",
      stroke: "#e599f7",
      strokeWidth: 3,
      path: [["M", 0, 40], ["Q", 40, 0, 80, 40], ["C", 100, 60, 140, 60, 160, 40], ["L", 200, 80]],
    },
  ],
  background: "transparent",
};

const TOOLS: readonly { id: string; label: string }[] = [
  { id: "select", label: "Select" },
  { id: "eraser", label: "Eraser" },
];

let settleReady: () => void = () => {};
const page: PageHandle = {
  engine: null,
  module: null,
  ready: new Promise<void>((resolve) => {
    settleReady = resolve;
  }),
  lastError: "",
};
window.__qs = page;

// The components that show page state re-render when it changes; the
// drawing surface itself never does, so its elements stay the engine's.
const watchers = new Set<() => void>();
function changed(): void {
  for (const watcher of watchers) watcher();
}
function usePage(): PageHandle {
  const [, bump] = useState(0);
  useEffect(() => {
    const watcher = () => bump((n) => n + 1);
    watchers.add(watcher);
    return () => {
      watchers.delete(watcher);
    };
  }, []);
  return page;
}

function fail(error: unknown): void {
  page.lastError = error instanceof Error ? error.message : String(error);
  changed();
}

async function sceneText(): Promise<string> {
  const param = new URLSearchParams(window.location.search).get("scene");
  if (!param) return JSON.stringify(DEMO_SCENE);
  const url = new URL(param, window.location.href);
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    throw new Error(`The scene at ${url.href} could not be fetched.`);
  }
  if (!response.ok) throw new Error(`The scene at ${url.href} could not be fetched (${response.status} ${response.statusText}).`);
  return response.text();
}

async function start(host: HTMLElement, grid: HTMLCanvasElement): Promise<void> {
  try {
    const text = sceneText();
    // Settled here too, so that a failed fetch is never an unhandled
    // rejection while the engine loads.
    text.catch(() => {});
    const module = await loadEngineModule();
    page.module = module;
    const engine = new DrawingEngine(host, grid, module);
    page.engine = engine;
    changed();
    await engine.loadSceneJSON(await text);
  } catch (e) {
    fail(e);
  } finally {
    settleReady();
  }
}

function Surface() {
  const gridRef = useRef<HTMLCanvasElement>(null);
  const hostRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (hostRef.current && gridRef.current) void start(hostRef.current, gridRef.current);
  }, []);
  return (
    <>
      <canvas ref={gridRef} class="workspace-grid" aria-hidden="true" />
      <div ref={hostRef} class="workspace-host" />
    </>
  );
}

function ToolRow() {
  const { engine } = usePage();
  const [tool, setTool] = useState("select");
  useEffect(() => {
    if (!engine) return;
    setTool(engine.tool);
    return engine.on(() => setTool(engine.tool));
  }, [engine]);
  return (
    <div class="tool-row" role="toolbar" aria-label="Tools">
      {TOOLS.map((t) => (
        <button key={t.id} type="button" data-tool={t.id} aria-pressed={tool === t.id ? "true" : "false"} onClick={() => engine?.setTool(t.id)}>
          {t.label}
        </button>
      ))}
    </div>
  );
}

function LoadError() {
  const { lastError } = usePage();
  if (!lastError) return null;
  return (
    <div id="load-error" role="alert">
      {lastError}
    </div>
  );
}

function App() {
  return (
    <>
      <Surface />
      <ToolRow />
      <LoadError />
    </>
  );
}

const root = document.getElementById("root");
if (root) mount(<App />, root);
