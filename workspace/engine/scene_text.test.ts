// SceneJSON crosses into and out of the engine as UTF-8 bytes without
// changing a character.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";

import { engineMissingReason, loadEngineInNode } from "./node_module";
import { loadSceneText, sceneTextOf } from "./scene_text";
import type { EngineModule, EnginePlatform } from "./types";

const missing = engineMissingReason();

function platformFor(module: () => EngineModule): EnginePlatform {
  return {
    now: () => 0,
    monotonicMs: () => 0,
    randomBytes: (n) => new Uint8Array(n),
    measureText: (_font, text) => [...text].length * 10,
    graphemes: (text) => [...text],
    decodePicture: (id) => module().pictureDecoded(id, -1, 0, 0),
    releasePicture: () => {},
    requestRender: () => {},
  };
}

describe("scene text through UTF-8 bytes", { skip: missing || false }, () => {
  let engine: EngineModule;
  before(async () => {
    engine = await loadEngineInNode();
  });

  test("names with any characters come back as the page wrote them", async () => {
    const view = new engine.SceneView(platformFor(() => engine));
    const names = ["plain", "Grüße, 世界 😀", "quote \" backslash \\ tab \t", "\u2028\u2029", "\u0001\u001f", "\ud800 lone", "end \udfff"];
    const scene = {
      version: "7.4.0",
      objects: names.map((name, i) => ({ type: "Rect", left: i * 10, qsFrameName: name })),
      background: "transparent",
    };
    assert.equal(await loadSceneText(view, JSON.stringify(scene)), "");
    const text = sceneTextOf(view);
    assert.equal(text, view.serialize());
    const back = JSON.parse(text) as { objects: { qsFrameName: string }[] };
    assert.deepEqual(back.objects.map((o) => o.qsFrameName), names);
    // The engine escapes as JSON.stringify does, so the texts agree.
    assert.equal(text, JSON.stringify(back));
    view.delete();
  });

  test("a broken scene leaves the loaded one in place", async () => {
    const view = new engine.SceneView(platformFor(() => engine));
    assert.equal(await loadSceneText(view, '{"objects":[{"type":"Rect"},{"type":"Ellipse"}]}'), "");
    const error = await loadSceneText(view, '{"objects":[{"type":"Rect"}');
    assert.match(error, /not valid JSON/);
    assert.equal(view.objectCount(), 2);
    view.delete();
  });
});
