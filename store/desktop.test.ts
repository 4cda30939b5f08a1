// The desktop bridge against a stand-in of the host's bridge object: what
// each function asks of the host and what it gives back, inside the
// program and in a browser.
import assert from "node:assert/strict";
import { afterEach, describe, test } from "node:test";

import {
  DRAG_EVENTS,
  DesktopFileTooLarge,
  desktopOnFileDrop,
  desktopOnOpenSketchFile,
  desktopOpenSketchFile,
  desktopPickMediaFiles,
  desktopReadFiles,
  desktopSaveFile,
  desktopSaveSketchFile,
  desktopTakeLaunchFile,
  isDesktopShell,
  mediaTypeOf,
  WRITE_PART_BYTES,
  type ShellEvent,
} from "./desktop";

type Answer = unknown | ((args: Record<string, unknown>) => unknown);

// A host that answers commands from a table (a thrown Error fails the call)
// and lets the test send events.
class FakeHost {
  calls: Array<{ command: string; args: Record<string, unknown> }> = [];
  listeners = new Map<number, { event: string; handler: (e: ShellEvent) => void }>();
  private next = 1;
  constructor(private answers: Record<string, Answer> = {}) {}
  invoke = async (command: string, args: Record<string, unknown> = {}) => {
    this.calls.push({ command, args });
    if (!(command in this.answers)) throw new Error(`command ${command} not found`);
    const a = this.answers[command];
    const value = typeof a === "function" ? (a as (x: Record<string, unknown>) => unknown)(args) : a;
    if (value instanceof Error) throw value;
    return value;
  };
  listen = async (event: string, handler: (e: ShellEvent) => void) => {
    if (this.answers["listen"] instanceof Error) throw this.answers["listen"];
    const id = this.next++;
    this.listeners.set(id, { event, handler });
    return async () => void this.listeners.delete(id);
  };
  send(event: string, payload: unknown): void {
    for (const l of [...this.listeners.values()]) if (l.event === event) l.handler({ event, payload });
  }
  commands(): string[] {
    return this.calls.map((c) => c.command);
  }
}

const w = globalThis as unknown as { window?: Record<string, unknown> };

function inShell(host: FakeHost): FakeHost {
  w.window = { __quiloraShell: { invoke: host.invoke, listen: host.listen }, devicePixelRatio: 2 };
  return host;
}

afterEach(() => {
  delete w.window;
});

const bytes = (text: string) => new TextEncoder().encode(text);
// File content as the host replies with it: base64 text in an object.
const fromHost = (b: Uint8Array) => ({ base64: Buffer.from(b).toString("base64") });

describe("desktop bridge in a browser", () => {
  test("every document function is inert", async () => {
    assert.equal(isDesktopShell(), false);
    assert.equal(await desktopTakeLaunchFile(), null);
    assert.equal(await desktopSaveSketchFile("{}"), false);
    assert.equal(await desktopOpenSketchFile(), null);
    (await desktopOnOpenSketchFile(() => assert.fail("no event outside the program")))();
    (await desktopOnFileDrop(() => {}, () => {}))();
  });
});

describe("desktop bridge inside the program", () => {
  test("the launch file: the host's name and text or refusal, null for anything else or a failed call", async () => {
    const refused = { name: "plan.quilorasketch", problem: "too-large" };
    const handed = { name: "plan.quilorasketch", text: "{\"scene\":null}" };
    const cases: Array<[Answer, unknown]> = [
      [handed, handed],
      [{ name: "e.quilorasketch", text: "" }, { name: "e.quilorasketch", text: "" }],
      ["{\"scene\":null}", null],
      [{ text: "{}" }, null],
      [refused, refused],
      [{ name: "b\uFFFD.quilorasketch", problem: "bad-name" }, { name: "b\uFFFD.quilorasketch", problem: "bad-name" }],
      [{ name: "x", problem: "odd" }, null],
      [{ problem: "unreadable" }, null],
      [null, null],
      [undefined, null],
      [42, null],
      [new Error("refused"), null],
    ];
    for (const [answer, expected] of cases) {
      const host = inShell(new FakeHost({ take_launch_file: answer }));
      assert.deepEqual(await desktopTakeLaunchFile(), expected);
      assert.deepEqual(host.calls, [{ command: "take_launch_file", args: {} }]);
    }
  });

  test("forwarded sketch files reach the handler until the subscription ends", async () => {
    const host = inShell(new FakeHost());
    const got: unknown[] = [];
    const stop = await desktopOnOpenSketchFile((t) => got.push(t));
    host.send("open-sketch-file", { name: "a.quilorasketch", text: "first" });
    host.send("open-sketch-file", { name: "b.quilorasketch", text: "" });
    host.send("open-sketch-file", { name: "dir.quilorasketch", problem: "not-a-file" });
    host.send("open-sketch-file", "text without a name");
    host.send("open-sketch-file", 7);
    host.send("something-else", "no");
    stop();
    host.send("open-sketch-file", { name: "c.quilorasketch", text: "after" });
    assert.deepEqual(got, [{ name: "a.quilorasketch", text: "first" }, { name: "b.quilorasketch", text: "" }, { name: "dir.quilorasketch", problem: "not-a-file" }]);
  });

  test("a failed subscription gives a function that does nothing", async () => {
    inShell(new FakeHost({ listen: new Error("not allowed") }));
    const stop = await desktopOnOpenSketchFile(() => {});
    stop();
  });

  test("saving: the save dialog with the sketch filter, then the text written to the chosen path", async () => {
    const host = inShell(new FakeHost({ "plugin:dialog|save": "/home/u/a.quilorasketch", "plugin:fs|write_text_file": null }));
    assert.equal(await desktopSaveSketchFile("{\"scene\":null}"), true);
    assert.deepEqual(host.calls, [
      { command: "plugin:dialog|save", args: { defaultPath: "Quilora Sketch.quilorasketch", filters: [{ name: "Quilora Sketch", extensions: ["quilorasketch"] }] } },
      { command: "plugin:fs|write_text_file", args: { path: "/home/u/a.quilorasketch", contents: "{\"scene\":null}" } },
    ]);
    for (const answers of [{ "plugin:dialog|save": null }, { "plugin:dialog|save": "" }, { "plugin:dialog|save": "/x", "plugin:fs|write_text_file": new Error("forbidden path: /x") }]) {
      const h = inShell(new FakeHost(answers));
      assert.equal(await desktopSaveSketchFile("t", "Other.quilorasketch"), false);
      assert.equal(h.calls.length, Object.keys(answers).length, "nothing is written after a cancelled dialog");
    }
  });

  test("opening: the chosen file as UTF-8 text, byte-order mark dropped; bytes that are not UTF-8 and failed reads refused by name", async () => {
    const withBom = new Uint8Array([0xef, 0xbb, 0xbf, ...bytes("{\"a\":\"\u00e9\"}")]);
    const host = inShell(new FakeHost({ "plugin:dialog|open": "/d/s.quilorasketch", "plugin:fs|read_text_file": fromHost(withBom) }));
    assert.deepEqual(await desktopOpenSketchFile(), { name: "s.quilorasketch", text: "{\"a\":\"\u00e9\"}" });
    assert.deepEqual(host.calls[0], { command: "plugin:dialog|open", args: { multiple: false, directory: false, filters: [{ name: "Quilora Sketch", extensions: ["quilorasketch"] }] } });
    assert.deepEqual(host.calls[1], { command: "plugin:fs|read_text_file", args: { path: "/d/s.quilorasketch" } });
    inShell(new FakeHost({ "plugin:dialog|open": null }));
    assert.equal(await desktopOpenSketchFile(), null);
    inShell(new FakeHost({ "plugin:dialog|open": new Error("no dialog") }));
    assert.equal(await desktopOpenSketchFile(), null);
    const cases: Array<[Answer, string]> = [
      [fromHost(new Uint8Array([...bytes("{\"a\":1}"), 0xff])), "not-text"],
      [new Error("failed to read /d/s.quilorasketch: too-large"), "too-large"],
      [new Error("failed to read /d/s.quilorasketch: not-a-file"), "not-a-file"],
      [new Error("failed to read /d/s.quilorasketch: unreadable"), "unreadable"],
      [new Error("forbidden path: /d/s.quilorasketch"), "unreadable"],
    ];
    for (const [answer, problem] of cases) {
      inShell(new FakeHost({ "plugin:dialog|open": "/d/s.quilorasketch", "plugin:fs|read_text_file": answer }));
      assert.deepEqual(await desktopOpenSketchFile(), { name: "s.quilorasketch", problem });
    }
  });

  test("saving an export: its name and filter in the save dialog, its bytes to the chosen path; cancel and failure", async () => {
    const filter = { name: "PDF document", extensions: ["pdf"] };
    const host = inShell(new FakeHost({ "plugin:dialog|save": "/out/Plan.pdf", "plugin:fs|write_file": null }));
    assert.equal(await desktopSaveFile(new Blob([new Uint8Array([37, 80, 68, 70])]), "Plan.pdf", filter), true);
    assert.deepEqual(host.calls[0], { command: "plugin:dialog|save", args: { defaultPath: "Plan.pdf", filters: [filter] } });
    assert.deepEqual(host.calls[1], { command: "plugin:fs|write_file", args: { path: "/out/Plan.pdf", contents: "JVBERg==", part: 0, last: true } });
    // A large file goes in parts, in order, each as base64 text.
    const large = new Uint8Array(WRITE_PART_BYTES * 2 + 3).map((_, i) => i % 251);
    const parts = inShell(new FakeHost({ "plugin:dialog|save": "/out/Big.png", "plugin:fs|write_file": null }));
    assert.equal(await desktopSaveFile(large, "Big.png", filter), true);
    const written = parts.calls.slice(1).map((c) => c.args);
    assert.deepEqual(written.map((a) => [a.part, a.last]), [[0, false], [1, false], [2, true]]);
    assert.deepEqual(Buffer.concat(written.map((a) => Buffer.from(a.contents as string, "base64"))), Buffer.from(large));
    for (const cancelled of [null, ""]) {
      const h = inShell(new FakeHost({ "plugin:dialog|save": cancelled }));
      assert.equal(await desktopSaveFile(new Uint8Array([1]), "Plan.pdf", filter), false);
      assert.deepEqual(h.commands(), ["plugin:dialog|save"], "nothing written");
    }
    inShell(new FakeHost({ "plugin:dialog|save": "/ro/Plan.pdf", "plugin:fs|write_file": new Error("failed to write /ro/Plan.pdf: permission denied") }));
    await assert.rejects(desktopSaveFile(new Uint8Array([1]), "Plan.pdf", filter), { message: "Could not write Plan.pdf: permission denied." });
    inShell(new FakeHost({ "plugin:dialog|save": "/ro/Plan.pdf", "plugin:fs|write_file": new Error("forbidden path: /ro/Plan.pdf") }));
    await assert.rejects(desktopSaveFile(new Uint8Array([1]), "Plan.pdf", filter), { message: "Could not write Plan.pdf: the file could not be written." });
  });

  test("media: names, types and order of the read files; a cancelled pick is empty; a failed read fails all", async () => {
    const host = inShell(
      new FakeHost({
        "plugin:dialog|open": ["/p/Photo.JPG", "C:\\docs\\plan.pdf", "/p/README"],
        "plugin:fs|read_file": (args: Record<string, unknown>) => fromHost(bytes(String(args.path))),
      }),
    );
    const files = await desktopPickMediaFiles();
    assert.deepEqual(
      files.map((f) => [f.name, f.type, new TextDecoder().decode(f.bytes)]),
      [
        ["Photo.JPG", "image/jpeg", "/p/Photo.JPG"],
        ["plan.pdf", "application/pdf", "C:\\docs\\plan.pdf"],
        ["README", "image/readme", "/p/README"],
      ],
    );
    assert.deepEqual(host.calls[0]!.args.filters, [{ name: "Images and PDFs", extensions: ["png", "jpg", "jpeg", "gif", "webp", "svg", "avif", "pdf"] }]);
    assert.equal(host.calls[0]!.args.multiple, true);

    inShell(new FakeHost({ "plugin:dialog|open": null }));
    assert.deepEqual(await desktopPickMediaFiles(), []);
    inShell(new FakeHost({ "plugin:dialog|open": "/one.png", "plugin:fs|read_file": fromHost(bytes("x")) }));
    assert.deepEqual((await desktopPickMediaFiles()).map((f) => f.name), ["one.png"]);

    inShell(new FakeHost({ "plugin:fs|read_file": (args: Record<string, unknown>) => (args.path === "/b.png" ? new Error("failed to read /b.png") : fromHost(bytes("ok"))) }));
    await assert.rejects(desktopReadFiles(["/a.png", "/b.png", "/c.png"]), /failed to read/);
  });

  test("media: a file's limit goes to the host, which refuses a larger file by its size; the read fails as too large", async () => {
    const sizes: Record<string, number> = { "/p/small.png": 5, "/p/big.png": 40, "/p/doc.pdf": 40 };
    // The host's answer to a limit: refused by the file's size.
    const host = inShell(
      new FakeHost({
        "plugin:fs|read_file": (args: Record<string, unknown>) => {
          const path = String(args.path);
          return typeof args.maxBytes === "number" && sizes[path]! > args.maxBytes ? new Error(`failed to read ${path}: too-large`) : fromHost(bytes(path));
        },
      }),
    );
    const limit = (name: string) => (name.endsWith(".png") ? 10 : undefined);
    assert.deepEqual((await desktopReadFiles(["/p/small.png", "/p/doc.pdf"], limit)).map((f) => f.name), ["small.png", "doc.pdf"]);
    assert.deepEqual(host.calls.map((c) => c.args), [{ path: "/p/small.png", maxBytes: 10 }, { path: "/p/doc.pdf" }]);
    const refused = await desktopReadFiles(["/p/small.png", "/p/big.png"], limit).catch((e: unknown) => e);
    assert.ok(refused instanceof DesktopFileTooLarge);
    assert.equal(refused.fileName, "big.png");
    // The host's own limit is another failure.
    inShell(new FakeHost({ "plugin:fs|read_file": new Error("failed to read /p/doc.pdf: too-large") }));
    const other = await desktopReadFiles(["/p/doc.pdf"], limit).catch((e: unknown) => e);
    assert.ok(other instanceof Error && !(other instanceof DesktopFileTooLarge));
  });

  test("media types by extension", () => {
    const cases: Array<[string, string]> = [
      ["a.png", "image/png"],
      ["a.SVG", "image/svg+xml"],
      ["a.jpeg", "image/jpeg"],
      ["a.pdf", "application/pdf"],
      ["a.tar.webp", "image/webp"],
      ["noext", "image/noext"],
    ];
    for (const [name, type] of cases) assert.equal(mediaTypeOf(name), type, name);
  });

  test("drops: the dropped files and the point in page pixels; a failed read goes to onError; the end stops all four", async () => {
    const host = inShell(new FakeHost({ "plugin:fs|read_file": (args: Record<string, unknown>) => (args.path === "/bad.png" ? new Error("failed") : fromHost(bytes("img"))) }));
    const dropped: Array<[string[], { x: number; y: number }]> = [];
    const errors: unknown[] = [];
    const stop = await desktopOnFileDrop((files, at) => dropped.push([files.map((f) => f.name), at]), (e) => errors.push(e));
    assert.deepEqual([...host.listeners.values()].map((l) => l.event).sort(), Object.values(DRAG_EVENTS).sort());
    host.send(DRAG_EVENTS.over, { position: { x: 1, y: 1 } });
    host.send(DRAG_EVENTS.drop, { paths: ["/a.png", "/b.gif"], position: { x: 300, y: 120 } });
    host.send(DRAG_EVENTS.drop, { paths: ["/a.png", "/bad.png"], position: { x: 0, y: 0 } });
    // The reads are answered in turns of the event loop, not in time.
    for (let turn = 0; turn < 1000 && (dropped.length < 1 || errors.length < 1); turn++) await new Promise((r) => setImmediate(r));
    assert.deepEqual(dropped, [[["a.png", "b.gif"], { x: 150, y: 60 }]]);
    assert.equal(errors.length, 1);
    stop();
    await new Promise((r) => setTimeout(r, 0));
    assert.equal(host.listeners.size, 0);

    inShell(new FakeHost({ listen: new Error("not allowed") }));
    await assert.rejects(desktopOnFileDrop(() => {}, () => {}), /not allowed/);
  });
});
