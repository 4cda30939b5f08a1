// The page's store of picture data. A picture's data URL is held here once,
// and the engine is given a short key in its place: a data URL of the same
// media type with no data and a `qs-picture` parameter naming the entry.
// Element records, undo steps and the engine's scene text then carry the
// key, so an edit of a picture writes a few hundred bytes instead of the
// whole picture. What leaves the drawing area (stored scenes, sketch files,
// share links, exports, saved blocks) is given the data URLs back at the
// point where it is written.
//
// The store also holds what is drawn of each picture: a copy made once at
// the size the picture is shown (an ImageBitmap decoded and scaled in the
// picture reader's worker), made again when the picture is shown much
// larger or much smaller.
import { pictureReader } from "./picture_reader";
import type { ScaledPicture } from "./renderer";
import { mayDecodePicture } from "./svg_check";

const PARAM = "qs-picture=";
const encoder = new TextEncoder();

// The visible parts of a picture on a grid of cells (see alphaMaskOf).
export interface PictureMask {
  columns: number;
  rows: number;
  cells: Uint8Array;
}

// What a decode gives the engine.
export interface DecodedPicture {
  width: number;
  height: number;
  mask: PictureMask | null;
}

// The shown copy is never made smaller than this along its longer side, nor
// larger than the picture itself.
export const MIN_SHOWN_SIDE = 512;
// The longer side of the first copy, before the picture has been drawn.
export const FIRST_SHOWN_SIDE = 2048;

// A copy of a picture made for one caller: drawn like the shown copy,
// let go with close().
export interface PictureCopy {
  readonly image: CanvasImageSource;
  readonly scale: number;
  close(): void;
}

type MaskOf = (img: CanvasImageSource, width: number, height: number) => PictureMask | null;

// One picture: its data URL, its key and, while the engine shows it, its
// decoded size and the copy that is drawn.
export class PictureEntry implements ScaledPicture {
  // The data URL as written in JSON text (the same text for base64 data).
  readonly json: string;
  // The length of `json` in UTF-8 bytes.
  readonly jsonBytes: number;
  // `json` in UTF-8, made once, in steps (see prepare).
  private utf8: Uint8Array | null = null;
  private preparing: Promise<void> | null = null;
  // The file the data URL was read from, when the page has it: decoded in
  // place of the data URL's text.
  source: Blob | null = null;

  image: CanvasImageSource | null = null;
  scale = 1;
  private users = 0;
  private decoding: Promise<DecodedPicture | null> | null = null;
  private blob: Blob | null = null;
  private natural = { width: 0, height: 0 };
  // The longer side of the copy asked for last.
  private asked = 0;
  private resizing = false;
  // Raised each time the decoded copy is let go: a decode of an earlier
  // round gives nothing.
  private round = 0;
  private address = "";

  // `plain`, when given, is the data URL's text in UTF-8 as JSON text
  // writes it (printable ASCII, no quote or backslash): it is not looked
  // through again, and stored scenes are written from it.
  constructor(
    readonly url: string,
    readonly key: string,
    private readonly shown: () => void,
    plain: Uint8Array | null = null,
  ) {
    if (plain && plain.length === url.length) {
      this.json = url;
      this.jsonBytes = plain.length;
      this.utf8 = plain;
      return;
    }
    this.json = /["\\\u0000-\u001f\u2028\u2029]/.test(url) ? JSON.stringify(url).slice(1, -1) : url;
    this.jsonBytes = /^[\u0000-\u007f]*$/.test(this.json) ? this.json.length : encoder.encode(this.json).length;
  }

  // `json` in UTF-8: stored scenes are written from these bytes.
  bytes(): Uint8Array {
    this.utf8 ??= encoder.encode(this.json);
    return this.utf8;
  }

  // Makes bytes() in steps of a few milliseconds, each its own task.
  prepare(): Promise<void> {
    this.preparing ??= (async () => {
      if (this.utf8) return;
      if (this.jsonBytes !== this.json.length) return void this.bytes();
      const out = new Uint8Array(this.jsonBytes);
      let deadline = performance.now() + STEP_MS;
      for (let at = 0; at < this.json.length && !this.utf8; at += ENCODE_STEP) {
        encoder.encodeInto(this.json.slice(at, at + ENCODE_STEP), out.subarray(at));
        if (performance.now() >= deadline) {
          await nextTask();
          deadline = performance.now() + STEP_MS;
        }
      }
      this.utf8 ??= out;
    })();
    return this.preparing;
  }

  // Decodes the picture for one more user (the same decode for all of them);
  // nothing when the data is no picture.
  acquire(maskOf: MaskOf): Promise<DecodedPicture | null> {
    this.users++;
    this.decoding ??= this.decode(maskOf);
    return this.decoding;
  }

  // One user less; the last one lets the decoded copy go (the data URL
  // stays, for the records that still name the key).
  release(): void {
    if (this.users === 0) return;
    this.users--;
    if (this.users > 0) return;
    // Copies are not closed: a picture kept to be drawn later (a thumbnail
    // being made) may still hold one; they go with the last reference.
    this.image = null;
    this.blob = null;
    this.decoding = null;
    this.round++;
    if (this.address) URL.revokeObjectURL(this.address);
    this.address = "";
    this.scale = 1;
    this.asked = 0;
  }

  // The picture is being drawn at `scale` of its own size: a copy fitting
  // that size is made when the present one is far too small or too large.
  want(scale: number): void {
    if (!this.blob || this.resizing || !(scale > 0) || !Number.isFinite(scale)) return;
    const longest = Math.max(this.natural.width, this.natural.height);
    const needed = Math.min(longest, Math.max(MIN_SHOWN_SIDE, Math.ceil(scale * longest)));
    const current = this.asked;
    if (needed <= current && needed * 4 > current) return;
    // Some room above the size needed, so that a zoom does not make a copy
    // at each step.
    const side = Math.min(longest, Math.max(MIN_SHOWN_SIDE, 2 ** Math.ceil(Math.log2(needed))));
    if (side === current) return;
    this.resizing = true;
    this.asked = side;
    const blob = this.blob;
    void this.scaled(blob, side)
      .then((bitmap) => {
        if (!bitmap || this.blob !== blob) return;
        this.image = bitmap;
        this.scale = bitmap.width / this.natural.width;
        this.shown();
      })
      .finally(() => {
        this.resizing = false;
      });
  }

  // The longer side in pixels of the copy drawn now; 0 while none is.
  shownSide(): number {
    return this.image ? Math.round(this.scale * Math.max(this.natural.width, this.natural.height)) : 0;
  }

  // A copy to draw the picture from at `scale` of its own size away from
  // the screen (a file being written): the shown copy when it is that large
  // already, else one made for the caller at that size (at most the
  // picture's own), which `close` lets go. The shown copy is left as it
  // is. Null while the picture is not decoded.
  async copyAt(scale: number): Promise<PictureCopy | null> {
    const image = this.image;
    if (!image) return null;
    const shown: PictureCopy = { image, scale: this.scale, close: () => {} };
    const blob = this.blob;
    const longest = Math.max(this.natural.width, this.natural.height);
    if (!blob || !(scale > 0) || !Number.isFinite(scale)) return shown;
    const needed = Math.min(longest, Math.ceil(scale * longest));
    if (Math.round(this.scale * longest) >= needed) return shown;
    const bitmap = await this.scaled(blob, needed);
    if (!bitmap) return shown;
    return { image: bitmap, scale: bitmap.width / this.natural.width, close: () => bitmap.close() };
  }

  // Scaled while decoding, in the picture reader's worker where the page
  // has one.
  private scaled(blob: Blob, side: number): Promise<ImageBitmap | null> {
    const { width, height } = this.natural;
    const f = side / Math.max(width, height);
    return pictureReader().scaled(blob, Math.max(1, Math.round(width * f)), Math.max(1, Math.round(height * f)));
  }

  private async decode(maskOf: MaskOf): Promise<DecodedPicture | null> {
    const round = this.round;
    const opaque = /^data:image\/jpe?g[;,]/i.test(this.url);
    const blob = this.source ?? (await blobOf(this.url));
    // A vector picture is read before the browser draws it (svg_check.ts).
    if (!(await mayDecodePicture(blob ?? this.url, blob && blob.type ? blob.type : (/^data:([^;,]*)/i.exec(this.url)?.[1] ?? "")))) return null;
    // A bitmap picture is opened by the picture reader's worker: its size
    // and its first shown copy come from one decode there. (A picture
    // element read for its size on the page costs each collection of the
    // page's garbage a long pause while it is kept, a second and more for
    // twenty photographs.)
    if (blob && typeof createImageBitmap === "function" && !/svg/i.test(blob.type)) {
      const opened = await pictureReader().open(blob, FIRST_SHOWN_SIDE);
      if (opened && this.round !== round) {
        opened.bitmap.close();
        return null;
      }
      if (opened) {
        const { bitmap, width, height } = opened;
        this.natural = { width, height };
        this.blob = blob;
        this.asked = Math.max(bitmap.width, bitmap.height);
        this.image = bitmap;
        this.scale = bitmap.width / width;
        return { width, height, mask: opaque ? null : maskOf(bitmap, bitmap.width, bitmap.height) };
      }
    }
    // Else the size from the file's header, without decoding its pixels.
    const img = new Image();
    const address = blob ? URL.createObjectURL(blob) : this.url;
    try {
      img.src = address;
      await new Promise<void>((resolve, reject) => {
        if (img.complete && img.naturalWidth > 0) return resolve();
        img.onload = () => resolve();
        img.onerror = () => reject(new Error("no picture"));
      });
      if (!(img.naturalWidth > 0 && img.naturalHeight > 0)) return null;
      this.natural = { width: img.naturalWidth, height: img.naturalHeight };
      const longest = Math.max(img.naturalWidth, img.naturalHeight);
      const side = Math.min(longest, FIRST_SHOWN_SIDE);
      // Vector pictures and what the bitmap decoder does not take are drawn
      // from the picture element itself.
      const bitmap = blob && typeof createImageBitmap === "function" && !/svg/i.test(blob.type) ? await this.scaled(blob, side) : null;
      if (this.round !== round) {
        bitmap?.close();
        return null;
      }
      if (bitmap) {
        this.blob = blob;
        this.asked = side;
        this.image = bitmap;
        this.scale = bitmap.width / img.naturalWidth;
      } else {
        await img.decode();
        if (this.round !== round) return null;
        this.image = img;
        this.scale = 1;
        if (blob) this.address = address;
      }
      const mask = opaque ? null : maskOf(this.image, this.image === img ? img.naturalWidth : (this.image as ImageBitmap).width, this.image === img ? img.naturalHeight : (this.image as ImageBitmap).height);
      return { width: img.naturalWidth, height: img.naturalHeight, mask };
    } catch {
      return null;
    } finally {
      if (blob && this.image !== img) URL.revokeObjectURL(address);
    }
  }
}

export class PictureStore {
  private readonly nonce: string;
  private next = 1;
  private readonly byUrl = new Map<string, PictureEntry>();
  private readonly byKey = new Map<string, PictureEntry>();
  private readonly listeners = new Set<() => void>();
  // The bytes that open every key, in UTF-8.
  private readonly marker: Uint8Array;

  constructor() {
    const bytes = new Uint8Array(6);
    crypto.getRandomValues(bytes);
    this.nonce = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    this.marker = encoder.encode(`;${PARAM}${this.nonce}-`);
  }

  // Calls `listener` when a picture's drawn copy was made again; gives the
  // function that stops it.
  onShown(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The key standing for a picture data URL (the same key for the same
  // data); any other text is given back as it is. `plain`: see
  // PictureEntry.
  keyOf(src: string, plain: Uint8Array | null = null): string {
    if (!/^data:image\//i.test(src)) return src;
    const known = this.byUrl.get(src);
    if (known) return known.key;
    if (this.isKey(src)) return src;
    const type = /^data:([^;,]*)/.exec(src)![1]!;
    const key = `data:${type};${PARAM}${this.nonce}-${this.next++},`;
    const entry = new PictureEntry(src, key, () => this.listeners.forEach((l) => l()), plain);
    this.byUrl.set(src, entry);
    this.byKey.set(key, entry);
    void entry.prepare();
    return key;
  }

  // The file a picture data URL was read from: decoding reads the file
  // instead of the data URL's text. `plain`: see PictureEntry.
  noteSource(url: string, file: Blob, plain: Uint8Array | null = null): void {
    const entry = this.entryOf(this.keyOf(url, plain));
    if (entry && !entry.source) entry.source = file;
  }

  // The data URL a key stands for; any other text as it is.
  urlOf(src: string): string {
    return this.byKey.get(src)?.url ?? src;
  }

  // The entry of a key or of a data URL the store holds.
  entryOf(src: string): PictureEntry | undefined {
    return this.byKey.get(src) ?? this.byUrl.get(src);
  }

  private isKey(text: string): boolean {
    return text.startsWith("data:") && text.includes(`;${PARAM}${this.nonce}-`);
  }

  // How many pictures the store holds.
  get size(): number {
    return this.byKey.size;
  }

  // The longer side of each drawn copy the store holds now (the page's
  // test hook reads it).
  shownSides(): number[] {
    return [...this.byKey.values()].map((entry) => entry.shownSide()).filter((side) => side > 0);
  }

  // --- records (JSON values) ---

  // A copy of element records with every picture data URL replaced by its
  // key, members of groups included.
  keyedRecords<T>(records: T): T {
    return mapSources(records, (src) => this.keyOf(src));
  }

  // A copy with every key replaced by its data URL.
  fullRecords<T>(records: T): T {
    return mapSources(records, (src) => this.urlOf(src));
  }

  // --- SceneJSON text ---

  // The text with the picture data URLs of its `src` keys replaced by keys.
  keyedText(text: string): string {
    const parts: string[] = [];
    const pattern = /"src"\s*:\s*"(?=data:image\/)/gi;
    let copied = 0;
    let match: RegExpExecArray | null;
    while ((match = pattern.exec(text))) {
      const start = match.index + match[0].length;
      const end = closingQuote(text, start);
      if (end < 0) break;
      const raw = text.slice(start, end);
      let url: string;
      try {
        // A copy of its own, so that the whole text is not kept alive.
        url = JSON.parse(`"${raw}"`) as string;
      } catch {
        continue;
      }
      const key = this.keyOf(url);
      parts.push(text.slice(copied, start), key);
      copied = end;
      pattern.lastIndex = end;
    }
    if (copied === 0) return text;
    parts.push(text.slice(copied));
    return parts.join("");
  }

  // The engine's text with the keys replaced by their data URLs.
  fullText(text: string): string {
    if (!text.includes(PARAM)) return text;
    return text.replace(/"src":"(data:[^";,]*;qs-picture=[0-9a-f]+-\d+,)"/g, (whole, key: string) => {
      const entry = this.byKey.get(key);
      return entry ? `"src":"${entry.json}"` : whole;
    });
  }

  // The same for UTF-8 bytes; `ends`, byte offsets into them, are moved
  // with the text. Copies are made only when some key is replaced.
  fullBytes(bytes: Uint8Array, ends: Uint32Array | null = null): { bytes: Uint8Array; ends: Uint32Array | null } {
    const found = this.keysIn(bytes);
    if (found.length === 0) return { bytes, ends };
    return { bytes: assemble(bytes, found), ends: movedEnds(ends, found) };
  }

  // The length of the bytes with their keys replaced by the pictures' data.
  storedLength(bytes: Uint8Array): number {
    let size = bytes.length;
    for (const f of this.keysIn(bytes)) size += f.entry.jsonBytes - (f.end - f.start);
    return size;
  }

  // Whether the bytes name any picture of the store by its key.
  hasKeys(bytes: Uint8Array): boolean {
    return this.keysIn(bytes).length > 0;
  }

  // fullBytes made in steps of a few milliseconds, each its own task:
  // null when `cancelled` answered true between two of them.
  async fullBytesInSlices(bytes: Uint8Array, cancelled: () => boolean = () => false): Promise<Uint8Array | null> {
    const found = this.keysIn(bytes);
    if (found.length === 0) return bytes;
    let deadline = performance.now() + STEP_MS;
    for (const f of found) {
      await f.entry.prepare();
      if (performance.now() >= deadline) {
        await nextTask();
        if (cancelled()) return null;
        deadline = performance.now() + STEP_MS;
      }
    }
    return assemble(bytes, found, async () => {
      if (performance.now() < deadline) return true;
      await nextTask();
      deadline = performance.now() + STEP_MS;
      return !cancelled();
    });
  }

  private keysIn(bytes: Uint8Array): FoundKey[] {
    const found: FoundKey[] = [];
    let from = 0;
    const first = this.marker[0]!;
    for (;;) {
      const at = bytes.indexOf(first, from);
      if (at < 0) break;
      from = at + 1;
      if (!startsWith(bytes, at, this.marker)) continue;
      const start = bytes.lastIndexOf(0x22, at) + 1;
      const end = bytes.indexOf(0x22, at);
      if (start <= 0 || end < 0) continue;
      const entry = this.byKey.get(latin1(bytes, start, end));
      if (entry) found.push({ start, end, entry });
      from = end;
    }
    return found;
  }
}

interface FoundKey {
  start: number;
  end: number;
  entry: PictureEntry;
}

const STEP_MS = 8;
// Characters encoded in one step.
const ENCODE_STEP = 1 << 20;

function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// The bytes with each key found replaced by its picture's data.
function assemble(bytes: Uint8Array, found: FoundKey[]): Uint8Array;
function assemble(bytes: Uint8Array, found: FoundKey[], between: () => Promise<boolean>): Promise<Uint8Array | null>;
function assemble(bytes: Uint8Array, found: FoundKey[], between?: () => Promise<boolean>): Uint8Array | Promise<Uint8Array | null> {
  let size = bytes.length;
  for (const f of found) size += f.entry.jsonBytes - (f.end - f.start);
  const out = new Uint8Array(size);
  let read = 0;
  let write = 0;
  const copy = (f: FoundKey) => {
    out.set(bytes.subarray(read, f.start), write);
    write += f.start - read;
    const data = f.entry.bytes();
    out.set(data, write);
    write += data.length;
    read = f.end;
  };
  const rest = () => {
    out.set(bytes.subarray(read), write);
    return out;
  };
  if (!between) {
    for (const f of found) copy(f);
    return rest();
  }
  return (async () => {
    for (const f of found) {
      copy(f);
      if (!(await between())) return null;
    }
    return rest();
  })();
}

// Record ends moved as the keys before them are replaced.
function movedEnds(ends: Uint32Array | null, found: FoundKey[]): Uint32Array | null {
  if (!ends) return null;
  const out = new Uint32Array(ends.length);
  let shift = 0;
  let k = 0;
  for (let e = 0; e < ends.length; e++) {
    while (k < found.length && found[k]!.start < ends[e]!) {
      shift += found[k]!.entry.jsonBytes - (found[k]!.end - found[k]!.start);
      k++;
    }
    out[e] = ends[e]! + shift;
  }
  return out;
}

// Base64 characters decoded in one step, then the page's thread is let go.
const BASE64_STEP = 1 << 20;

// The bytes of a data URL, decoded in steps; null when it is not one.
export async function blobOf(url: string): Promise<Blob | null> {
  const comma = url.indexOf(",");
  if (!/^data:/i.test(url) || comma < 0) return null;
  const head = url.slice(5, comma);
  const type = head.split(";")[0] || "text/plain";
  if (!/;base64$/i.test(head)) {
    try {
      return new Blob([decodeURIComponent(url.slice(comma + 1))], { type });
    } catch {
      return null;
    }
  }
  const parts: Uint8Array<ArrayBuffer>[] = [];
  let deadline = performance.now() + 8;
  for (let at = comma + 1; at < url.length; at += BASE64_STEP) {
    let binary: string;
    try {
      binary = atob(url.slice(at, Math.min(url.length, at + BASE64_STEP)));
    } catch {
      return null;
    }
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    parts.push(bytes);
    if (performance.now() >= deadline) {
      await new Promise((r) => setTimeout(r, 0));
      deadline = performance.now() + 8;
    }
  }
  return new Blob(parts, { type });
}

function startsWith(bytes: Uint8Array, at: number, marker: Uint8Array): boolean {
  if (at + marker.length > bytes.length) return false;
  for (let i = 1; i < marker.length; i++) if (bytes[at + i] !== marker[i]) return false;
  return true;
}

function latin1(bytes: Uint8Array, start: number, end: number): string {
  let s = "";
  for (let i = start; i < end; i++) s += String.fromCharCode(bytes[i]!);
  return s;
}

// The index of the quote that closes a JSON string whose text starts at
// `start`, or -1.
function closingQuote(text: string, start: number): number {
  let at = start;
  for (;;) {
    const q = text.indexOf('"', at);
    if (q < 0) return -1;
    let slashes = 0;
    while (q - slashes - 1 >= start && text.charCodeAt(q - slashes - 1) === 0x5c) slashes++;
    if (slashes % 2 === 0) return q;
    at = q + 1;
  }
}

// A copy of a JSON value with `map` applied to the text of every `src` key.
function mapSources<T>(value: T, map: (src: string) => string): T {
  if (Array.isArray(value)) return value.map((v: unknown) => mapSources(v, map)) as T;
  if (value === null || typeof value !== "object") return value;
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(value as Record<string, unknown>)) {
    out[k] = k === "src" && typeof v === "string" ? map(v) : mapSources(v, map);
  }
  return out as T;
}

// The one store of the page: every drawing area and export reads from it.
export const pictureStore = new PictureStore();
