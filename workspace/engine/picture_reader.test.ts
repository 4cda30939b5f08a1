// The page's side of the picture reader: what it asks the worker, what it
// gives back, and what the page makes itself when the worker cannot.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { PictureReader, READ_FAILED, type PicturePort, type PictureReply, type PictureRequest } from "./picture_reader";

// A worker that keeps what it is asked and answers when told.
class FakeWorker implements PicturePort {
  onmessage: ((event: MessageEvent<PictureReply>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  readonly asked: PictureRequest[] = [];
  terminated = false;

  postMessage(request: PictureRequest): void {
    this.asked.push(request);
  }

  answer(reply: PictureReply): void {
    this.onmessage?.({ data: reply } as MessageEvent<PictureReply>);
  }

  // Answers the request asked `at`-th.
  answerAt(at: number, reply: Omit<PictureReply, "id">): void {
    this.answer({ id: this.asked[at]!.id, ...reply });
  }

  fail(): void {
    this.onerror?.({ preventDefault() {} } as Event);
  }

  terminate(): void {
    this.terminated = true;
  }
}

// A bitmap stand-in that names where it was made and whether it was let go.
function bitmap(made: string): ImageBitmap & { made: string; closed: boolean } {
  const b = { made, closed: false, close: () => void (b.closed = true) };
  return b as unknown as ImageBitmap & { made: string; closed: boolean };
}
const madeBy = (b: unknown) => (b as { made?: string } | null)?.made ?? null;

// A reader whose page reads name themselves; a file whose text is
// "unreadable" fails on the page.
function readerWith(worker: FakeWorker | null) {
  const onPage: string[] = [];
  const reader = new PictureReader(
    worker ? () => worker : null,
    {
      dataUrl: async (file) => {
        onPage.push("read");
        if ((await file.text()) === "unreadable") throw new Error(READ_FAILED);
        return "data:page";
      },
      scaled: async (_blob, width, height) => {
        onPage.push(`scale ${width}×${height}`);
        return bitmap("page");
      },
    },
    1,
  );
  return { reader, onPage };
}

// Each kind of request, asked, and what it gives when the page makes it.
const KINDS: [PictureRequest["kind"], (reader: PictureReader) => Promise<unknown>, Omit<PictureReply, "id">, unknown, string[]][] = [
  ["read", (r) => r.dataUrl(new Blob(["a"])), { url: "data:worker" }, { url: "data:page", plain: null }, ["read"]],
  ["scale", (r) => r.scaled(new Blob(["a"]), 64, 48).then(madeBy), { bitmap: bitmap("worker") }, "page", ["scale 64×48"]],
  ["open", (r) => r.open(new Blob(["a"]), 2048).then((o) => o && [madeBy(o.bitmap), o.width, o.height]), { bitmap: bitmap("worker"), width: 4000, height: 3000 }, null, []],
];

describe("the picture reader", () => {
  test("asks the worker and gives back what it made, whatever order it answers in; the page makes nothing", async () => {
    const worker = new FakeWorker();
    const { reader, onPage } = readerWith(worker);
    const blob = new Blob(["a"]);
    const read = reader.dataUrl(blob);
    const opened = reader.open(blob, 2048);
    const scaled = reader.scaled(blob, 640, 480);
    worker.answer({ id: 0, able: true });
    assert.deepEqual(
      worker.asked.map(({ id, ...r }) => ({ ...r, ...("file" in r ? { file: r.file === blob } : { blob: r.blob === blob }) })),
      [
        { kind: "read", file: true },
        { kind: "open", blob: true, side: 2048 },
        { kind: "scale", blob: true, width: 640, height: 480 },
      ],
    );
    worker.answerAt(2, { bitmap: bitmap("scaled") });
    worker.answerAt(0, { url: "data:image/png;base64,AAAA" });
    worker.answerAt(1, { bitmap: bitmap("opened"), width: 4000, height: 3000 });
    const o = await opened;
    assert.deepEqual([await read, [madeBy(o?.bitmap), o?.width, o?.height], madeBy(await scaled)], [{ url: "data:image/png;base64,AAAA", plain: null }, ["opened", 4000, 3000], "scaled"]);
    assert.deepEqual(onPage, []);
  });

  const failures: [string, (worker: FakeWorker) => void][] = [
    ["cannot make bitmaps", (worker) => worker.answer({ id: 0, able: false })],
    ["fails", (worker) => worker.fail()],
  ];
  for (const [name, failure] of failures) {
    for (const [kind, ask, , fromPage, pageWork] of KINDS) {
      test(`a worker that ${name}: a ${kind} it held, and the next, are made on the page`, async () => {
        const worker = new FakeWorker();
        const { reader, onPage } = readerWith(worker);
        const held = ask(reader);
        failure(worker);
        assert.deepEqual(await held, fromPage);
        assert.ok(worker.terminated);
        assert.deepEqual(await ask(reader), fromPage);
        assert.equal(worker.asked.length, 1);
        assert.deepEqual(onPage, [...pageWork, ...pageWork]);
      });
    }
  }

  for (const [kind, ask, made, fromPage, pageWork] of KINDS) {
    test(`a ${kind} the worker made nothing of is made on the page; the worker goes on`, async () => {
      const worker = new FakeWorker();
      const { reader, onPage } = readerWith(worker);
      const missed = ask(reader);
      worker.answerAt(0, {});
      assert.deepEqual(await missed, fromPage);
      assert.deepEqual(onPage, pageWork);
      const next = ask(reader);
      worker.answerAt(1, made);
      assert.notDeepEqual(await next, fromPage);
      assert.ok(!worker.terminated);
    });
  }

  test("a data URL given over as its bytes is made into its text, the bytes kept beside it", async () => {
    const worker = new FakeWorker();
    const { reader } = readerWith(worker);
    const read = reader.dataUrl(new Blob(["a"]));
    const plain = new TextEncoder().encode("data:image/jpeg;base64,/9j/4AAQSkZJRg==");
    worker.answerAt(0, { plain });
    const got = await read;
    assert.equal(got.url, "data:image/jpeg;base64,/9j/4AAQSkZJRg==");
    assert.equal(got.plain, plain);
  });

  test("a file neither the worker nor the page can read fails with the page's sentence", async () => {
    const worker = new FakeWorker();
    const { reader } = readerWith(worker);
    const read = reader.dataUrl(new Blob(["unreadable"]));
    worker.answerAt(0, {});
    await assert.rejects(read, new Error(READ_FAILED));
  });

  test("an opened bitmap that comes without the picture's size is let go, and nothing is opened", async () => {
    const worker = new FakeWorker();
    const { reader } = readerWith(worker);
    const opened = reader.open(new Blob(["a"]), 512);
    const b = bitmap("worker");
    worker.answerAt(0, { bitmap: b });
    assert.equal(await opened, null);
    assert.ok(b.closed);
  });

  test("without a worker everything is made on the page", async () => {
    const { reader, onPage } = readerWith(null);
    for (const [, ask, , fromPage] of KINDS) assert.deepEqual(await ask(reader), fromPage);
    assert.deepEqual(onPage, ["read", "scale 64×48"]);
    assert.equal(reader.running, false);
  });

  test("the worker stops once idle, and a later request starts another", async () => {
    const workers: FakeWorker[] = [];
    const reader = new PictureReader(
      () => {
        workers.push(new FakeWorker());
        return workers[workers.length - 1]!;
      },
      { dataUrl: async () => "data:page", scaled: async () => bitmap("page") },
      0,
    );
    const first = reader.scaled(new Blob(["a"]), 1, 1);
    workers[0]!.answerAt(0, { bitmap: bitmap("worker") });
    await first;
    assert.ok(reader.running);
    // Its idle time is none: it stops in a task of its own.
    while (!workers[0]!.terminated) await new Promise((resolve) => setTimeout(resolve, 0));
    assert.ok(!reader.running);
    const second = reader.scaled(new Blob(["b"]), 1, 1);
    assert.equal(workers.length, 2);
    workers[1]!.answerAt(0, { bitmap: bitmap("worker") });
    assert.equal(madeBy(await second), "worker");
  });

  test("a bitmap that comes for nothing asked is let go", () => {
    const worker = new FakeWorker();
    const { reader } = readerWith(worker);
    void reader.scaled(new Blob(["a"]), 1, 1);
    const stray = bitmap("stray");
    worker.answer({ id: 99, bitmap: stray });
    assert.ok(stray.closed);
  });
});
