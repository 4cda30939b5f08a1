// Saving and opening sketch files through the session: what is stored,
// what is shown, and that a file that cannot be opened changes nothing.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import type { SceneRecord } from "./scene_storage";
import { flushActiveScene, openSharedSketch } from "./session";
import { IMPORTED_SKETCH, IMPORT_FAILED, MAX_SKETCH_FILE_BYTES, SKETCH_FILE_NAME, SKETCH_SAVED, SKETCH_SAVE_CANCELLED } from "./sketch_file";
import { openHandedSketch, openSketchFileObject, openSketchText, saveSketchFile, takeChosenSketchFile } from "./sketch_actions";
import { SHELL_BRIDGE } from "./desktop";
import { LIST_FULL_FOR_FILE, MAX_SCENE_BYTES, MAX_STORED_LIST_BYTES, SKETCH_FILE_TOO_LARGE, noteStoredSize, sketchFileTooLargeToSave } from "./limits";
import { endRigs, sessionRig, settle, startRig, storedScene, testAddress, type SessionRig } from "./test_session";

afterEach(endRigs);

// Saves the active scene through a download and gives the download.
async function saveThroughDownload(r: SessionRig): Promise<{ text: string; name: string; type: string }> {
  const downloads: { text: string; name: string; type: string }[] = [];
  await saveSketchFile(r.host, (text, name, type) => void downloads.push({ text, name, type }));
  assert.equal(downloads.length, 1);
  return downloads[0]!;
}

function file(text: string, name: string): Blob & { name: string } {
  return Object.assign(new Blob([text]), { name });
}

describe("saving a sketch file", () => {
  test("a download named Quilora Sketch.quilorasketch; saving changes nothing stored", async () => {
    const r = sessionRig([storedScene("a", "Floor plan", 5, { scale: { rx: 2, ry: 3 } })]);
    await startRig(r);
    await settle();
    const writes = r.storage.writes;
    const saved = await saveThroughDownload(r);
    await settle();
    assert.equal(saved.name, SKETCH_FILE_NAME);
    assert.equal(saved.type, "application/json");
    const record = JSON.parse(saved.text) as Record<string, unknown>;
    assert.deepEqual(Object.keys(record), ["id", "name", "created", "modified", "scene", "gridMode", "gridSize", "background", "scale", "thumb"]);
    assert.deepEqual([record.id, record.name, record.created, record.scale], ["a", "Floor plan", 1, { rx: 2, ry: 3 }]);
    assert.deepEqual(r.toasts, [SKETCH_SAVED]);
    assert.equal(r.storage.writes, writes);
  });

  test("saved and opened again: a second scene with the same drawing, grid, paper, scale, name and created time, a new id", async () => {
    const r = sessionRig([storedScene("a", "Floor plan", 5, { scale: { rx: 2, ry: 3 } })]);
    await startRig(r);
    const { text } = await saveThroughDownload(r);
    r.engine.setGrid("off", 40);
    r.engine.setBackground("quilora");
    await openSketchText(r.host, text);
    await settle();
    const [opened, original] = r.stored();
    assert.equal(r.stored().length, 2);
    assert.notEqual(opened!.id, "a");
    assert.equal(opened!.id.length, 10);
    assert.deepEqual(
      [opened!.name, opened!.created, opened!.scene, opened!.gridMode, opened!.gridSize, opened!.background, opened!.scale],
      ["Floor plan", 1, original!.scene, "line", 10, "white", { rx: 2, ry: 3 }],
    );
    assert.deepEqual([r.engine.gridMode, r.engine.gridSize, r.engine.background, r.engine.scale], ["line", 10, "white", { rx: 2, ry: 3 }]);
    assert.equal(r.host.refs.activeSceneId, opened!.id);
    assert.deepEqual(r.toasts, [SKETCH_SAVED, IMPORTED_SKETCH]);
  });

  test("inside the desktop program: the native dialog, with its toasts for written and cancelled", async () => {
    const written: unknown[] = [];
    let path: string | null = "/home/u/plan.quilorasketch";
    const shell = {
      invoke: async (command: string, args: Record<string, unknown>) => {
        if (command === "plugin:dialog|save") return path;
        written.push(args);
        return null;
      },
      listen: async () => async () => {},
    };
    const g = globalThis as unknown as { window?: Record<string, unknown> };
    g.window = { [SHELL_BRIDGE]: shell };
    try {
      const r = sessionRig([storedScene("a", "A", 5)], { desktop: true });
      await startRig(r);
      await saveSketchFile(r.host, () => assert.fail("no download inside the program"));
      path = null;
      await saveSketchFile(r.host);
      assert.deepEqual(r.toasts, [SKETCH_SAVED, SKETCH_SAVE_CANCELLED]);
      assert.equal(written.length, 1);
      assert.equal(JSON.parse((written[0] as { contents: string }).contents).name, "A");
    } finally {
      delete g.window;
    }
  });

  test("a scene whose file would pass the size an opening takes, counted in UTF-8 bytes, is not written; its toast names the limit", async () => {
    // Text of two, three and four bytes a character: the scene counts far
    // fewer characters than its file has bytes.
    const r = sessionRig([storedScene("a", "Plan", 5, { note: "é✏️🙂".repeat(2000) })]);
    await startRig(r);
    await settle();
    const { text } = await saveThroughDownload(r);
    const bytes = Buffer.byteLength(text, "utf8");
    const cap = bytes - 1;
    assert.ok(text.length < cap, "fewer characters than the limit");
    r.toasts.length = 0;
    const writes = r.storage.writes;
    await saveSketchFile(r.host, () => assert.fail("no file over the limit"), cap);
    assert.deepEqual(r.toasts, [sketchFileTooLargeToSave(cap)]);
    assert.match(sketchFileTooLargeToSave(), /more than 256 MB, the most a sketch file may hold/);
    // With room for it, it is written.
    const downloads: string[] = [];
    await saveSketchFile(r.host, (t) => void downloads.push(t), bytes + 100);
    assert.equal(downloads.length, 1);

    // Inside the desktop program no dialog is shown for it.
    const calls: string[] = [];
    const g = globalThis as unknown as { window?: Record<string, unknown> };
    g.window = { [SHELL_BRIDGE]: { invoke: async (command: string) => void calls.push(command), listen: async () => async () => {} } };
    try {
      const d = sessionRig([storedScene("a", "Plan", 5, { note: "é✏️🙂".repeat(2000) })], { desktop: true });
      await startRig(d);
      await saveSketchFile(d.host, () => assert.fail("no download inside the program"), cap);
      assert.deepEqual(d.toasts, [sketchFileTooLargeToSave(cap)]);
      assert.deepEqual(calls, []);
    } finally {
      delete g.window;
    }
    await settle();
    assert.equal(r.storage.writes, writes, "nothing stored");
  });

  test("from the read-only view: the drawing shown, as a shared sketch, without the keys of the stored scene", async () => {
    const r = sessionRig([storedScene("a", "Private", 5, { secret: "kept at home" })]);
    await startRig(r);
    await openSharedSketch(r.host, { scene: { objects: [{ type: "Rect", label: "shared" }] }, readonly: true }, testAddress("#sketch=x"));
    const record = JSON.parse((await saveThroughDownload(r)).text) as Record<string, unknown>;
    assert.equal(record.name, "Shared sketch");
    assert.notEqual(record.id, "a");
    assert.equal(record.secret, undefined);
    assert.deepEqual(record.scene, { objects: [{ type: "Rect", label: "shared" }] });
  });
});

describe("opening a sketch file", () => {
  test("a text that is no sketch file shows the import toast and changes nothing", async () => {
    const texts = [
      "",
      "not json",
      "\uFEFF",
      "[]",
      "null",
      '"text"',
      JSON.stringify({ version: "7.4.0", objects: [] }),
      JSON.stringify({ scene: [] }),
      JSON.stringify({ scene: "drawing" }),
      JSON.stringify({ scene: { objects: [{ type: "Rocket" }] } }),
      JSON.stringify({ scene: { objects: {} } }),
      // The engine refuses the drawing.
      JSON.stringify({ scene: { objects: [], broken: true } }),
    ];
    const before = [storedScene("a", "A", 5), storedScene("b", "B", 4)];
    for (const text of texts) {
      const r = sessionRig(before);
      await startRig(r);
      await settle();
      const writes = r.storage.writes;
      const loads = r.engine.loads;
      await openSketchText(r.host, text, "plan.quilorasketch");
      await settle();
      assert.deepEqual(r.toasts, [IMPORT_FAILED], text);
      // A drawing the engine refuses is found out only after the scene
      // left behind was written back, unchanged.
      if (text.includes("broken")) {
        const drawn = (list: SceneRecord[]) => list.map((s) => [s.id, s.name, s.scene]);
        assert.deepEqual(drawn(r.stored()), drawn(before), text);
      } else assert.deepEqual(r.stored(), before, text);
      assert.deepEqual(
        r.host.refs.sceneRecords.map((s) => s.id),
        ["a", "b"],
        text,
      );
      // Only the flush of the scene left behind may have been written.
      assert.ok(r.storage.writes <= writes + 1, text);
      if (!text.includes("broken")) assert.equal(r.engine.loads, loads, text);
    }
  });

  // Files past the sizes the workspace takes are refused before anything
  // is read, stored or loaded.
  test("a file past its size is refused without being read; so are a scene past its size and one the list has no room for", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r);
    await settle();
    const writes = r.storage.writes;
    const loads = r.engine.loads;
    let read = false;
    const huge = Object.assign(new Blob(["{}"]), { name: "huge.quilorasketch" });
    Object.defineProperty(huge, "size", { value: MAX_SKETCH_FILE_BYTES + 1 });
    huge.arrayBuffer = huge.text = async () => {
      read = true;
      throw new Error("read");
    };
    await openSketchFileObject(r.host, huge);
    assert.equal(read, false);
    assert.deepEqual(r.toasts, ["huge.quilorasketch is larger than 256 MB, the most a sketch file may hold"]);

    // A file within its size holding a scene past the scene's.
    const scene = { objects: [] as unknown[], pad: "a".repeat(MAX_SCENE_BYTES) };
    await openSketchText(r.host, JSON.stringify({ name: "Plan", scene }));
    assert.deepEqual(r.toasts.slice(1), [SKETCH_FILE_TOO_LARGE]);
    r.toasts.length = 0;

    // A list that would pass its size with the file's scene in it.
    const full = { objects: [] };
    noteStoredSize(full, MAX_STORED_LIST_BYTES - 100);
    r.host.refs.sceneRecords = [{ ...r.host.refs.sceneRecords[0]!, scene: full }];
    await openSketchText(r.host, JSON.stringify({ name: "Plan", scene: { objects: [] } }));
    await settle();
    assert.deepEqual(r.toasts, [LIST_FULL_FOR_FILE]);
    assert.equal(r.storage.writes, writes);
    assert.equal(r.engine.loads, loads);
    assert.deepEqual(r.stored(), [storedScene("a", "A", 5)]);
  });

  test("a byte-order mark is dropped; keys of the file are kept and written back on save", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r);
    const text = "\uFEFF" + JSON.stringify({ scene: { objects: [{ type: "Rect", label: "x" }] }, name: "Plan", origin: { tool: "other", v: 2 }, thumb: "https://example.com/t.png" });
    await openSketchText(r.host, text);
    await settle();
    const [opened] = r.stored();
    assert.equal(opened!.name, "Plan");
    assert.deepEqual(opened!.origin, { tool: "other", v: 2 });
    assert.equal(opened!.thumb, undefined, "a thumbnail that is no data URL is never kept");
    await flushActiveScene(r.host);
    const again = JSON.parse((await saveThroughDownload(r)).text) as Record<string, unknown>;
    assert.deepEqual(again.origin, { tool: "other", v: 2 });
  });

  test("names: the file's name, else the picked file's name without its ending, else Opened sketch", async () => {
    const cases: { text: string; fileName?: string; want: string }[] = [
      { text: JSON.stringify({ name: "Untitled", scene: null }), fileName: "Roadmap.QUILORASKETCH", want: "Roadmap" },
      { text: JSON.stringify({ name: "Sketch", scene: null }), fileName: "notes.json", want: "notes" },
      { text: JSON.stringify({ name: "", scene: null }), want: "Opened sketch" },
      { text: JSON.stringify({ name: "Real name", scene: null }), fileName: "other.quilorasketch", want: "Real name" },
    ];
    for (const c of cases) {
      const r = sessionRig([storedScene("a", "A", 5)]);
      await startRig(r);
      if (c.fileName) await openSketchFileObject(r.host, file(c.text, c.fileName));
      else await openSketchText(r.host, c.text);
      await settle();
      assert.equal(r.stored()[0]!.name, c.want);
    }
  });

  test("a file holding only a blank scene opens blank on the engine's grid and paper", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r);
    r.engine.setGrid("dot", 30);
    await openSketchText(r.host, JSON.stringify({ scene: null }), "empty.quilorasketch");
    await settle();
    assert.deepEqual(r.engine.drawing, { objects: [] });
    assert.deepEqual([r.engine.gridMode, r.engine.gridSize], ["dot", 30]);
    assert.equal(r.stored()[0]!.name, "empty");
  });

  test("a text handed over before the session start waits for it and joins the stored scenes", async () => {
    const r = sessionRig([storedScene("a", "A", 5), storedScene("b", "B", 4)]);
    const opening = openSketchText(r.host, JSON.stringify({ name: "Early", scene: { objects: [] } }));
    await settle();
    assert.equal(r.storage.writes, 0);
    await startRig(r);
    await opening;
    await settle();
    assert.deepEqual(
      r.stored().map((s) => s.name),
      ["Early", "A", "B"],
    );
  });

  test("texts handed over at once all open, one after another, in the order they came", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r);
    const names = ["one", "two", "three", "four", "five"];
    await Promise.all(names.map((name) => openSketchText(r.host, JSON.stringify({ name, scene: { objects: [{ type: "Rect", label: name }] } }))));
    await settle();
    assert.deepEqual(
      r.stored().map((s) => s.name),
      [...names].reverse().concat("A"),
    );
    assert.deepEqual(r.engine.drawing, { objects: [{ type: "Rect", label: "five" }] });
    assert.equal(r.host.refs.activeSceneId, r.stored()[0]!.id);
  });

  test("opening ends the read-only view and the home screen; the shared drawing is not stored", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r, testAddress("#x"));
    await openSharedSketch(r.host, { scene: { objects: [{ type: "Rect", label: "shared" }] }, readonly: true }, testAddress("#sketch=x"));
    r.store.update({ homeOpen: true });
    await openSketchText(r.host, JSON.stringify({ name: "File", scene: null }));
    await settle();
    assert.equal(r.engine.viewOnly, false);
    assert.equal(r.store.read().viewOnly, false);
    assert.equal(r.store.read().homeOpen, false);
    assert.deepEqual(
      r.stored().map((s) => s.name),
      ["File", "A"],
    );
    assert.deepEqual(r.stored()[1], storedScene("a", "A", 5));
  });

  test("files that cannot be read as text are refused by name, the same from the picker and from the desktop program", async () => {
    const before = [storedScene("a", "A", 5)];
    const latin1 = new Uint8Array([0x7b, 0x22, 0x6e, 0x22, 0x3a, 0x22, 0xe9, 0x22, 0x7d]);
    const cases: Array<{ open: (r: ReturnType<typeof sessionRig>) => Promise<void>; toast: string }> = [
      { open: (r) => openSketchFileObject(r.host, Object.assign(new Blob([latin1]), { name: "café.quilorasketch" })), toast: "café.quilorasketch is not a Quilora Sketch file" },
      { open: (r) => openHandedSketch(r.host, { name: "café.quilorasketch", problem: "not-text" }), toast: "café.quilorasketch is not a Quilora Sketch file" },
      { open: (r) => openHandedSketch(r.host, { name: "dir.quilorasketch", problem: "not-a-file" }), toast: "dir.quilorasketch is not a file" },
      { open: (r) => openHandedSketch(r.host, { name: "big.quilorasketch", problem: "too-large" }), toast: "big.quilorasketch is larger than 256 MB, the most a sketch file may hold" },
      { open: (r) => openHandedSketch(r.host, { name: "gone.quilorasketch", problem: "unreadable" }), toast: "gone.quilorasketch could not be read" },
      {
        open: (r) => openSketchFileObject(r.host, Object.defineProperties(new Blob(["x"]), { name: { value: "big.quilorasketch" }, size: { value: MAX_SKETCH_FILE_BYTES + 1 } }) as Blob & { name: string }),
        toast: "big.quilorasketch is larger than 256 MB, the most a sketch file may hold",
      },
      {
        open: (r) => openSketchFileObject(r.host, Object.assign(new Blob(["x"]), { name: "gone.quilorasketch", arrayBuffer: () => Promise.reject(new Error("gone")) })),
        toast: "gone.quilorasketch could not be read",
      },
    ];
    for (const c of cases) {
      const r = sessionRig(before);
      await startRig(r);
      await settle();
      const writes = r.storage.writes;
      await c.open(r);
      await settle();
      assert.deepEqual(r.toasts, [c.toast]);
      assert.equal(r.storage.writes, writes, "nothing stored");
      assert.deepEqual(r.stored(), before);
    }
    // A handed text opens as a picked one does, under the file's name when
    // it names none.
    const r = sessionRig(before);
    await startRig(r);
    await openHandedSketch(r.host, { name: "handed.quilorasketch", text: "\uFEFF" + JSON.stringify({ name: "Handed", scene: null }) });
    await openHandedSketch(r.host, { name: "Nameless.quilorasketch", text: JSON.stringify({ scene: null }) });
    await settle();
    assert.deepEqual(r.stored().map((s) => s.name), ["Nameless", "Handed", "A"]);
  });

  test("a handed text that is no sketch file is refused by the file's name and changes nothing", async () => {
    const before = [storedScene("a", "A", 5), storedScene("b", "B", 4)];
    const cases = [
      { name: "notes.quilorasketch", text: "just notes" },
      { name: "empty.quilorasketch", text: "" },
      { name: "list.quilorasketch", text: "[1, 2]" },
      { name: "bare.quilorasketch", text: JSON.stringify({ version: "7.4.0", objects: [] }) },
      { name: "odd.quilorasketch", text: JSON.stringify({ scene: { objects: [{ type: "Rocket" }] } }) },
      // The engine refuses the drawing.
      { name: "broken.quilorasketch", text: JSON.stringify({ scene: { objects: [], broken: true } }) },
    ];
    for (const handed of cases) {
      const r = sessionRig(before);
      await startRig(r);
      await settle();
      await openHandedSketch(r.host, handed);
      await settle();
      assert.deepEqual(r.toasts, [`${handed.name} is not a Quilora Sketch file`], handed.text);
      const drawn = (list: SceneRecord[]) => list.map((s) => [s.id, s.name, s.scene]);
      assert.deepEqual(drawn(r.stored()), drawn(before), handed.text);
      assert.deepEqual(r.host.refs.sceneRecords.map((s) => s.id), ["a", "b"]);
    }
    // A name the host could not read as text is refused as it comes.
    const r = sessionRig(before);
    await startRig(r);
    await openHandedSketch(r.host, { name: "caf\uFFFD.quilorasketch", problem: "bad-name" });
    assert.deepEqual(r.toasts, ["caf\uFFFD.quilorasketch cannot be opened: its name is not UTF-8 text"]);
  });

  test("the picker is cleared at once, so the same file opens again", async () => {
    const r = sessionRig([storedScene("a", "A", 5)]);
    await startRig(r);
    const picked = file(JSON.stringify({ name: "Twice", scene: null }), "twice.quilorasketch");
    const picker = { files: [picked], value: "C:\\fakepath\\twice.quilorasketch" } as unknown as HTMLInputElement;
    await takeChosenSketchFile(r.host, picker);
    assert.equal(picker.value, "");
    await takeChosenSketchFile(r.host, picker);
    await settle();
    assert.deepEqual(
      r.stored().map((s) => s.name),
      ["Twice", "Twice", "A"],
    );
  });
});
