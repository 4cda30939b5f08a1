// How the page's worker clients (drawing, pictures, exports) start their
// worker and end it: a while after its last piece of work, or at once when
// it is given up.

// The part of a worker (or a test's stand-in) that ending it needs.
export interface EndableWorker {
  onmessage: unknown;
  onerror: unknown;
  terminate(): void;
}

// Ends a worker; its handlers are let go first, so that nothing it sent
// afterwards is read.
export function endWorker(worker: EndableWorker | null): void {
  if (!worker) return;
  worker.onmessage = null;
  worker.onerror = null;
  try {
    worker.terminate();
  } catch {
    // Gone already.
  }
}

// The wait after a client's last piece of work before it ends its worker.
export class IdleWait {
  private timer: ReturnType<typeof setTimeout> | null = null;

  // Waits `ms` afresh, then calls `end` (which checks that no work came).
  start(ms: number, end: () => void): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      end();
    }, ms);
  }

  // Work came, or the worker ended otherwise.
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

// A worker port as a client holds it: replies of type R.
export interface ReplyingWorker<R> {
  onmessage: ((event: MessageEvent<R>) => void) | null;
  onerror: ((event: Event) => void) | null;
  terminate(): void;
}

// Makes a client's worker, its replies going to `received` and its failure
// to `failed`; null when it cannot be made.
export function startWorker<R, W extends ReplyingWorker<R>>(make: () => W, received: (reply: R) => void, failed: () => void): W | null {
  try {
    const worker = make();
    worker.onmessage = (event) => received(event.data);
    worker.onerror = (event) => {
      event.preventDefault?.();
      failed();
    };
    return worker;
  } catch {
    return null;
  }
}
