// Draws a display list kept by captureRaster into a PNG data URL in slices
// of a few milliseconds, each its own task, so that input goes on while a
// large drawing is rasterised. The picture is the one rasterizePng would
// have made at once: the same canvas, the same ops in the same order, the
// same encoder.
import type { RasterJob } from "./platform";
import { DisplayListReplay } from "./renderer";

export const EMPTY_PNG = "data:image/png;base64,";
// Milliseconds of drawing per task.
export const SLICE_MS = 8;

let channel: MessageChannel | null = null;
const waiting: (() => void)[] = [];

// Resolves in a task of its own, after whatever input is queued.
export function nextTask(): Promise<void> {
  // Outside the browser (Node.js) a port would keep the process alive.
  if (typeof setImmediate === "function") return new Promise((resolve) => setImmediate(resolve));
  if (typeof MessageChannel !== "function") return new Promise((resolve) => setTimeout(resolve, 0));
  if (!channel) {
    channel = new MessageChannel();
    channel.port1.onmessage = () => waiting.shift()?.();
  }
  const port = channel.port2;
  return new Promise((resolve) => {
    waiting.push(resolve);
    port.postMessage(0);
  });
}

// The PNG data URL of the job, or null when `cancelled` answered true
// between two slices.
export async function rasterizeInSlices(job: RasterJob, cancelled: () => boolean = () => false, sliceMs = SLICE_MS): Promise<string | null> {
  if (job.width === 0 || job.height === 0 || typeof document === "undefined") return EMPTY_PNG;
  const canvas = document.createElement("canvas");
  canvas.width = job.width;
  canvas.height = job.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return EMPTY_PNG;
  // Drawing the canvas somewhere makes the browser rasterise what was
  // recorded so far, within the slice, instead of all of it at encoding.
  const sink = document.createElement("canvas");
  sink.width = sink.height = 1;
  const sinkCtx = sink.getContext("2d");
  const replay = new DisplayListReplay(ctx, job.ops, job.strings, job.pictures);
  try {
    for (;;) {
      const done = replay.run(performance.now() + sliceMs);
      if (done) break;
      sinkCtx?.drawImage(canvas, 0, 0, 1, 1);
      await nextTask();
      if (cancelled()) return null;
    }
  } finally {
    replay.finish();
  }
  sinkCtx?.drawImage(canvas, 0, 0, 1, 1);
  await nextTask();
  if (cancelled()) return null;
  return canvas.toDataURL("image/png");
}
