// The exports' worker: it loads the engine once, reads a copy of the
// drawing for each export the page asks for and makes the file, so that
// neither reading a large drawing, nor the writers, nor drawing and
// encoding its pictures hold the page up. The page's font faces are loaded
// here (text is measured and drawn as on the page); the pictures are
// decoded by the page and come as bitmaps at the sizes the file draws them.
// The file is made here too and handed to the page as a binary object,
// which the page hands on without reading it.
import { loadEngineModule } from "../workspace/engine/module";
import type { EngineModule } from "../workspace/engine/types";
import { canLoadFaces, loadFontFaces } from "../workspace/engine/worker_fonts";
import { fileOf, runJob, type FileParts } from "./export_jobs";
import type { DecodedSize, ExportJob, PageToWorker, PictureCopyOf, PictureService, WorkerToPage } from "./export_protocol";

interface WorkerScope {
  onmessage: ((event: MessageEvent<PageToWorker>) => void) | null;
  postMessage(message: WorkerToPage, transfer?: Transferable[]): void;
  location: { href: string };
}

const scope = self as unknown as WorkerScope;
const post = (message: WorkerToPage) => scope.postMessage(message);

// The engine with the exports' writers, beside this script in the web root.
let module: Promise<EngineModule> | null = null;
function engine(): Promise<EngineModule> {
  module ??= loadEngineModule({ moduleUrl: new URL("./qsexport.mjs", scope.location.href).href });
  return module;
}

// Answers the page has still to give, by job and request.
const waiting = new Map<string, (message: PageToWorker) => void>();
let nextRequest = 1;

function ask(job: number, message: (request: number) => WorkerToPage): Promise<PageToWorker> {
  const request = nextRequest++;
  return new Promise((resolve) => {
    waiting.set(`${job}:${request}`, resolve);
    post(message(request));
  });
}

function picturesOf(job: number): PictureService {
  return {
    decode: async (src) => {
      const reply = await ask(job, (request) => ({ type: "decode", job, request, src }));
      return reply.type === "decoded" ? reply.size : (null as DecodedSize);
    },
    copies: async (wanted) => {
      const reply = await ask(job, (request) => ({ type: "copy", job, request, wanted }));
      if (reply.type !== "copies") return [];
      return reply.copies.map(([picture, bitmap, scale]): PictureCopyOf => ({ picture, image: bitmap, scale, close: () => bitmap.close() }));
    },
  };
}

// The font files and the pictures' data of an SVG, asked of the page.
function partsOf(job: number): FileParts {
  return {
    fetchFont: async (fileName) => {
      const reply = await ask(job, (request) => ({ type: "font", job, request, fileName }));
      return reply.type === "font" ? reply.bytes : null;
    },
    pictureUrls: async (keys) => {
      const reply = await ask(job, (request) => ({ type: "urls", job, request, keys }));
      return reply.type === "urls" ? reply.urls : keys;
    },
  };
}

async function run(job: ExportJob): Promise<void> {
  try {
    const [m] = await Promise.all([engine(), loadFontFaces(job.fonts)]);
    const output = await runJob(m, job, picturesOf(job.id), (done, total) => post({ type: "progress", job: job.id, done, total }));
    post({ type: "done", job: job.id, output: await fileOf(output, partsOf(job.id)) });
  } catch (e) {
    post({ type: "failed", job: job.id, message: e instanceof Error ? e.message : "" });
  }
}

scope.onmessage = (event) => {
  const message = event.data;
  if (message.type === "job") {
    void run(message.job);
    return;
  }
  const key = `${message.job}:${message.request}`;
  const answer = waiting.get(key);
  if (!answer) {
    if (message.type === "copies") for (const [, bitmap] of message.copies) bitmap.close();
    return;
  }
  waiting.delete(key);
  answer(message);
};

let able = typeof OffscreenCanvas === "function" && canLoadFaces();
if (able) {
  try {
    able = new OffscreenCanvas(1, 1).getContext("2d") !== null;
  } catch {
    able = false;
  }
}
post({ type: "ready", able });
