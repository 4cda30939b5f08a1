import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { DrawingEngine, MediaSourceInit } from "../workspace/engine/drawing_engine";
import { MAX_PICTURE_FILE_BYTES, PICTURE_TOO_LARGE, SHELL_BRIDGE, dataUrlLength } from "../store";
import { NOTHING_USABLE, PICK_FAILED, SCENE_CHANGED_MESSAGE, insertMedia, mediaKind, nativeDropPoint, pickMedia, placePdfPages, type MediaHost, type PdfImportRequest } from "./media";

// The page's file reader, as far as the intake uses it: a file whose
// text is "unreadable" fails, one whose text is "abort" is cancelled.
class TestReader {
  result: string | null = null;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onabort: (() => void) | null = null;
  readAsDataURL(file: Blob): void {
    void file.text().then((text) => {
      if (text === "unreadable") this.onerror?.();
      else if (text === "abort") this.onabort?.();
      else {
        this.result = `data:${file.type};base64,${Buffer.from(text).toString("base64")}`;
        this.onload?.();
      }
    });
  }
}
(globalThis as { FileReader?: unknown }).FileReader = TestReader;

const file = (name: string, type = "", text = "x") => new File([text], name, { type });

interface Rig {
  host: MediaHost;
  added: MediaSourceInit[][];
  points: unknown[];
  queued: PdfImportRequest[];
  toasts: string[];
  tools: string[];
}

// A host whose engine adds what it is given, unless a source's text says
// "broken"; `switchTo` changes the active scene while the engine works.
function rig(options: { viewOnly?: boolean; loading?: boolean; switchTo?: string } = {}): Rig {
  const r: Rig = { added: [], points: [], queued: [], toasts: [], tools: [] } as unknown as Rig;
  let scene = "s1";
  const engine = {
    viewOnly: false,
    addImages: async (sources: MediaSourceInit[], point: unknown) => {
      if (sources.some((s) => s.src.endsWith(Buffer.from("broken").toString("base64")))) throw new Error("Could not decode one of these images. Try PNG, JPEG, WebP, or an unlocked PDF.");
      if (options.switchTo) {
        scene = options.switchTo;
        return 0;
      }
      r.added.push(sources);
      r.points.push(point);
      return sources.length;
    },
  } as unknown as DrawingEngine;
  r.host = {
    engine,
    viewOnly: options.viewOnly ?? false,
    mediaInput: null,
    activeScene: () => scene,
    loadingScene: () => options.loading ?? false,
    queuePdfs: (requests) => r.queued.push(...requests),
    selectTool: (id) => r.tools.push(id),
    showToast: (text) => r.toasts.push(text),
  };
  return r;
}

describe("mediaKind", () => {
  test("PDF first, then pictures by type or name, else nothing", () => {
    const cases: [string, string, string | null][] = [
      ["SCAN.PDF", "", "pdf"],
      ["whatever.bin", "application/pdf", "pdf"],
      ["looks.pdf", "image/png", "pdf"],
      ["a.png", "image/png", "image"],
      ["noext", "image/svg+xml", "image"],
      ["photo.JPEG", "", "image"],
      ["x.avif", "application/octet-stream", "image"],
      ["anim.gif", "", "image"],
      ["notes.txt", "text/plain", null],
      ["icon.bmp", "image/bmp", null],
      ["image/png", "image/pngx", null],
      ["pdf", "", null],
      ["pic.png.txt", "", null],
    ];
    for (const [name, type, want] of cases) assert.equal(mediaKind({ name, type }), want, `${name} (${type})`);
  });
});

describe("insertMedia", () => {
  test("pictures placed at the point with their toast, PDFs queued after them, the rest passed over", async () => {
    const r = rig();
    const pdf = file("doc.pdf", "application/pdf");
    await insertMedia(r.host, [file("a.png", "image/png", "A"), file("notes.txt", "text/plain"), pdf, file("b.jpg", "", "B")], { x: 5, y: 7 });
    assert.deepEqual(
      r.added.map((batch) => batch.map((s) => [s.name, s.src])),
      [
        [
          ["a.png", "data:image/png;base64,QQ=="],
          ["b.jpg", "data:;base64,Qg=="],
        ],
      ],
    );
    assert.deepEqual(r.points, [{ x: 5, y: 7 }]);
    assert.deepEqual(r.toasts, ["Inserted 2 images"]);
    assert.deepEqual(r.tools, ["select"]);
    assert.deepEqual(r.queued, [{ file: pdf, at: { x: 5, y: 7 }, sceneId: "s1" }]);
  });

  test("failures end in one toast, nothing placed and no PDF queued", async () => {
    const cases: [string, File[], string][] = [
      ["only text", [file("notes.txt", "text/plain")], NOTHING_USABLE],
      ["a folder", [file("holiday", "")], NOTHING_USABLE],
      ["undecodable", [file("bad.png", "image/png", "broken"), file("doc.pdf")], "Could not decode one of these images. Try PNG, JPEG, WebP, or an unlocked PDF."],
      ["unreadable", [file("a.png", "", "unreadable"), file("doc.pdf")], "Could not read this file."],
      ["cancelled", [file("a.png", "", "abort")], "File reading was cancelled."],
    ];
    for (const [what, files, toast] of cases) {
      const r = rig();
      await insertMedia(r.host, files);
      assert.deepEqual([r.added, r.queued, r.toasts], [[], [], [toast]], what);
    }
  });

  test("a picture past its size, or pictures the scene has no room for, are refused before anything is read", async () => {
    const huge = file("huge.png", "image/png");
    Object.defineProperty(huge, "size", { value: MAX_PICTURE_FILE_BYTES + 1 });
    huge.text = () => assert.fail("the file was read");
    const atLimit = file("large.png", "image/png", "L");
    Object.defineProperty(atLimit, "size", { value: MAX_PICTURE_FILE_BYTES });
    const cases: { what: string; files: File[]; room: string | null; toast: string | null }[] = [
      { what: "past its size", files: [file("a.png", "image/png"), huge, file("doc.pdf")], room: null, toast: PICTURE_TOO_LARGE },
      { what: "no room", files: [file("a.png", "image/png"), file("doc.pdf")], room: "no room", toast: "no room" },
      { what: "at its size, with room", files: [atLimit], room: null, toast: "Inserted 1 image" },
    ];
    for (const c of cases) {
      const r = rig();
      const asked: number[] = [];
      r.host.roomFor = (bytes) => (asked.push(bytes), c.room);
      await insertMedia(r.host, c.files);
      assert.deepEqual(r.toasts, [c.toast], c.what);
      if (c.toast !== "Inserted 1 image") assert.deepEqual([r.added, r.queued], [[], []], c.what);
      if (c.what === "no room") assert.deepEqual(asked, [dataUrlLength(1, "image/png")]);
    }
    // PDF pages the scene has no room for are not placed.
    const r = rig();
    r.host.roomFor = (bytes) => (bytes === "data:p2".length ? "no room" : null);
    await assert.rejects(placePdfPages(r.host, { file: file("doc.pdf"), at: null, sceneId: "s1" }, ["data:p2"], [2]), { message: "no room" });
    assert.deepEqual(r.added, []);
  });

  test("nothing at all in the read-only view, while a scene loads, for no files, or after a scene switch", async () => {
    for (const [what, options, files] of [
      ["read-only", { viewOnly: true }, [file("a.png"), file("d.pdf")]],
      ["loading", { loading: true }, [file("a.png"), file("d.pdf")]],
      ["empty", {}, []],
      ["switched", { switchTo: "s2" }, [file("a.png"), file("d.pdf")]],
    ] as const) {
      const r = rig(options);
      await insertMedia(r.host, files);
      assert.deepEqual([r.added, r.queued, r.toasts], [[], [], []], what);
    }
  });
});

describe("pickMedia inside the desktop program", () => {
  test("pictures are read within their size, which the host checks first: a larger one gets the picture's toast", async () => {
    const cases = [
      { paths: ["/p/photo.png", "/p/plan.pdf"], sizes: [10, MAX_PICTURE_FILE_BYTES * 4], toast: "Inserted 1 image" },
      { paths: ["/p/photo.png", "/p/huge.jpg"], sizes: [10, MAX_PICTURE_FILE_BYTES + 1], toast: PICTURE_TOO_LARGE },
      // Past the host's own limit a picture is still refused as a picture.
      { paths: ["/p/huge.webp"], sizes: [300 * 1024 * 1024], toast: PICTURE_TOO_LARGE },
      { paths: ["/p/gone.png"], sizes: [-1], toast: PICK_FAILED },
    ];
    const g = globalThis as unknown as { window?: Record<string, unknown> };
    try {
      for (const c of cases) {
        const reads: unknown[] = [];
        g.window = {
          [SHELL_BRIDGE]: {
            invoke: async (command: string, args: Record<string, unknown>) => {
              if (command === "plugin:dialog|open") return c.paths;
              reads.push(args);
              const size = c.sizes[c.paths.indexOf(String(args.path))]!;
              if (size < 0) throw new Error(`failed to read ${String(args.path)}: unreadable`);
              if (size > Math.min(256 * 1024 * 1024, typeof args.maxBytes === "number" ? args.maxBytes : Infinity)) throw new Error(`failed to read ${String(args.path)}: too-large`);
              return { base64: Buffer.from("x").toString("base64") };
            },
            listen: async () => async () => {},
          },
        };
        const r = rig();
        pickMedia(r.host);
        for (let turn = 0; turn < 1000 && r.toasts.length === 0; turn++) await new Promise((resolve) => setImmediate(resolve));
        assert.deepEqual(r.toasts, [c.toast], c.paths.join());
        const limits = (reads as Array<{ path: string; maxBytes?: number }>).map((a) => [a.path, a.maxBytes]);
        assert.deepEqual(limits, c.paths.map((p) => [p, /\.pdf$/.test(p) ? undefined : MAX_PICTURE_FILE_BYTES]));
      }
    } finally {
      delete g.window;
    }
  });
});

describe("placePdfPages", () => {
  const request = (sceneId: string): PdfImportRequest => ({ file: file("ten.pdf"), at: { x: 1, y: 2 }, sceneId });

  test("pages placed in order with their numbers, at the request's point", async () => {
    const r = rig();
    await placePdfPages(r.host, request("s1"), ["data:p2", "data:p5"], [2, 5]);
    assert.deepEqual(r.added, [
      [
        { src: "data:p2", name: "ten.pdf", page: 2 },
        { src: "data:p5", name: "ten.pdf", page: 5 },
      ],
    ]);
    assert.deepEqual([r.points, r.toasts, r.tools], [[{ x: 1, y: 2 }], ["Placed 2 PDF pages"], ["select"]]);
  });

  test("another scene than the request's fails with its message and places nothing", async () => {
    for (const [r, req] of [
      [rig(), request("s0")],
      [rig({ switchTo: "s2" }), request("s1")],
    ] as const) {
      await assert.rejects(placePdfPages(r.host, req, ["data:p1"], [1]), { message: SCENE_CHANGED_MESSAGE });
      assert.deepEqual([r.added, r.toasts], [[], []]);
    }
  });
});

describe("nativeDropPoint", () => {
  test("inside the canvas (edges included) through the viewport, outside nothing", () => {
    // The canvas at (100, 50), 400 by 300, zoomed 2 and panned by (20, 10).
    const engine = {
      canvas: { clientWidth: 400, clientHeight: 300, getBoundingClientRect: () => ({ left: 100, top: 50, right: 500, bottom: 350, width: 400, height: 300 }) },
      viewport: () => [2, 0, 0, 2, 20, 10],
    } as unknown as Parameters<typeof nativeDropPoint>[0];
    const cases: [number, number, { x: number; y: number } | null][] = [
      [100, 50, { x: -10, y: -5 }],
      [500, 350, { x: 190, y: 145 }],
      [320, 160, { x: 100, y: 50 }],
      [99.5, 100, null],
      [500.5, 100, null],
      [200, 49, null],
      [200, 351, null],
    ];
    for (const [x, y, want] of cases) assert.deepEqual(nativeDropPoint(engine, { x, y }), want, `${x}, ${y}`);
  });
});
