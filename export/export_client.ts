// The page's side of the exports' worker: the worker is started with the
// first export and stopped a few seconds after its last, which gives its
// memory back; the page answers its questions about pictures and fonts and
// passes its progress on. Where the page has no such worker (no workers,
// no offscreen canvases or font faces in them, or the worker failed), the
// same export runs on the page. Either way the export ends in the file
// handed to the user.
import { pageFontSources } from "../workspace/engine/sliced_raster";
import { loadEngineModule } from "../workspace/engine/module";
import type { EngineModule } from "../workspace/engine/types";
import { endWorker, IdleWait } from "../workspace/engine/worker_end";
import type { FileOutput, FileParts } from "./export_jobs";
import { OUTPUT_FAILED, type ExportJob, type ExportTask, type PageToWorker, type Progress, type WorkerToPage } from "./export_protocol";
import { PagePictures } from "./page_pictures";

// What the page needs of the worker; a test can give its own.
export interface ExportPort {
  postMessage(message: PageToWorker, transfer?: Transferable[]): void;
  onmessage: ((event: MessageEvent<WorkerToPage>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

// A worker left without work this long is stopped.
export const EXPORT_IDLE_MS = 3_000;

// The worker stopped or could not start while it held an export: the
// export is made again on the page.
class WorkerLost extends Error {
  constructor() {
    super("Could not create this output.");
  }
}

// What an export needs of the page: the drawing as stored and the size of
// the drawing surface; where the export is made on the page, the engine
// with the exports' writers.
export interface ExportSource {
  writers(): Promise<EngineModule>;
  // The drawing as stored, in UTF-8: a copy of its own.
  sceneBytes(): Promise<Uint8Array>;
  canvasWidth: number;
  canvasHeight: number;
}

interface Running {
  pictures: PagePictures;
  parts: FileParts;
  progress: Progress;
  done: (output: FileOutput) => void;
  fail: (error: Error) => void;
}

export class ExportRunner {
  private worker: ExportPort | null = null;
  private ready: Promise<boolean> | null = null;
  private failed = false;
  private nextId = 1;
  private readonly running = new Map<number, Running>();
  private readonly idle = new IdleWait();

  constructor(
    private readonly makeWorker: (() => ExportPort) | null,
    private readonly idleMs = EXPORT_IDLE_MS,
  ) {}

  // Makes the task's file from the drawing as it is now, with the parts of
  // the file the page gives.
  async run(source: ExportSource, task: ExportTask, parts: FileParts, progress: Progress = () => {}): Promise<FileOutput> {
    // The worker starts while the drawing's text is taken.
    const ready = this.started();
    const job: ExportJob = {
      id: this.nextId++,
      task,
      scene: await source.sceneBytes(),
      canvasWidth: source.canvasWidth,
      canvasHeight: source.canvasHeight,
      fonts: pageFontSources(),
    };
    let pictures = new PagePictures();
    try {
      if (await ready) {
        try {
          return await this.inWorker(job, pictures, parts, progress);
        } catch (e) {
          if (!(e instanceof WorkerLost)) throw e;
          pictures.release();
          pictures = new PagePictures();
          job.scene = await source.sceneBytes();
        }
      }
      // The writers' page code is loaded with the first export made here.
      const [{ fileOf, runJob }, module] = await Promise.all([import("./export_jobs"), source.writers()]);
      return await fileOf(await runJob(module, job, pictures, progress), parts);
    } finally {
      pictures.release();
      this.settle();
    }
  }

  // Whether a worker is running now.
  get active(): boolean {
    return this.worker !== null;
  }

  private started(): Promise<boolean> {
    if (this.failed || !this.makeWorker) return Promise.resolve(false);
    this.idle.cancel();
    if (this.worker && this.ready) return this.ready;
    let worker: ExportPort;
    try {
      worker = this.makeWorker();
    } catch {
      this.failed = true;
      return Promise.resolve(false);
    }
    this.worker = worker;
    this.ready = new Promise<boolean>((resolve) => {
      worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === "ready") {
          if (!message.able) this.fail();
          resolve(message.able);
          return;
        }
        this.answer(worker, message);
      };
      worker.onerror = () => {
        resolve(false);
        this.fail();
      };
    });
    return this.ready;
  }

  private inWorker(job: ExportJob, pictures: PagePictures, parts: FileParts, progress: Progress): Promise<FileOutput> {
    const worker = this.worker;
    if (!worker) return Promise.reject(new WorkerLost());
    return new Promise<FileOutput>((done, fail) => {
      this.running.set(job.id, { pictures, parts, progress, done, fail });
      try {
        worker.postMessage({ type: "job", job }, [job.scene.buffer]);
      } catch {
        this.running.delete(job.id);
        fail(new WorkerLost());
      }
    });
  }

  private answer(worker: ExportPort, message: WorkerToPage): void {
    if (message.type === "ready") return;
    const running = this.running.get(message.job);
    if (!running) return;
    if (message.type === "decode") {
      void running.pictures.decode(message.src).then(
        (size) => worker.postMessage({ type: "decoded", job: message.job, request: message.request, size }),
        () => worker.postMessage({ type: "decoded", job: message.job, request: message.request, size: null }),
      );
    } else if (message.type === "copy") {
      void running.pictures.bitmaps(message.wanted).then((copies) => {
        try {
          worker.postMessage({ type: "copies", job: message.job, request: message.request, copies }, copies.map(([, bitmap]) => bitmap));
        } catch {
          for (const [, bitmap] of copies) bitmap.close();
        }
      });
    } else if (message.type === "font") {
      const reply = (bytes: Uint8Array | null) => {
        try {
          worker.postMessage({ type: "font", job: message.job, request: message.request, bytes }, bytes ? [bytes.buffer] : []);
        } catch {
          // The worker is gone.
        }
      };
      void running.parts.fetchFont(message.fileName).then(
        (bytes) => reply(bytes ? bytes.slice() : null),
        () => reply(null),
      );
    } else if (message.type === "urls") {
      const reply = (urls: string[]) => {
        try {
          worker.postMessage({ type: "urls", job: message.job, request: message.request, urls });
        } catch {
          // The worker is gone.
        }
      };
      void running.parts.pictureUrls(message.keys).then(reply, () => reply(message.keys));
    } else if (message.type === "progress") {
      running.progress(message.done, message.total);
    } else if (message.type === "done") {
      this.running.delete(message.job);
      if (message.output.kind === "file") running.done(message.output);
      else running.fail(new Error(OUTPUT_FAILED));
    } else {
      this.running.delete(message.job);
      running.fail(message.message ? new Error(message.message) : new WorkerLost());
    }
  }

  // With nothing left to make, the worker stops after a while.
  private settle(): void {
    if (this.running.size > 0 || !this.worker) return;
    this.idle.start(this.idleMs, () => {
      if (this.running.size === 0) this.stop();
    });
  }

  private stop(): void {
    const worker = this.worker;
    this.worker = null;
    this.ready = null;
    endWorker(worker);
  }

  // The worker is given up: the exports it held fail, later ones run on
  // the page.
  private fail(): void {
    this.failed = true;
    this.stop();
    const lost = [...this.running.values()];
    this.running.clear();
    for (const running of lost) running.fail(new WorkerLost());
  }
}

// The address of the worker's script in the built web root, set by the
// build; absent in builds without it.
declare const QS_EXPORT_WORKER: string | undefined;

let pageRunner: ExportRunner | null = null;
let pageWriters: Promise<EngineModule> | null = null;

// The engine with the exports' writers on the page, loaded with the first
// export made here and kept.
export function pageExportWriters(): Promise<EngineModule> {
  pageWriters ??= loadEngineModule({ moduleUrl: new URL("./assets/qsexport.mjs", document.baseURI).href });
  pageWriters.catch(() => (pageWriters = null));
  return pageWriters;
}

// The page's exports: in the worker where the build made its script and
// the page has module workers, else on the page.
export function exportRunner(): ExportRunner {
  if (pageRunner) return pageRunner;
  const url = typeof QS_EXPORT_WORKER === "string" && QS_EXPORT_WORKER !== "" ? QS_EXPORT_WORKER : null;
  const make =
    url !== null && typeof Worker === "function" && typeof document !== "undefined"
      ? () => new Worker(new URL(url, document.baseURI), { type: "module" }) as unknown as ExportPort
      : null;
  pageRunner = new ExportRunner(make);
  return pageRunner;
}
