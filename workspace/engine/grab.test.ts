// The grab of the drawing tools in the WebAssembly engine, driven by
// pointer input as the page hands it over: a shape grabbed by its outline
// follows the pointer past the guide of a neighbour however small the
// steps, and snaps only within reach of where the pointer puts it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { engineMissingReason, loadEngineInNode, nodeEngine } from "./node_module";
import type { Engine, EngineModule, PointerInputInit } from "./types";

const skip = engineMissingReason() || false;

// Two rectangles with a common top edge, 100 x 60 with 3 px outlines: A at
// (100, 300), B at (300, 300).
const SCENE = JSON.stringify({
  version: "7.4.0",
  background: "transparent",
  objects: ["a", "b"].map((id, i) => ({
    type: "Rect",
    version: "7.4.0",
    originX: "left",
    originY: "top",
    left: 100 + 200 * i,
    top: 300,
    width: 100,
    height: 60,
    stroke: "#f0f0f4",
    strokeWidth: 3,
    fill: "transparent",
    qsKind: "rect",
    qsId: `rect-${id}`,
  })),
});

function pointer(x: number, y: number, buttons: number): PointerInputInit {
  return { clientX: x, clientY: y, localX: x, localY: y, button: 0, buttons, shift: false, ctrl: false, meta: false, alt: false, pointerType: "mouse", isPrimary: true, pressure: buttons ? 0.5 : 0 };
}

function load(engine: Engine, text: string): Promise<void> {
  return new Promise((resolve, reject) => engine.loadSceneJSON(text, (error) => (error ? reject(new Error(error)) : resolve())));
}

function position(engine: Engine, id: string): [number, number] {
  const objects = (JSON.parse(engine.serialize()) as { objects: { qsId: string; left: number; top: number }[] }).objects;
  const found = objects.find((o) => o.qsId === id)!;
  return [found.left, found.top];
}

describe("the grab in WebAssembly", () => {
  let module: EngineModule;
  let engine: Engine;
  before(async () => {
    if (skip) return;
    module = await loadEngineInNode();
    engine = nodeEngine(module);
  });
  after(() => {
    engine?.dispose();
    engine?.delete();
  });

  const tools = ["rect", "circle", "triangle", "diamond", "cloud", "blockarrow", "ribbon", "frame", "polygon", "ngon", "line", "spline", "arrow", "pencil"];
  for (const steps of [40, 4]) {
    test(`moved (100, 100) in ${steps} steps from its guide, B ends where the pointer put it with every drawing tool`, { skip }, async () => {
      const wrong: string[] = [];
      for (const tool of tools) {
        await load(engine, SCENE);
        engine.setTool(tool);
        // On B's top outline, a quarter along: clear of its anchors.
        const from = [325, 301.5] as const;
        engine.pointerDown(pointer(from[0], from[1], 1));
        const tops: number[] = [];
        for (let i = 1; i <= steps; i++) {
          engine.pointerMove(pointer(from[0] + (100 * i) / steps, from[1] + (100 * i) / steps, 1));
          tops.push(position(engine, "rect-b")[1]);
        }
        engine.pointerUp(pointer(from[0] + 100, from[1] + 100, 0));
        // Within 8 of the common top the top holds onto it; beyond, it
        // follows the pointer.
        const wantTops = tops.map((_, i) => {
          const dy = (100 * (i + 1)) / steps;
          return dy <= 8 ? 300 : Number((300 + dy).toFixed(4));
        });
        const b = position(engine, "rect-b");
        if (b[0] !== 400 || b[1] !== 400) wrong.push(`${tool}: B at ${b}`);
        if (JSON.stringify(tops) !== JSON.stringify(wantTops)) wrong.push(`${tool}: tops ${tops.join(" ")}`);
        assert.deepEqual(position(engine, "rect-a"), [100, 300], tool);
        assert.equal(engine.count(), 2, `${tool}: the press grabbed, it drew nothing`);
      }
      assert.deepEqual(wrong, []);
    });
  }
});
