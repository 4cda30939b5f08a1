// Helpers for driving the workspace page with real input and reading the
// drawing area's state back.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, afterEach, before } from "node:test";

import type { Page, Worker as PageWorker } from "playwright-core";

import { FIXTURES, ROOT, startHarness, type Harness } from "./harness";
import { putSceneEntry } from "./workspace_db";

export type Point = readonly [number, number];
export type RGBA = [number, number, number, number];

export interface SceneRecord {
  qsId?: string;
  left: number;
  top: number;
  scaleX: number;
  scaleY: number;
  angle: number;
  [key: string]: unknown;
}

// The string-store keys of the scene list.
export const SCENE_STRING_KEYS = ["quilorasketch:scenes", "quilorasketch:activeScene", "quilorasketch:sketches", "quilorasketch:sketches.bak", "quilorasketch:deletedScenes"] as const;
export type SceneStringKey = (typeof SCENE_STRING_KEYS)[number];

// Removes the stored scenes of the harness's profile (the workspace
// database and the scene keys of the string store); preferences stay.
export async function clearStoredScenes(h: Harness): Promise<void> {
  await h.page.goto(`${h.origin}/fixtures/blank.html`);
  await h.page.evaluate(async (keys) => {
    for (const key of keys) localStorage.removeItem(key);
    await new Promise<void>((resolve, reject) => {
      const request = indexedDB.deleteDatabase("quilora-sketch");
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error);
      request.onblocked = () => reject(new Error("the workspace database is still open in another page"));
    });
  }, [...SCENE_STRING_KEYS]);
}

// A scene record as the workspace stores it.
export interface StoredScene {
  id: string;
  name: string;
  created: number;
  modified: number;
  scene: { objects?: SceneRecord[]; [key: string]: unknown } | null;
  gridMode: string;
  gridSize: number;
  background: string;
  scale: { rx: number; ry: number } | null;
  thumb?: string;
  [key: string]: unknown;
}

// A stored scene record with the given id and name, made and modified at
// `modified` (one hour ago when not given), blank unless `scene` is given.
export function storedScene(id: string, name: string, more: Partial<StoredScene> = {}): StoredScene {
  const modified = more.modified ?? Date.now() - 3_600_000;
  return { id, name, created: modified, modified, scene: null, gridMode: "off", gridSize: 20, background: "quilora", scale: null, ...more };
}

// A SceneJSON fixture of tests/e2e/fixtures as a stored scene's drawing.
export function fixtureDrawing(name: string): NonNullable<StoredScene["scene"]> {
  return JSON.parse(readFileSync(path.join(FIXTURES, name), "utf8")) as NonNullable<StoredScene["scene"]>;
}

export interface SeededWorkspace {
  // The value under `scenes` in the workspace database; no database when
  // absent.
  entry?: unknown;
  // Texts for scene keys of the string store; the others stay unset.
  strings?: Partial<Record<SceneStringKey, string>>;
}

// Replaces the stored scenes of the harness's profile with `seed`, for
// the workspace's next start (from a blank page of the same origin).
export async function seedStoredScenes(h: Harness, seed: SeededWorkspace): Promise<void> {
  await clearStoredScenes(h);
  await h.page.evaluate((strings) => {
    for (const [key, text] of Object.entries(strings)) localStorage.setItem(key, text as string);
  }, seed.strings ?? {});
  if ("entry" in seed) await putSceneEntry(h.page, { value: seed.entry });
}

// The value under `scenes` in the page origin's workspace database, as it
// is stored now; undefined when there is no database or no such entry.
// The page reads it without creating anything.
export function storedSceneEntry(page: Page): Promise<unknown> {
  return readSceneEntry(page, false);
}

// What each stored scene holds, in sizes: its name, the length of its
// `pad` text, its element count and the length of each picture's data.
// They are taken in the page, so a scene of hundreds of megabytes is not
// sent to the test.
export interface StoredSceneSize {
  name: string;
  pad: number | null;
  objects: number;
  pictures: number[];
}

export async function storedSceneSizes(page: Page): Promise<StoredSceneSize[]> {
  const sizes = await readSceneEntry(page, true);
  assert.ok(Array.isArray(sizes), "the stored scenes are a list");
  return sizes as StoredSceneSize[];
}

function readSceneEntry(page: Page, sizesOnly: boolean): Promise<unknown> {
  return page.evaluate(async (sizes) => {
    const known = await indexedDB.databases();
    if (!known.some((d) => d.name === "quilora-sketch")) return undefined;
    return new Promise<unknown>((resolve, reject) => {
      const open = indexedDB.open("quilora-sketch");
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("workspace")) {
          db.close();
          resolve(undefined);
          return;
        }
        const get = db.transaction("workspace", "readonly").objectStore("workspace").get("scenes");
        get.onsuccess = () => {
          db.close();
          const entry = get.result as unknown;
          if (!sizes || !Array.isArray(entry)) {
            resolve(entry);
            return;
          }
          resolve(
            entry.map((s: { name?: string; pad?: unknown; scene?: { objects?: { type?: string; src?: unknown }[] } | null }) => ({
              name: s.name,
              pad: typeof s.pad === "string" ? s.pad.length : null,
              objects: s.scene?.objects?.length ?? 0,
              pictures: (s.scene?.objects ?? []).filter((o) => o.type === "Image").map((o) => (typeof o.src === "string" ? o.src.length : 0)),
            })),
          );
        };
        get.onerror = () => reject(get.error);
      };
    });
  }, sizesOnly);
}

// The stored scene list, which must be a list.
export async function storedScenes(page: Page): Promise<StoredScene[]> {
  const entry = await storedSceneEntry(page);
  assert.ok(Array.isArray(entry), `the stored scenes are a list: ${JSON.stringify(entry)?.slice(0, 200)}`);
  return entry as StoredScene[];
}

// The scene keys of the page origin's string store (null for a key not
// set).
export function sceneStrings(page: Page): Promise<Record<SceneStringKey, string | null>> {
  return page.evaluate((keys) => Object.fromEntries(keys.map((k) => [k, localStorage.getItem(k)])), [...SCENE_STRING_KEYS]) as Promise<
    Record<SceneStringKey, string | null>
  >;
}

// The texts of the toasts shown now, oldest first.
export function toastTexts(page: Page): Promise<string[]> {
  return page.locator(".toast").allTextContents();
}

// The texts of every toast the page has shown since it loaded, gone ones
// included, oldest first.
export function shownToasts(page: Page): Promise<string[]> {
  return page.evaluate(() => ((window as unknown as { __qsToasts?: { text: string }[] }).__qsToasts ?? []).map((t) => t.text));
}

// How a test makes writes of the scene list fail: "quota" as a full disk
// does (the request throws QuotaExceededError), "abort" (the request is
// made and its transaction aborted at once), "clone" (the list cannot be
// copied: the request throws DataCloneError, and so does handing a write
// to the writer worker).
export type WriteFailure = "quota" | "abort" | "clone";

// Makes a database's put of `scenes` in this global fail as `failure` says
// while `__qsFailWrites` names one. Runs in the page and in workers.
function failingPuts(): void {
  const scope = self as unknown as { __qsFailWrites?: WriteFailure | null; __qsPutsWatched?: boolean };
  if (scope.__qsPutsWatched) return;
  scope.__qsPutsWatched = true;
  scope.__qsFailWrites ??= null;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
    const failure = key === "scenes" ? scope.__qsFailWrites : null;
    if (failure === "quota") throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    if (failure === "clone") throw new DOMException("The value could not be cloned.", "DataCloneError");
    const request = put.call(this, value, key);
    if (failure === "abort") this.transaction.abort();
    return request;
  };
}

// Counts the page's writes of the scene list and lets a test make them
// fail: installed before any page of the context loads. In the page,
// `window.__qsSceneWrites` counts the requests the page makes itself that
// put `scenes` and the writes it hands to its writer worker; while
// `window.__qsRefuseWrites` is true the page's own requests throw the
// QuotaExceededError a full disk gives (failSceneWrites gives the other
// failures).
export async function watchSceneWrites(h: Harness): Promise<void> {
  await h.context.addInitScript(`(${failingPuts.toString()})()`);
  await h.context.addInitScript(() => {
    const w = window as unknown as { __qsSceneWrites: number; __qsRefuseWrites: boolean; __qsFailWrites: WriteFailure | null };
    w.__qsSceneWrites = 0;
    w.__qsRefuseWrites = false;
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
      if (key === "scenes") {
        if (w.__qsRefuseWrites) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
        w.__qsSceneWrites++;
      }
      return put.call(this, value, key);
    };
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (this: Worker, message: unknown, ...rest: unknown[]) {
      if ((message as { type?: unknown } | null)?.type === "save") {
        if (w.__qsFailWrites === "clone") throw new DOMException("The record could not be cloned.", "DataCloneError");
        w.__qsSceneWrites++;
      }
      return (post as (this: Worker, ...args: unknown[]) => void).call(this, message, ...rest);
    } as Worker["postMessage"];
  });
}

// Makes the writes of the scene list fail as `failure` says, in the page
// and in its workers, or succeed again (null). Needs watchSceneWrites.
export async function failSceneWrites(page: Page, failure: WriteFailure | null): Promise<void> {
  const set = `(${failingPuts.toString()})(); self.__qsFailWrites = ${JSON.stringify(failure)};`;
  await page.evaluate(set);
  for (const worker of page.workers()) await worker.evaluate(set).catch(() => {});
}

// The page's scene-list writer worker.
export function sceneWorker(page: Page): PageWorker {
  const found = page.workers().filter((w) => /\/scene-worker-[^/]*\.js$/.test(w.url()));
  assert.equal(found.length, 1, "one writer worker");
  return found[0]!;
}

export function sceneWrites(page: Page): Promise<number> {
  return page.evaluate(() => (window as unknown as { __qsSceneWrites: number }).__qsSceneWrites);
}

// The page's save state: "saved", "saving" or "error".
export function saveState(page: Page): Promise<string> {
  return page.evaluate(() => window.__qs.app!.saveState());
}

// How many autosaves and flushes the page has run to their end.
export function saveRounds(page: Page): Promise<number> {
  return page.evaluate(() => window.__qs.app!.saveRounds());
}

// Waits until the page has run an autosave or a flush to its end after
// `rounds` of them (as saveRounds gave it before).
export async function untilSaveRoundAfter(page: Page, rounds: number): Promise<void> {
  await until(async () => (await saveRounds(page)) > rounds, "the next autosave or flush run to its end");
}

export async function untilSaved(page: Page): Promise<void> {
  await until(async () => (await saveState(page)) === "saved", "the scene list stored");
}

// Waits until the page has shown the toast `text` since the last wait for
// it (or since it loaded), whether it is still shown or has gone.
export async function untilToast(page: Page, text: string, ms?: number): Promise<void> {
  await until(
    () =>
      page.evaluate((want) => {
        const noted = (window as unknown as { __qsToasts?: { text: string; seen?: boolean }[] }).__qsToasts ?? [];
        const fresh = noted.filter((t) => t.text === want && !t.seen);
        // Every toast of the text shown so far has been waited for.
        for (const t of fresh) t.seen = true;
        return fresh.length > 0;
      }, text),
    `the toast "${text}"`,
    ms,
  );
}

// The stored id of the scene loaded last.
export function storedActiveId(page: Page): Promise<string | null> {
  return page.evaluate(() => localStorage.getItem("quilorasketch:activeScene"));
}

// A rectangle dragged with the rectangle tool, in the drawing area's
// coordinates.
export async function drawRect(page: Page, from: [number, number], to: [number, number]): Promise<void> {
  await page.evaluate(() => window.__qs.engine!.setTool("rect"));
  await drag(page, from, to);
}

// A harness for the tests of the block, made before them and closed after:
// its time runs on Playwright's clock (running again after each test) and
// its scene-list writes are counted.
export function withClockedHarness(take: (h: Harness) => void): void {
  let made: Harness | undefined;
  before(async () => {
    made = await startHarness({ width: 1200, height: 800 });
    take(made);
    await watchSceneWrites(made);
    await made.page.clock.install();
  });
  afterEach(async () => {
    await made?.page.clock.resume();
  });
  after(async () => {
    await made?.close();
  });
}

// Stops the page's clock `ahead` ms after its present time. A page slowed
// down may pass that time before the clock is reached; it is then tried
// again from the new present.
export async function pauseClockSoon(page: Page, ahead: number): Promise<void> {
  for (let attempt = 0; ; attempt++) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + ahead * (attempt + 1));
      return;
    } catch (e) {
      if (attempt >= 4 || !String(e).includes("Cannot fast-forward to the past")) throw e;
    }
  }
}

// Makes the page and its workers refuse writes of the scene list as a full
// disk does (needs watchSceneWrites), or accept them again.
export async function refuseSceneWrites(page: Page, refuse: boolean): Promise<void> {
  await page.evaluate((on) => {
    (window as unknown as { __qsRefuseWrites: boolean }).__qsRefuseWrites = on;
  }, refuse);
  for (const worker of page.workers()) {
    await worker.evaluate((on) => {
      const scope = self as unknown as { __qsRefuseWrites?: boolean };
      if (scope.__qsRefuseWrites === undefined) {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
          if (key === "scenes" && scope.__qsRefuseWrites) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
          return put.call(this, value, key);
        };
      }
      scope.__qsRefuseWrites = on;
    }, refuse);
  }
}

export interface OpenOptions {
  // Start on the scenes stored by earlier pages of the profile; otherwise a
  // page opened without a scene file starts on an empty scene store.
  keepScenes?: boolean;
  // The start-up load may fail: its error is given back, not refused.
  mayFail?: boolean;
}

// Opens the workspace, on a scene when one is given (the page's `?scene=`
// hook), and waits until the start-up load has run and the page has drawn.
// Gives the page's last error ("" when the start went well).
export async function openWorkspace(h: Harness, scene?: string, options: OpenOptions = {}): Promise<string> {
  if (scene === undefined && !options.keepScenes) await clearStoredScenes(h);
  await h.page.goto(scene === undefined ? `${h.origin}/` : `${h.origin}/?scene=${encodeURIComponent(scene)}`);
  await h.page.waitForFunction(() => typeof window.__qs === "object");
  const error = await h.page.evaluate(async () => {
    await window.__qs.ready;
    return window.__qs.lastError;
  });
  if (!options.mayFail) assert.equal(error, "", `the workspace starts (${h.problems.join("; ")})`);
  await nextFrame(h.page);
  return error;
}

// The top-left corner of the drawing area's host in the window.
export function hostOrigin(page: Page): Promise<Point> {
  return page.evaluate(() => {
    const box = document.querySelector(".workspace-host")!.getBoundingClientRect();
    return [box.left, box.top] as const;
  });
}

// The mouse in the drawing area's coordinates: CSS pixels from the host's
// top-left corner, where the scene's origin lies before any pan or zoom.
export function canvasMouse(page: Page) {
  const at = async (x: number, y: number): Promise<[number, number]> => {
    const [left, top] = await hostOrigin(page);
    return [left + x, top + y];
  };
  return {
    async move(x: number, y: number, options?: { steps?: number }): Promise<void> {
      const [wx, wy] = await at(x, y);
      await page.mouse.move(wx, wy, options);
    },
    async click(x: number, y: number, options?: { button?: "left" | "middle" | "right" }): Promise<void> {
      const [wx, wy] = await at(x, y);
      await page.mouse.click(wx, wy, options);
    },
    down: (options?: { button?: "left" | "middle" | "right" }) => page.mouse.down(options),
    up: (options?: { button?: "left" | "middle" | "right" }) => page.mouse.up(options),
    wheel: (deltaX: number, deltaY: number) => page.mouse.wheel(deltaX, deltaY),
  };
}

// Resolves after the page has drawn its next animation frame and the
// drawing area has drawn all it has to: no frame of it is asked for, so
// its canvas shows every tile of the view (a frame draws only so many, the
// more the less busy the machine).
export async function nextFrame(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
    await frame();
    await frame();
    while (window.__qs?.engine?.frameStats().framePending) await frame();
  });
}

// Sets the page's theme through the workspace's own toggle.
export async function setTheme(page: Page, theme: "dark" | "light"): Promise<void> {
  const light = await page.evaluate(() => document.documentElement.classList.contains("light"));
  if (light !== (theme === "light")) await page.evaluate(() => window.__qs.app!.toggleTheme());
}

// Run in the page: resolves once every transition and animation of the
// page that ends has ended (those started meanwhile too), the images being
// loaded have loaded or failed and the fonts are loaded.
export async function pageLookSettled(): Promise<void> {
  for (;;) {
    const running = document.getAnimations().filter((a) => a.playState === "running" && Number.isFinite(Number(a.effect?.getComputedTiming().endTime)));
    const images = [...document.images].filter((img) => !img.complete && img.loading !== "lazy");
    if (running.length === 0 && images.length === 0) break;
    await Promise.all([
      ...running.map((a) => a.finished.catch(() => {})),
      ...images.map(
        (img) =>
          new Promise((resolve) => {
            img.addEventListener("load", resolve, { once: true });
            img.addEventListener("error", resolve, { once: true });
          }),
      ),
    ]);
  }
  await document.fonts.ready;
}

// Resolves once the page's look has settled (pageLookSettled), then after
// the next frame.
export async function settledLook(page: Page): Promise<void> {
  await page.evaluate(pageLookSettled);
  await nextFrame(page);
}

// A screenshot under build/screenshots, taken once the page's fades are
// over.
export async function screenshot(page: Page, name: string): Promise<void> {
  const shots = path.join(ROOT, "build/screenshots");
  mkdirSync(shots, { recursive: true });
  await settledLook(page);
  await page.screenshot({ path: path.join(shots, name) });
}

export function viewport(page: Page): Promise<number[]> {
  return page.evaluate(() => window.__qs.engine!.viewport());
}

export function selectedIds(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__qs.engine!.getSelection().map((r) => r.id).sort());
}

export function records(page: Page): Promise<SceneRecord[]> {
  return page.evaluate(() => window.__qs.engine!.toSceneJSON().objects as SceneRecord[]);
}

export async function record(page: Page, id: string): Promise<SceneRecord> {
  const found = (await records(page)).find((r) => r.qsId === id);
  assert.ok(found, `the scene holds ${id}`);
  return found;
}

// Where a scene point shows in the drawing area under the current viewport.
export async function screenOf(page: Page, scene: Point): Promise<[number, number]> {
  const [a, , , d, e, f] = (await viewport(page)) as [number, number, number, number, number, number];
  return [scene[0] * a + e, scene[1] * d + f];
}

export interface DragOptions {
  button?: "left" | "middle" | "right";
  steps?: number;
}

// Presses at `from`, moves to `to` in steps and releases there; both in
// the drawing area's coordinates.
export async function drag(page: Page, from: Point, to: Point, options: DragOptions = {}): Promise<void> {
  const button = options.button ?? "left";
  const mouse = canvasMouse(page);
  await mouse.move(from[0], from[1]);
  await mouse.down({ button });
  await mouse.move(to[0], to[1], { steps: options.steps ?? 6 });
  await mouse.up({ button });
}

// Pixels of the drawing area's interactive canvas (or another canvas) at
// CSS pixel points, read once the drawing area has no frame asked for: its
// canvas then shows the whole scene as it is.
export function canvasPixels(page: Page, points: readonly Point[], selector = ".workspace-host > canvas"): Promise<RGBA[]> {
  return page.evaluate(
    async ({ pts, selector }) => {
      while (window.__qs?.engine?.frameStats().framePending) await new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
      const canvas = document.querySelector<HTMLCanvasElement>(selector);
      const ctx = canvas?.getContext("2d");
      if (!canvas || !ctx) throw new Error(`no canvas at ${selector}`);
      const dpr = window.devicePixelRatio || 1;
      return pts.map(([x, y]) => Array.from(ctx.getImageData(Math.round(x * dpr), Math.round(y * dpr), 1, 1).data) as RGBA);
    },
    { pts: points.map((p) => [p[0], p[1]] as [number, number]), selector },
  );
}

// A number as SceneJSON stores it: rounded to 4 decimals.
export function stored(x: number): number {
  return Number(x.toFixed(4));
}

export function near(got: number, want: number, tolerance: number, what: string): void {
  assert.ok(Math.abs(got - want) <= tolerance, `${what}: got ${got}, want ${want} ± ${tolerance}`);
}

// Puts `text` under "quilorasketch:prefs" in the page origin's string
// store, the store emptied first (left empty for null), for the
// workspace's next start. The store is reached from a blank page of the
// same origin.
export async function storePreferences(h: Harness, text: string | null): Promise<void> {
  await h.page.goto(`${h.origin}/fixtures/blank.html`);
  await h.page.evaluate((t) => {
    localStorage.clear();
    if (t !== null) localStorage.setItem("quilorasketch:prefs", t);
  }, text);
}

// The stored preferences as the page's string store holds them.
export function storedPreferences(page: Page): Promise<Record<string, unknown> | null> {
  return page.evaluate(() => {
    const text = localStorage.getItem("quilorasketch:prefs");
    return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
  });
}

// Waits for a frame that shows the whole scene in view drawn for the page
// as it is now (a frame draws only so many tiles; the rest follow).
export async function sceneDrawn(page: Page): Promise<void> {
  await nextFrame(page);
  await until(async () => {
    await nextFrame(page);
    return page.evaluate(() => window.__qs.engine!.frameStats().sceneComplete);
  }, "the scene in view drawn whole");
}

// Waits until `check` holds, asking every 20 ms. `ms` only bounds how long
// a check that never holds is asked before the test fails; it is long, so
// that a busy machine never fails a check that would have held.
export async function until(check: () => boolean | Promise<boolean>, what: string, ms = 120_000): Promise<void> {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
