// Share links: the page address with the fragment "#sketch=" and the
// drawing inside it. The fragment is, in this order, the compact JSON of
// a SharePayload, its UTF-8 bytes, one gzip member of those (DEFLATE
// level 6; no file name, the time of writing, operating system 3),
// standard base64 and percent-encoding as for a URI component (so "+",
// "/" and "=" appear as "%2B", "%2F" and "%3D").
//
// Reading is strict and complete: a link is either read whole into a
// scene the engine can load, or it is no link at all, so that nothing is
// stored for a link that cannot be opened. What a link can cost is
// bounded: a fragment longer than browsers carry is not read, and
// inflating stops as soon as the drawing passes 64 MiB.
//
// The links the workspace makes are much shorter than browsers carry: the
// browser's own handling of a long address (the navigation, the page's
// first script, then the page's first database request behind it) grows
// faster than the address: on a loaded machine a link of 2 MiB characters
// took nine seconds to open, one of 512 KiB two and a half, one of 256 KiB
// one (docs/benchmarks.md). Longer links made by earlier versions still
// open.
//
// This module holds the codec and the reading of the page address that
// the session start opens a link from; it is loaded when a link is made
// or found in the address. What the rest of the store needs of links
// beside the codec is in share_text.ts.
import { Inflate, gzipSync } from "fflate";

import { bytesToBase64, crc32 } from "../export";
import { isLoadableScene, parseOutsideJson } from "./exchange_json";
import { isRecordObject } from "./scene_storage";
import { MAX_MADE_LINK_CHARS, MAX_SHARE_LINK_CHARS, MAX_SHARED_SCENE_BYTES, SHARE_GZIP_LEVEL, SHARE_LINK_MARK, LINK_TOO_LONG, type AddressLink, type PageAddress, type SharePayload, type SharedSketch } from "./share_text";

export { bytesToBase64 };
export * from "./share_text";

export type ShareLinkBuilt = { ok: true; link: string } | { ok: false; message: string };

// --- base64 ---

// The bytes of a standard base64 text; missing padding and white space
// are accepted. Throws on any other text.
export function base64ToBytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// --- gzip ---

export function gzipBytes(bytes: Uint8Array, now: number): Uint8Array {
  return gzipSync(bytes, { level: SHARE_GZIP_LEVEL, mtime: now });
}

export class GzipError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "GzipError";
  }
}

// Inflating stopped at the limit; `inflated` is how far it got.
export class InflateLimitError extends GzipError {
  constructor(readonly inflated: number) {
    super(`the data inflates past the limit (stopped after ${inflated} bytes)`);
    this.name = "InflateLimitError";
  }
}

function word(bytes: Uint8Array, at: number): number {
  return (bytes[at]! | (bytes[at + 1]! << 8) | (bytes[at + 2]! << 16) | (bytes[at + 3]! << 24)) >>> 0;
}

// Where the DEFLATE data of one gzip member (RFC 1952) begins.
function gzipDataStart(bytes: Uint8Array): number {
  const fail = () => new GzipError("not a gzip member");
  if (bytes.length < 18 || bytes[0] !== 0x1f || bytes[1] !== 0x8b || bytes[2] !== 8) throw fail();
  const flags = bytes[3]!;
  if (flags & 0xe0) throw fail();
  let at = 10;
  if (flags & 4) at += 2 + (bytes[at]! | (bytes[at + 1]! << 8));
  for (const flag of [8, 16]) {
    if (!(flags & flag)) continue;
    while (at < bytes.length && bytes[at] !== 0) at++;
    at++;
  }
  if (flags & 2) {
    if (at + 2 > bytes.length || ((bytes[at]! | (bytes[at + 1]! << 8)) !== (crc32(0, bytes.subarray(0, at)) & 0xffff))) throw fail();
    at += 2;
  }
  if (at + 8 > bytes.length) throw fail();
  return at;
}

// Compressed input is fed in slices: DEFLATE expands a byte to at most
// 1032, so no step makes much more than 16 MiB before the limit is seen.
const INFLATE_SLICE = 16_384;

// The content of one gzip member, checked against its length and CRC;
// stops inflating as soon as the content passes `maxBytes`.
export function gunzipLimited(bytes: Uint8Array, maxBytes: number = MAX_SHARED_SCENE_BYTES): Uint8Array {
  const start = gzipDataStart(bytes);
  const end = bytes.length - 8;
  const chunks: Uint8Array[] = [];
  let total = 0;
  let crc = 0;
  const inflater = new Inflate((chunk) => {
    total += chunk.length;
    if (total > maxBytes) throw new InflateLimitError(total);
    crc = crc32(crc, chunk);
    chunks.push(chunk);
  });
  try {
    for (let at = start; at < end; at += INFLATE_SLICE) inflater.push(bytes.subarray(at, Math.min(end, at + INFLATE_SLICE)), false);
    inflater.push(new Uint8Array(0), true);
  } catch (e) {
    if (e instanceof GzipError) throw e;
    throw new GzipError(`the DEFLATE data is damaged: ${e instanceof Error ? e.message : String(e)}`);
  }
  if (word(bytes, end) !== crc || word(bytes, end + 4) !== total % 0x1_0000_0000) throw new GzipError("the content does not match the member's length and CRC");
  const out = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

// --- the payload ---

// The text after "#sketch=" for a drawing.
export function encodeSharePayload(scene: Record<string, unknown>, readonly: boolean, now: number = Date.now()): string {
  const payload: SharePayload = { v: 1, scene, readonly };
  const bytes = new TextEncoder().encode(JSON.stringify(payload));
  return encodeURIComponent(bytesToBase64(gzipBytes(bytes, now)));
}

// A `readonly` of false, 0, "", null or none makes an editable link;
// any other value a read-only one.
function readOnlyFlag(value: unknown): boolean {
  return !(value === false || value === 0 || value === "" || value === null || value === undefined);
}

// The drawing of the text after "#sketch=", or null when it is no link:
// too long, not percent-encoded base64 (the URL-safe alphabet is read as
// well), no gzip member, damaged, inflating past the limit, not UTF-8, not
// JSON, or no scene the engine can load. Never throws.
export function decodeSharePayload(encoded: string): SharedSketch | null {
  if (encoded.length === 0 || encoded.length > MAX_SHARE_LINK_CHARS) return null;
  let value: unknown;
  try {
    const base64 = decodeURIComponent(encoded).replace(/-/g, "+").replace(/_/g, "/");
    const bytes = gunzipLimited(base64ToBytes(base64));
    value = parseOutsideJson(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
  let sketch: { scene: unknown; readonly: boolean };
  if (isRecordObject(value) && Object.hasOwn(value, "v") && Object.hasOwn(value, "scene")) sketch = { scene: value.scene, readonly: readOnlyFlag(value.readonly) };
  else sketch = { scene: value, readonly: false };
  return isLoadableScene(sketch.scene) ? { scene: sketch.scene, readonly: sketch.readonly } : null;
}

// --- the address ---

// The encoded text of a link in a fragment: the characters after
// "#sketch=" up to the first "&" or the end; null when there are none, or
// more than any link can carry.
export function shareLinkText(hash: string): string | null {
  const at = hash.startsWith("#") ? hash.indexOf(SHARE_LINK_MARK) : -1;
  if (at < 0) return null;
  const from = at + SHARE_LINK_MARK.length;
  const amp = hash.indexOf("&", from);
  const text = hash.slice(from, amp < 0 ? hash.length : amp);
  return text.length > 0 && text.length <= MAX_SHARE_LINK_CHARS ? text : null;
}

// The drawing of the link in a page address, or null when it holds none
// or the link cannot be read. Never throws.
export function readShareLink(address: { hash: string }): SharedSketch | null {
  const text = shareLinkText(address.hash);
  return text === null ? null : decodeSharePayload(text);
}

// The page's address without query text and fragment, where a link's
// fragment goes.
export function shareLinkBase(href: string): string {
  const url = new URL(href);
  url.search = "";
  url.hash = "";
  return url.href;
}

// The share link of a drawing for the page at `href`, or the message to
// show when the link would be too long to open.
export function buildShareLink(scene: Record<string, unknown>, readonly = false, href: string = location.href, now: number = Date.now()): ShareLinkBuilt {
  const link = shareLinkBase(href) + SHARE_LINK_MARK + encodeSharePayload(scene, readonly, now);
  return link.length > MAX_MADE_LINK_CHARS ? { ok: false, message: LINK_TOO_LONG } : { ok: true, link };
}

export function linkInAddress(address: PageAddress | null): AddressLink {
  if (!address || !address.hash.includes(SHARE_LINK_MARK)) return { kind: "none" };
  const at = address.hash.startsWith("#") ? address.hash.indexOf(SHARE_LINK_MARK) : -1;
  if (at >= 0) {
    const amp = address.hash.indexOf("&", at);
    if ((amp < 0 ? address.hash.length : amp) - at - SHARE_LINK_MARK.length > MAX_SHARE_LINK_CHARS) return { kind: "too-long" };
  }
  const sketch = readShareLink(address);
  // "#sketch=" with nothing after it is no link at all.
  if (sketch === null) return /#sketch=(?!&|$)/.test(address.hash) ? { kind: "unreadable" } : { kind: "none" };
  return { kind: "sketch", sketch };
}
