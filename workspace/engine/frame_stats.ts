// Per-frame figures of the drawing area, kept in a ring buffer: the work a
// frame did (milliseconds from its start to its end) and the time between
// consecutive animation frames.

export interface FrameStatsSnapshot {
  // Frames drawn since the last reset, animation frames and direct ones.
  frames: number;
  // Times the scene layer was drawn anew since the last reset.
  layerRenders: number;
  // The most recent frames' work in milliseconds, oldest first.
  work: number[];
  // The most recent intervals between animation frames in milliseconds,
  // oldest first.
  intervals: number[];
  // performance.now() at the end of the latest frame; 0 before any.
  lastFrameEnd: number;
  // Whether the latest frame showed every tile of the scene in view drawn
  // for the view as it is (a large redraw takes a few frames).
  sceneComplete: boolean;
  // Whether another frame is asked for: a change not drawn yet, or tiles
  // in view or ahead of it still to be drawn. Without one, the canvas
  // shows the drawing area as it is, and stays so until the next change.
  framePending: boolean;
}

export class Ring {
  private readonly values: Float64Array;
  private next = 0;
  private size = 0;

  constructor(capacity: number) {
    this.values = new Float64Array(Math.max(1, capacity));
  }

  push(value: number): void {
    this.values[this.next] = value;
    this.next = (this.next + 1) % this.values.length;
    if (this.size < this.values.length) this.size++;
  }

  clear(): void {
    this.next = 0;
    this.size = 0;
  }

  // Oldest first.
  toArray(): number[] {
    const n = this.values.length;
    const start = (this.next - this.size + n) % n;
    const out: number[] = [];
    for (let i = 0; i < this.size; i++) out.push(this.values[(start + i) % n]!);
    return out;
  }
}

export const FRAME_STATS_CAPACITY = 512;

export class FrameStats {
  private readonly work = new Ring(FRAME_STATS_CAPACITY);
  private readonly intervals = new Ring(FRAME_STATS_CAPACITY);
  private frames = 0;
  private layerRendersAtReset = 0;
  private lastAnimationFrame = -1;
  private lastFrameEnd = 0;

  // One frame from `start` to `end` (performance.now()); `animationTime` is
  // the requestAnimationFrame timestamp, or undefined for a direct frame.
  record(start: number, end: number, animationTime?: number): void {
    this.frames++;
    this.work.push(end - start);
    this.lastFrameEnd = end;
    if (animationTime !== undefined) {
      if (this.lastAnimationFrame >= 0) this.intervals.push(animationTime - this.lastAnimationFrame);
      this.lastAnimationFrame = animationTime;
    }
  }

  reset(layerRenders: number): void {
    this.work.clear();
    this.intervals.clear();
    this.frames = 0;
    this.layerRendersAtReset = layerRenders;
    this.lastAnimationFrame = -1;
  }

  snapshot(layerRenders: number, sceneComplete = true, framePending = false): FrameStatsSnapshot {
    return {
      frames: this.frames,
      layerRenders: layerRenders - this.layerRendersAtReset,
      work: this.work.toArray(),
      intervals: this.intervals.toArray(),
      lastFrameEnd: this.lastFrameEnd,
      sceneComplete,
      framePending,
    };
  }
}
