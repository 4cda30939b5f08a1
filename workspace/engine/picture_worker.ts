// The picture reader's worker: it reads pictures' files as data URLs and
// decodes them into bitmaps, and hands what it made over to the page. A
// picture opened is decoded whole, which gives its size as drawn (its
// orientation applied), and scaled from that to the size asked for; a
// picture asked for at another size is scaled while it is decoded. Both
// the base64 text of a photograph and the scaling of its bitmap take a
// tenth of a second or more of the thread that makes them: here that
// thread is this one, not the page's. Requests are served one or two at a
// time, in the order asked: twenty photographs decoded at once would hold
// a gigabyte of pixels and take every core from the page.
import type { PictureReply, PictureRequest } from "./picture_reader";

interface WorkerScope {
  onmessage: ((event: MessageEvent<PictureRequest>) => void) | null;
  postMessage(message: PictureReply, transfer?: Transferable[]): void;
  navigator?: { hardwareConcurrency?: number };
}

declare const FileReaderSync: { new (): { readAsDataURL(blob: Blob): string } } | undefined;

const scope = self as unknown as WorkerScope;
const AT_ONCE = (scope.navigator?.hardwareConcurrency ?? 1) >= 4 ? 2 : 1;
const queue: PictureRequest[] = [];
let running = 0;

const QUALITY = { resizeQuality: "medium" } as const;

async function made(request: PictureRequest): Promise<PictureReply> {
  const { id } = request;
  if (request.kind === "read") {
    if (typeof FileReaderSync !== "function") return { id };
    const url = new FileReaderSync().readAsDataURL(request.file);
    // Given over as bytes where it can be: the page makes its text from
    // them and stores them as they are.
    const plain = plainBytes(url);
    return plain ? { id, plain } : { id, url };
  }
  if (request.kind === "scale") {
    return { id, bitmap: await createImageBitmap(request.blob, { resizeWidth: request.width, resizeHeight: request.height, ...QUALITY }) };
  }
  const whole = await createImageBitmap(request.blob);
  const { width, height } = whole;
  const longest = Math.max(width, height);
  if (longest <= request.side) return { id, bitmap: whole, width, height };
  const f = request.side / longest;
  try {
    const bitmap = await createImageBitmap(whole, { resizeWidth: Math.max(1, Math.round(width * f)), resizeHeight: Math.max(1, Math.round(height * f)), ...QUALITY });
    return { id, bitmap, width, height };
  } finally {
    whole.close();
  }
}

// The text's bytes when every character is printable ASCII other than a
// quote or a backslash (as base64 data URLs are), else null.
function plainBytes(text: string): Uint8Array | null {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x20 || c > 0x7e || c === 0x22 || c === 0x5c) return null;
    bytes[i] = c;
  }
  return bytes;
}

function next(): void {
  while (running < AT_ONCE && queue.length > 0) {
    const request = queue.shift()!;
    running++;
    made(request)
      .catch((): PictureReply => ({ id: request.id }))
      .then((reply) => scope.postMessage(reply, reply.bitmap ? [reply.bitmap] : reply.plain ? [reply.plain.buffer] : []))
      .finally(() => {
        running--;
        next();
      });
  }
}

scope.onmessage = (event) => {
  queue.push(event.data);
  next();
};

// A worker without bitmaps leaves the pictures to the page.
scope.postMessage({ id: 0, able: typeof createImageBitmap === "function" });
