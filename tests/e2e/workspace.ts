// Helpers for driving the workspace page with real input and reading the
// drawing area's state back.
import assert from "node:assert/strict";

import type { Page } from "playwright-core";

import type { Harness } from "./harness";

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

// Opens the page on a scene and waits until it is loaded and drawn.
export async function openWorkspace(h: Harness, scene: string): Promise<void> {
  await h.page.goto(`${h.origin}/?scene=${encodeURIComponent(scene)}`);
  await h.page.waitForFunction(() => typeof window.__qs === "object");
  const error = await h.page.evaluate(async () => {
    await window.__qs.ready;
    return window.__qs.lastError;
  });
  assert.equal(error, "", `the scene loads (${h.problems.join("; ")})`);
  await nextFrame(h.page);
}

// Resolves after the page has drawn its next animation frame.
export async function nextFrame(page: Page): Promise<void> {
  await page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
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

// Where a scene point shows on the screen under the current viewport.
export async function screenOf(page: Page, scene: Point): Promise<[number, number]> {
  const [a, , , d, e, f] = (await viewport(page)) as [number, number, number, number, number, number];
  return [scene[0] * a + e, scene[1] * d + f];
}

export interface DragOptions {
  button?: "left" | "middle" | "right";
  steps?: number;
}

// Presses at `from`, moves to `to` in steps and releases there.
export async function drag(page: Page, from: Point, to: Point, options: DragOptions = {}): Promise<void> {
  const button = options.button ?? "left";
  await page.mouse.move(from[0], from[1]);
  await page.mouse.down({ button });
  await page.mouse.move(to[0], to[1], { steps: options.steps ?? 6 });
  await page.mouse.up({ button });
}

// Pixels of the drawing area's interactive canvas (or another canvas) at
// CSS pixel points.
export function canvasPixels(page: Page, points: readonly Point[], selector = ".workspace-host > canvas"): Promise<RGBA[]> {
  return page.evaluate(
    ({ pts, selector }) => {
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
