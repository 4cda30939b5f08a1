// Share links through the session: a link at start-up opens as a stored
// scene or in the read-only view, a link that cannot be opened stores
// nothing, and copying a link reports by toast.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import { flushActiveScene, scheduleAutosave } from "./session";
import { copyShareLink, type TextClipboard } from "./share_actions";
import {
  EDITABLE_LINK_COPIED,
  LARGE_SKETCH_WARNING,
  LINK_COPY_FAILED,
  LINK_TOO_LONG,
  READ_ONLY_LINK_COPIED,
  MAX_SHARE_LINK_CHARS,
  SHARE_LINK_TOO_LONG,
  SHARE_LINK_UNREADABLE,
  bytesToBase64,
  encodeSharePayload,
  gzipBytes,
  readShareLink,
} from "./share_link";
import { generatedScene, noiseBytes } from "./test_scenes";
import { endRigs, sessionRig, settle, startRig, storedScene, testAddress } from "./test_session";

afterEach(endRigs);

const DRAWING = { version: "7.4.0", objects: [{ type: "Rect", qsId: "sharedAA", left: 5, top: 5, width: 40, height: 30 }], background: "transparent" };
const STORED = [storedScene("a", "A", 5), storedScene("b", "B", 4)];

function linkHash(scene: unknown, readonly: boolean): string {
  return "#sketch=" + encodeSharePayload(scene as Record<string, unknown>, readonly);
}

describe("a link in the address at start-up", () => {
  test("editable: stored in front as the active scene Shared sketch, on this workspace's grid and paper; the address cleaned", async () => {
    const r = sessionRig(STORED);
    r.storage.activeId = "b";
    const address = testAddress(linkHash(DRAWING, false), "/app/");
    await startRig(r, address);
    await settle();
    const [shared, ...rest] = r.stored();
    assert.equal(shared!.name, "Shared sketch");
    assert.equal(shared!.id.length, 10);
    assert.deepEqual(shared!.scene, DRAWING);
    assert.deepEqual([shared!.gridMode, shared!.gridSize, shared!.background, shared!.scale], ["dot", 20, "quilora", null]);
    assert.deepEqual(rest, STORED);
    assert.equal(r.host.refs.activeSceneId, shared!.id);
    assert.equal(r.storage.activeId, shared!.id);
    assert.deepEqual(r.engine.drawing, DRAWING);
    assert.deepEqual(address.replaced, ["/app/"]);
    assert.deepEqual(r.toasts, []);
    // From now on it is autosaved like any scene.
    r.engine.drawing = { objects: [{ type: "Rect", label: "edited" }] };
    await flushActiveScene(r.host);
    assert.deepEqual(r.stored()[0]!.scene, { objects: [{ type: "Rect", label: "edited" }] });
  });

  test("read-only: shown in the read-only view, stored nowhere, the address cleaned; nothing is flushed later", async () => {
    const r = sessionRig(STORED);
    const address = testAddress(linkHash(DRAWING, true));
    await startRig(r, address);
    await settle();
    assert.deepEqual(r.engine.drawing, DRAWING);
    assert.equal(r.engine.viewOnly, true);
    assert.equal(r.store.read().viewOnly, true);
    assert.deepEqual(address.replaced, ["/app/"]);
    scheduleAutosave(r.host);
    clearTimeout(r.host.refs.autosaveTimer!);
    assert.equal(flushActiveScene(r.host), undefined);
    r.engine.viewOnly = false;
    assert.equal(flushActiveScene(r.host), undefined, "the chosen stored scene was never loaded, so nothing is written under its id");
    await settle();
    assert.equal(r.storage.writes, 0);
    assert.deepEqual(r.stored(), STORED);
  });

  test("a bare SceneJSON, or a payload without readonly, opens editable", async () => {
    for (const value of [DRAWING, { v: 1, scene: DRAWING }]) {
      const r = sessionRig(STORED);
      const hash = "#sketch=" + encodeURIComponent(bytesToBase64(gzipBytes(new TextEncoder().encode(JSON.stringify(value)), Date.now())));
      await startRig(r, testAddress(hash));
      await settle();
      assert.equal(r.stored()[0]!.name, "Shared sketch");
      assert.equal(r.engine.viewOnly, false);
    }
  });

  test("a link that cannot be opened: its toast, the stored scenes open as they were, the address keeps the link", async () => {
    const good = linkHash(DRAWING, false);
    const cases = [
      good.slice(0, good.length - 12),
      "#sketch=%E0%A4%A",
      "#sketch=!!!!",
      "#sketch=" + encodeURIComponent(bytesToBase64(noiseBytes(300))),
      "#sketch=" + encodeURIComponent(bytesToBase64(gzipBytes(new TextEncoder().encode("{not json"), Date.now()))),
      linkHash({ objects: [{ type: "Rocket" }] }, false),
      // The engine refuses the drawing.
      linkHash({ objects: [], broken: true }, false),
      linkHash({ objects: [], broken: true }, true),
    ];
    // Longer than browsers carry: not read at all, and said so.
    cases.push("#sketch=" + "A".repeat(MAX_SHARE_LINK_CHARS + 1));
    for (const hash of cases) {
      const r = sessionRig(STORED);
      const address = testAddress(hash);
      await startRig(r, address);
      await settle();
      assert.deepEqual(r.toasts, [hash.length > MAX_SHARE_LINK_CHARS ? SHARE_LINK_TOO_LONG : SHARE_LINK_UNREADABLE], hash.slice(0, 100));
      assert.deepEqual(r.stored(), STORED, hash);
      assert.equal(r.storage.writes, 0, hash);
      assert.deepEqual(address.replaced, [], hash);
      assert.equal(r.engine.viewOnly, false, hash);
      assert.equal(r.host.refs.activeSceneId, "a", hash);
      assert.deepEqual(r.engine.drawing, STORED[0]!.scene, hash);
    }
  });

  test("no link: a fragment without one, or #sketch= with nothing after it, opens the stored scenes without a toast", async () => {
    for (const hash of ["", "#", "#sketch=", "#sketch=&x=1", "#other=1"]) {
      const r = sessionRig(STORED);
      const address = testAddress(hash);
      await startRig(r, address);
      assert.deepEqual(r.toasts, [], hash);
      assert.deepEqual(address.replaced, [], hash);
      assert.equal(r.host.refs.activeSceneId, "a", hash);
    }
  });

  test("a link with & after the encoded text reads up to the &", async () => {
    const r = sessionRig(STORED);
    await startRig(r, testAddress(linkHash(DRAWING, true) + "&from=mail"));
    assert.equal(r.engine.viewOnly, true);
    assert.deepEqual(r.engine.drawing, DRAWING);
  });
});

describe("copying a share link", () => {
  function shareRig(objects: number) {
    const r = sessionRig();
    r.engine.drawing = generatedScene(objects, 3);
    const copied: string[] = [];
    const clipboard: TextClipboard = { writeText: async (text) => void copied.push(text) };
    return { r, copied, clipboard, host: { state: r.store, engine: () => r.engine } };
  }

  test("editable and read-only links of the drawing, each with its toast; the link reads back", async () => {
    const { r, copied, clipboard, host } = shareRig(3);
    await copyShareLink(host, false, clipboard, "https://sketch.example/app/?q=1#old");
    await copyShareLink(host, true, clipboard, "https://sketch.example/app/?q=1#old");
    assert.deepEqual(r.toasts, [EDITABLE_LINK_COPIED, READ_ONLY_LINK_COPIED]);
    for (const [i, link] of copied.entries()) {
      assert.ok(link.startsWith("https://sketch.example/app/#sketch="), link.slice(0, 60));
      assert.deepEqual(readShareLink(new URL(link)), { scene: r.engine.drawing, readonly: i === 1 });
    }
  });

  test("more than 100 elements warn first; a refused clipboard says so", async () => {
    const { r, host } = shareRig(101);
    await copyShareLink(host, false, { writeText: () => Promise.reject(new DOMException("denied", "NotAllowedError")) }, "https://s.example/");
    assert.deepEqual(r.toasts, [LARGE_SKETCH_WARNING, LINK_COPY_FAILED]);
    const small = shareRig(100);
    await copyShareLink(small.host, false, small.clipboard, "https://s.example/");
    assert.deepEqual(small.r.toasts, [EDITABLE_LINK_COPIED]);
  });

  test("a link too long to open is refused and nothing is copied", async () => {
    const { r, copied, clipboard, host } = shareRig(0);
    // Noise does not compress: its base64 is longer than any link may be.
    r.engine.drawing = { objects: [{ type: "Image", src: "data:image/png;base64," + bytesToBase64(noiseBytes(1_700_000)) }] };
    await copyShareLink(host, false, clipboard, "https://s.example/");
    assert.deepEqual(copied, []);
    assert.deepEqual(r.toasts, [LINK_TOO_LONG]);
  });
});
