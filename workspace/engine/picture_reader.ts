// Pictures read from their files away from the page's thread. Reading a
// photograph as a data URL (its bytes in base64) takes the page's thread a
// tenth of a second and more; so does scaling a picture decoded for a
// bitmap, which the browser does on the thread that asks for it. For
// twenty photographs inserted at once that held the page for seconds. The
// page's reader asks a worker of its own (picture_worker.ts), started on
// first use and stopped when idle, which hands over what it made:
// - dataUrl: the file as a data URL;
// - open: the picture decoded whole, for its size as drawn, and scaled to
//   at most a given longer side;
// - scaled: the picture decoded into a bitmap of a given size.
// Whatever the worker cannot make (no worker, a worker that fails, a file
// its reader or bitmaps do not take) is made on the page as the page
// would otherwise have made it; a picture the worker cannot open is read
// on the page by its caller.

import { endWorker, IdleWait, startWorker } from "./worker_end";

export type PictureRequest =
  | { kind: "read"; id: number; file: Blob }
  | { kind: "open"; id: number; blob: Blob; side: number }
  | { kind: "scale"; id: number; blob: Blob; width: number; height: number };

// What the worker made: the data URL (as text, or as its bytes when all
// of them are printable ASCII characters that JSON text keeps as they
// are), or the bitmap (with the picture's own size when it was opened);
// nothing when it made nothing. The worker's first message (id 0) says
// whether it can make bitmaps at all.
export interface PictureReply {
  id: number;
  url?: string;
  plain?: Uint8Array;
  bitmap?: ImageBitmap;
  width?: number;
  height?: number;
  able?: boolean;
}

// A file read as a data URL; `plain`, when known, is its text in UTF-8,
// which JSON text writes as it is (printable ASCII, no quote or
// backslash).
export interface ReadPicture {
  url: string;
  plain: Uint8Array | null;
}

// A picture opened: its bitmap and its own size.
export interface OpenedPicture {
  bitmap: ImageBitmap;
  width: number;
  height: number;
}

// What the page needs of the worker; a test can give its own.
export interface PicturePort {
  postMessage(message: PictureRequest): void;
  onmessage: ((event: MessageEvent<PictureReply>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

// How the page itself reads a file and scales a picture.
export interface PageReads {
  dataUrl(file: Blob): Promise<string>;
  scaled(blob: Blob, width: number, height: number): Promise<ImageBitmap | null>;
}

export const READ_FAILED = "Could not read this file.";
export const READ_CANCELLED = "File reading was cancelled.";

export const pageReads: PageReads = {
  dataUrl: (file) =>
    new Promise<string>((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(READ_FAILED)));
      reader.onerror = () => reject(new Error(READ_FAILED));
      reader.onabort = () => reject(new Error(READ_CANCELLED));
      reader.readAsDataURL(file);
    }),
  scaled: async (blob, width, height) => {
    try {
      return await createImageBitmap(blob, { resizeWidth: width, resizeHeight: height, resizeQuality: "medium" });
    } catch {
      return null;
    }
  },
};

const decoder = new TextDecoder();

// A worker left without work this long is stopped, which gives its memory
// back.
export const PICTURE_IDLE_MS = 2_000;

type Made = ReadPicture | ImageBitmap | OpenedPicture | null;

interface Waiting {
  kind: PictureRequest["kind"];
  // What the page makes when the worker makes nothing.
  instead: () => Promise<Made>;
  done: (made: Made) => void;
  failed: (error: unknown) => void;
}

export class PictureReader {
  private worker: PicturePort | null = null;
  private failed = false;
  private nextId = 1;
  private readonly waiting = new Map<number, Waiting>();
  private readonly idle = new IdleWait();

  constructor(
    private readonly makeWorker: (() => PicturePort) | null,
    private readonly page: PageReads = pageReads,
    private readonly idleMs = PICTURE_IDLE_MS,
  ) {}

  // The file as a data URL; fails with the sentence to show when it
  // cannot be read.
  dataUrl(file: Blob): Promise<ReadPicture> {
    return this.ask((id) => ({ kind: "read", id, file }), async () => ({ url: await this.page.dataUrl(file), plain: null })) as Promise<ReadPicture>;
  }

  // The picture of `blob` decoded, with its own size, in a bitmap at most
  // `side` pixels along its longer side; null when the worker cannot make
  // it (no worker, or a file its bitmaps do not take).
  open(blob: Blob, side: number): Promise<OpenedPicture | null> {
    return this.ask((id) => ({ kind: "open", id, blob, side }), async () => null) as Promise<OpenedPicture | null>;
  }

  // The picture of `blob` decoded into a bitmap of width × height pixels;
  // null when it cannot be decoded.
  scaled(blob: Blob, width: number, height: number): Promise<ImageBitmap | null> {
    return this.ask((id) => ({ kind: "scale", id, blob, width, height }), () => this.page.scaled(blob, width, height)) as Promise<ImageBitmap | null>;
  }

  // Whether a worker is running now.
  get running(): boolean {
    return this.worker !== null;
  }

  private ask(request: (id: number) => PictureRequest, instead: () => Promise<Made>): Promise<Made> {
    const worker = this.started();
    if (!worker) return instead();
    this.idle.cancel();
    const id = this.nextId++;
    const message = request(id);
    return new Promise((done, failed) => {
      this.waiting.set(id, { kind: message.kind, instead, done, failed });
      try {
        worker.postMessage(message);
      } catch {
        this.fail();
      }
    });
  }

  private started(): PicturePort | null {
    if (this.worker) return this.worker;
    if (this.failed || !this.makeWorker) return null;
    this.worker = startWorker<PictureReply, PicturePort>(this.makeWorker, (reply) => this.received(reply), () => this.fail());
    if (!this.worker) this.failed = true;
    return this.worker;
  }

  private received(reply: PictureReply): void {
    if (reply.id === 0) {
      if (reply.able === false) this.fail();
      return;
    }
    const waiting = this.waiting.get(reply.id);
    if (!waiting) {
      reply.bitmap?.close();
      return;
    }
    this.waiting.delete(reply.id);
    const made = madeOf(waiting.kind, reply);
    if (made === null) this.instead(waiting);
    else waiting.done(made);
    if (this.waiting.size === 0) this.stopWhenIdle();
  }

  private instead(waiting: Waiting): void {
    waiting.instead().then(waiting.done, waiting.failed);
  }

  private stopWhenIdle(): void {
    this.idle.start(this.idleMs, () => {
      if (this.waiting.size === 0) this.stop();
    });
  }

  private stop(): void {
    const worker = this.worker;
    this.worker = null;
    endWorker(worker);
  }

  // The worker is given up: what it held is made on the page, and so is
  // everything after.
  private fail(): void {
    this.failed = true;
    this.stop();
    this.idle.cancel();
    const lost = [...this.waiting.values()];
    this.waiting.clear();
    for (const waiting of lost) this.instead(waiting);
  }
}

// What a reply holds for a request of its kind, or null for nothing (a
// bitmap that comes without the size of an opened picture is let go).
function madeOf(kind: PictureRequest["kind"], reply: PictureReply): Made {
  if (kind === "read") {
    if (reply.plain) return { url: decoder.decode(reply.plain), plain: reply.plain };
    return typeof reply.url === "string" ? { url: reply.url, plain: null } : null;
  }
  const { bitmap } = reply;
  if (!bitmap) return null;
  if (kind === "scale") return bitmap;
  if (reply.width && reply.height) return { bitmap, width: reply.width, height: reply.height };
  bitmap.close();
  return null;
}

// The address of the reader's script in the built web root, set by the
// build; absent in builds without it.
declare const QS_PICTURE_WORKER: string | undefined;

let pageReader: PictureReader | null = null;

// The page's reader: in a worker where the build made its script and the
// page has workers, else on the page.
export function pictureReader(): PictureReader {
  if (pageReader) return pageReader;
  const url = typeof QS_PICTURE_WORKER === "string" && QS_PICTURE_WORKER !== "" ? QS_PICTURE_WORKER : null;
  const make = url !== null && typeof Worker === "function" && typeof document !== "undefined" ? () => new Worker(new URL(url, document.baseURI)) as unknown as PicturePort : null;
  pageReader = new PictureReader(make);
  return pageReader;
}
