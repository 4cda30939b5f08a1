// The page: loads the engine and a scene, draws it on a full-window canvas.
//
// `?scene=<url>` loads that SceneJSON file instead of the demo scene.
// window.__qs gives tests the view, the module and a way to render.
import { render as mount } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";

import { loadEngineModule } from "./engine/module";
import { PagePlatform } from "./engine/platform";
import { replayDisplayList } from "./engine/renderer";
import { loadSceneText } from "./engine/scene_text";
import type { EngineModule, SceneView } from "./engine/types";

export interface PageHandle {
  view: SceneView | null;
  module: EngineModule | null;
  platform: PagePlatform;
  // Settles once the scene is loaded and drawn, or has failed to (see lastError).
  ready: Promise<void>;
  render(): void;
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
    { type: "Rect", originX: "left", originY: "top", left: 40, top: 40, width: 160, height: 100, fill: "#ffd8a8", stroke: "#e8590c", strokeWidth: 3 },
    { type: "Ellipse", originX: "left", originY: "top", left: 240, top: 40, rx: 80, ry: 50, fill: "#a5d8ff", stroke: "#1971c2", strokeWidth: 3 },
    { type: "Triangle", originX: "left", originY: "top", left: 440, top: 40, width: 120, height: 100, fill: "#b2f2bb", stroke: "#2f9e44", strokeWidth: 3 },
    { type: "Line", left: 120, top: 220, x1: -80, y1: -30, x2: 80, y2: 30, fill: "", stroke: "#495057", strokeWidth: 4, strokeLineCap: "round" },
    {
      type: "Path",
      originX: "left",
      originY: "top",
      left: 260,
      top: 180,
      fill: "",
      stroke: "#9c36b5",
      strokeWidth: 3,
      path: [["M", 0, 40], ["Q", 40, 0, 80, 40], ["C", 100, 60, 140, 60, 160, 40], ["L", 200, 80]],
    },
  ],
  background: "transparent",
};

let settleReady: () => void = () => {};
const platform = new PagePlatform(() => page.module ?? undefined);
const page: PageHandle = {
  view: null,
  module: null,
  platform,
  ready: new Promise<void>((resolve) => {
    settleReady = resolve;
  }),
  render: () => draw(),
  lastError: "",
};
window.__qs = page;

let canvas: HTMLCanvasElement | null = null;
let frame = 0;

function scheduleDraw(): void {
  if (frame) return;
  frame = requestAnimationFrame(() => {
    frame = 0;
    draw();
  });
}

platform.onRenderRequest(scheduleDraw);
window.addEventListener("resize", scheduleDraw);

function draw(): void {
  const view = page.view;
  if (!canvas || !view) return;
  const ctx = canvas.getContext("2d");
  if (!ctx) return;
  const dpr = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(window.innerWidth * dpr));
  const height = Math.max(1, Math.round(window.innerHeight * dpr));
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, width, height);
  view.render(dpr, 0, 0, dpr, 0, 0);
  // The ops are a view into wasm memory: take them last, after every other
  // engine call, and replay at once.
  const strings = view.displayStrings();
  const ops = view.displayOps();
  replayDisplayList(ctx, ops, strings, (handle) => platform.picture(handle));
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

async function start(target: HTMLCanvasElement, showError: (error: string) => void): Promise<void> {
  canvas = target;
  const fail = (error: string) => {
    page.lastError = error;
    showError(error);
  };
  try {
    const [module, text] = await Promise.all([loadEngineModule(), sceneText()]);
    page.module = module;
    const view = new module.SceneView(platform);
    page.view = view;
    const error = await loadSceneText(view, text);
    if (error) fail(error);
    draw();
  } catch (e) {
    fail(e instanceof Error ? e.message : String(e));
  } finally {
    settleReady();
  }
}

function App() {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [error, setError] = useState("");
  useEffect(() => {
    if (canvasRef.current) void start(canvasRef.current, setError);
  }, []);
  return (
    <>
      <canvas ref={canvasRef} />
      {error ? (
        <div id="load-error" role="alert">
          {error}
        </div>
      ) : null}
    </>
  );
}

const root = document.getElementById("root");
if (root) mount(<App />, root);
