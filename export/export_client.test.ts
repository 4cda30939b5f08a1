// The page's side of the exports' worker: what it hands the worker, how it
// answers the worker's questions, and where the export is made when the
// worker cannot make it.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { EngineModule } from "../workspace/engine/types";
import { ExportRunner, type ExportPort, type ExportSource } from "./export_client";
import type { FileOutput, FileParts } from "./export_jobs";
import type { ExportJob, PageToWorker, WorkerToPage } from "./export_protocol";

// A worker that keeps what it is sent; the test speaks for it.
class FakeWorker implements ExportPort {
  onmessage: ((event: MessageEvent<WorkerToPage>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  readonly sent: PageToWorker[] = [];
  terminated = false;
  // Settles with the next message the page sends.
  private next: ((message: PageToWorker) => void) | null = null;

  postMessage(sent: PageToWorker, transfer: Transferable[] = []): void {
    // The worker's copy; a transfer leaves the page's empty.
    const message = structuredClone(sent, { transfer: transfer.filter((t) => t instanceof ArrayBuffer) as ArrayBuffer[] });
    this.sent.push(message);
    const next = this.next;
    this.next = null;
    next?.(message);
  }

  received(): Promise<PageToWorker> {
    return new Promise((resolve) => (this.next = resolve));
  }

  say(message: WorkerToPage): void {
    this.onmessage?.({ data: message } as MessageEvent<WorkerToPage>);
  }

  fail(): void {
    this.onerror?.({ preventDefault() {} } as Event);
  }

  terminate(): void {
    this.terminated = true;
  }
}

// An engine module whose copy of the drawing gives a DXF saying how many
// records it read.
function fakeModule(reads: string[]): EngineModule {
  class ExportScene {
    private text = "";
    loadBytes(bytes: Uint8Array, done: (error: string) => void): void {
      this.text = new TextDecoder().decode(bytes);
      reads.push(this.text);
      done("");
    }
    dxf() {
      return { text: `DXF of ${this.text}`, exported: 1, skipped: 0, error: "" };
    }
    delete(): void {}
  }
  return { ExportScene, pictureDecoded() {} } as unknown as EngineModule;
}

function sourceOf(module: EngineModule, text = '{"objects":[]}'): ExportSource & { made: Uint8Array[] } {
  const made: Uint8Array[] = [];
  return {
    writers: async () => module,
    made,
    sceneBytes: async () => {
      const bytes = new TextEncoder().encode(text);
      made.push(bytes);
      return bytes;
    },
    canvasWidth: 800,
    canvasHeight: 600,
  };
}

// The page's parts of a file: one font file and one picture.
const parts: FileParts = {
  fetchFont: async (fileName) => (fileName === "Font-Regular.ttf" ? new Uint8Array([1, 2, 3]) : null),
  pictureUrls: async (keys) => keys.map((key) => (key === "data:image/png;qs-picture=ab-1," ? "data:image/png;base64,AAAA" : key)),
};

// The output with its file's text in place of the file.
async function read(output: FileOutput): Promise<unknown> {
  return { ...output, file: output.file ? await output.file.text() : null };
}

describe("the exports' worker, from the page", () => {
  test("the drawing goes to the worker, which is answered and whose file and progress come back", async () => {
    const worker = new FakeWorker();
    let started = 0;
    const runner = new ExportRunner(() => {
      started++;
      return worker;
    }, 0);
    const reads: string[] = [];
    const source = sourceOf(fakeModule(reads));
    const progress: [number, number][] = [];
    const sent = worker.received();
    const running = runner.run(source, { kind: "dxf" }, parts, (done, total) => progress.push([done, total]));
    worker.say({ type: "ready", able: true });
    const message = await sent;
    assert.equal(message.type, "job");
    const job = (message as { job: ExportJob }).job;
    assert.deepEqual(job.task, { kind: "dxf" });
    assert.deepEqual([job.canvasWidth, job.canvasHeight], [800, 600]);
    // The drawing was given over, not copied.
    assert.equal(source.made[0]!.byteLength, 0);
    // The worker asks for a picture the page cannot decode: it is told so.
    const answered = worker.received();
    worker.say({ type: "decode", job: job.id, request: 3, src: "not a picture" });
    assert.deepEqual(await answered, { type: "decoded", job: job.id, request: 3, size: null });
    // It asks for font files and pictures' data: each is given, or said
    // to be missing.
    const asks: [WorkerToPage, PageToWorker][] = [
      [{ type: "font", job: job.id, request: 4, fileName: "Font-Regular.ttf" }, { type: "font", job: job.id, request: 4, bytes: new Uint8Array([1, 2, 3]) }],
      [{ type: "font", job: job.id, request: 5, fileName: "Missing-Regular.ttf" }, { type: "font", job: job.id, request: 5, bytes: null }],
      [
        { type: "urls", job: job.id, request: 6, keys: ["data:image/png;qs-picture=ab-1,", "data:image/png;qs-picture=ab-2,"] },
        { type: "urls", job: job.id, request: 6, urls: ["data:image/png;base64,AAAA", "data:image/png;qs-picture=ab-2,"] },
      ],
    ];
    for (const [ask, answer] of asks) {
      const given = worker.received();
      worker.say(ask);
      assert.deepEqual(await given, answer);
    }
    worker.say({ type: "progress", job: job.id, done: 1, total: 2 });
    const file = new Blob(["DXF"]);
    worker.say({ type: "done", job: job.id, output: { kind: "file", file, exported: 4, skipped: 1, count: 0 } });
    // The worker's file is handed on as it is.
    assert.deepEqual(await running, { kind: "file", file, exported: 4, skipped: 1, count: 0 });
    assert.deepEqual(progress, [[1, 2]]);
    assert.deepEqual(reads, [], "nothing was read on the page");
    assert.equal(started, 1);
  });

  test("a failure the worker reports reaches the caller as its sentence", async () => {
    const worker = new FakeWorker();
    const runner = new ExportRunner(() => worker, 0);
    const reads: string[] = [];
    const sent = worker.received();
    const running = runner.run(sourceOf(fakeModule(reads)), { kind: "dxf" }, parts);
    worker.say({ type: "ready", able: true });
    const job = ((await sent) as { job: ExportJob }).job;
    worker.say({ type: "failed", job: job.id, message: "This picture would be too large to make." });
    await assert.rejects(running, { message: "This picture would be too large to make." });
    assert.deepEqual(reads, []);
  });

  // Each way the worker cannot make the file: the same file is made on the
  // page, from a fresh copy of the drawing.
  const cases: { name: string; act: (worker: FakeWorker) => Promise<void> }[] = [
    { name: "a worker without offscreen canvases or font faces", act: async (w) => w.say({ type: "ready", able: false }) },
    {
      name: "a worker that stops while it makes the file",
      act: async (w) => {
        const sent = w.received();
        w.say({ type: "ready", able: true });
        await sent;
        w.fail();
      },
    },
    { name: "a worker that cannot start", act: async (w) => w.fail() },
  ];
  for (const c of cases) {
    test(`${c.name}: the file is made on the page`, async () => {
      const worker = new FakeWorker();
      const runner = new ExportRunner(() => worker, 0);
      const reads: string[] = [];
      const source = sourceOf(fakeModule(reads), '{"objects":[1]}');
      const running = runner.run(source, { kind: "dxf" }, parts);
      await c.act(worker);
      const output = await read(await running);
      assert.deepEqual(output, { kind: "file", file: 'DXF of {"objects":[1]}', exported: 1, skipped: 0, count: 0 });
      assert.deepEqual(reads, ['{"objects":[1]}']);
      assert.equal(worker.terminated, true);
      // Later exports go to the page at once.
      assert.deepEqual(await read(await runner.run(source, { kind: "dxf" }, parts)), output);
      assert.equal(reads.length, 2);
    });
  }

  test("without a worker the file is made on the page", async () => {
    const reads: string[] = [];
    const runner = new ExportRunner(null);
    const output = await runner.run(sourceOf(fakeModule(reads)), { kind: "dxf" }, parts);
    assert.equal(await output.file?.text(), 'DXF of {"objects":[]}');
    assert.equal(reads.length, 1);
  });
});
