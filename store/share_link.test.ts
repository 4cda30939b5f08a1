// Share links: the fragment's encoding, reading it back, and what a link
// may cost.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { gunzipSync, inflateRawSync } from "node:zlib";

import { MAX_JSON_DEPTH } from "./exchange_json";
import {
  InflateLimitError,
  LINK_TOO_LONG,
  MAX_SHARED_SCENE_BYTES,
  MAX_MADE_LINK_CHARS,
  MAX_SHARE_LINK_CHARS,
  SHARED_SKETCH_NAME,
  base64ToBytes,
  buildShareLink,
  bytesToBase64,
  decodeSharePayload,
  encodeSharePayload,
  gunzipLimited,
  gzipBytes,
  linkInAddress,
  readShareLink,
  shareLinkText,
  sharedSketchRecord,
} from "./share_link";
import { generatedScene, noiseBytes } from "./test_scenes";

const NOW = Date.UTC(2026, 2, 14, 9, 26, 53, 589);
const PAGE = "https://sketch.example/app/?lang=de#elsewhere";
const SCENE = { version: "7.4.0", objects: [{ type: "Rect", qsId: "rectAAAA", left: 10, top: 10, width: 100, height: 50 }], background: "transparent" };

const utf8 = (text: string) => new TextEncoder().encode(text);

// The bytes of one gzip member holding `text`, as a link carries them.
function gzipText(text: string | Uint8Array): Uint8Array {
  return gzipBytes(typeof text === "string" ? utf8(text) : text, NOW);
}

// The text after "#sketch=" for arbitrary gzip bytes.
function fragmentOf(bytes: Uint8Array): string {
  return encodeURIComponent(bytesToBase64(bytes));
}

function encodedJson(value: unknown): string {
  return fragmentOf(gzipText(JSON.stringify(value)));
}

function linkBytes(encoded: string): Uint8Array {
  return base64ToBytes(decodeURIComponent(encoded));
}

// A gzip member whose DEFLATE data (one dynamic Huffman block) writes
// zeros: a literal 0 and then matches of 258 bytes at distance 1, each
// match two bits, so every further byte of zeros in the data inflates to
// 1,032 bytes. The trailer is given, not computed.
function zeroBomb(zeroBytes: number, trailer = new Uint8Array(8)): Uint8Array {
  const out: number[] = [];
  let cur = 0;
  let n = 0;
  const bits = (value: number, count: number) => {
    for (let i = 0; i < count; i++) {
      cur |= ((value >> i) & 1) << n;
      if (++n === 8) {
        out.push(cur);
        cur = 0;
        n = 0;
      }
    }
  };
  const code = (value: number, length: number) => {
    for (let i = length - 1; i >= 0; i--) bits((value >> i) & 1, 1);
  };
  bits(1, 1); // final block
  bits(2, 2); // dynamic Huffman codes
  bits(29, 5); // 286 literal/length codes
  bits(0, 5); // one distance code
  bits(15, 4); // 19 code-length codes
  // Code-length code lengths, in their order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15:
  // 18 → 1 bit ("0"), 1 → 2 bits ("10"), 2 → 2 bits ("11").
  for (const length of [0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0]) bits(length, 3);
  code(3, 2); // literal 0: length 2
  code(0, 1), bits(138 - 11, 7); // literals 1..138 unused
  code(0, 1), bits(117 - 11, 7); // literals 139..255 unused
  code(3, 2); // end of block: length 2
  code(0, 1), bits(28 - 11, 7); // lengths 257..284 unused
  code(2, 2); // length 258 (symbol 285): length 1
  code(2, 2); // distance 1: length 1
  // Codes: 285 → "0", literal 0 → "10", end of block → "11"; distance 1 → "0".
  code(2, 2); // the literal 0
  while (n !== 0) code(0, 2); // matches up to the next byte
  const head = Uint8Array.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3, ...out]);
  // Four matches a byte of zeros, then the end of block ("11") and the trailer.
  const member = new Uint8Array(head.length + zeroBytes + 1 + trailer.length);
  member.set(head);
  member[head.length + zeroBytes] = 0b11;
  member.set(trailer, head.length + zeroBytes + 1);
  return member;
}

describe("share link encoding", () => {
  test("a drawing of 2,000 elements comes back as it went, read-only or editable", () => {
    const scene = generatedScene(2000);
    for (const readonly of [true, false]) {
      const read = decodeSharePayload(encodeSharePayload(scene, readonly, NOW));
      assert.equal(read?.readonly, readonly);
      // (The texts compare much faster than the values.)
      assert.equal(JSON.stringify(read.scene), JSON.stringify(scene));
    }
  });

  test("the link is the page without query and fragment, then #sketch= and the encoded payload", () => {
    const built = buildShareLink(SCENE, true, PAGE, NOW);
    assert.deepEqual(built, { ok: true, link: `https://sketch.example/app/#sketch=${encodeSharePayload(SCENE, true, NOW)}` });
    assert.deepEqual(buildShareLink(SCENE, undefined, PAGE, NOW), { ok: true, link: `https://sketch.example/app/#sketch=${encodeSharePayload(SCENE, false, NOW)}` });
  });

  test("the payload is the compact JSON {v, scene, readonly} in one gzip member: level 6, no name, the time of writing, Unix", () => {
    const bytes = linkBytes(encodeSharePayload(SCENE, false, NOW));
    // ID1 ID2, DEFLATE, no flags, MTIME (seconds, little-endian), XFL 0 (level 6), OS 3.
    const seconds = Math.floor(NOW / 1000);
    assert.deepEqual([...bytes.subarray(0, 10)], [0x1f, 0x8b, 8, 0, seconds & 0xff, (seconds >>> 8) & 0xff, (seconds >>> 16) & 0xff, seconds >>> 24, 0, 3]);
    assert.equal(gunzipSync(bytes).toString("utf8"), JSON.stringify({ v: 1, scene: SCENE, readonly: false }));
  });

  test('no raw "+", "/" or "=" follows #sketch=: they are percent-encoded', () => {
    // Noise in a picture gives base64 of every character.
    const scene = { ...SCENE, objects: [{ type: "Image", src: `data:image/png;base64,${bytesToBase64(noiseBytes(3000))}` }] };
    const encoded = encodeSharePayload(scene, false, NOW);
    const base64 = decodeURIComponent(encoded);
    for (const c of ["+", "/", "="]) assert.ok(base64.includes(c), `the base64 text holds ${c}`);
    assert.doesNotMatch(encoded, /[+/=]/);
    assert.match(encoded, /%2B/);
    assert.match(encoded, /%2F/);
    assert.match(encoded, /%3D/);
    assert.deepEqual(decodeSharePayload(encoded)?.scene, scene);
  });

  test("base64 of any length matches the standard alphabet, and reads back with missing padding and white space", () => {
    for (const length of [0, 1, 2, 3, 4, 32_767, 32_768, 32_769, 100_000]) {
      const bytes = noiseBytes(length, length + 1);
      const text = bytesToBase64(bytes);
      assert.equal(text, Buffer.from(bytes).toString("base64"));
      assert.deepEqual(base64ToBytes(text), bytes);
    }
    assert.deepEqual([...base64ToBytes("QUI")], [0x41, 0x42]);
    assert.deepEqual([...base64ToBytes(" QU\nI= ")], [0x41, 0x42]);
    for (const bad of ["Q", "QU!I", "QUI==="]) assert.throws(() => base64ToBytes(bad), Error, bad);
  });
});

describe("reading a share link", () => {
  test("the encoded text is what follows #sketch= anywhere in the fragment, up to the first &", () => {
    const cases: [string, string | null][] = [
      ["", null],
      ["#", null],
      ["#sketch=", null],
      ["#sketch=&x=1", null],
      ["#sketch=abc", "abc"],
      ["#sketch=abc&x=1", "abc"],
      ["#view#sketch=abc&sketch=def", "abc"],
      ["#sketch-abc", null],
      ["sketch=abc", null],
    ];
    for (const [hash, text] of cases) assert.equal(shareLinkText(hash), text, hash);
  });

  test("a payload with v and scene gives its scene; readonly is true unless false, 0, empty, null or missing", () => {
    const cases: [unknown, boolean][] = [
      [true, true],
      [1, true],
      ["no", true],
      [[], true],
      [{}, true],
      [false, false],
      [0, false],
      ["", false],
      [null, false],
      [undefined, false],
    ];
    for (const [readonly, expected] of cases) {
      const encoded = encodedJson({ v: 1, scene: SCENE, readonly });
      assert.deepEqual(readShareLink({ hash: `#sketch=${encoded}` }), { scene: SCENE, readonly: expected }, JSON.stringify(readonly));
    }
  });

  test("any other JSON value is read as an editable link to that scene", () => {
    assert.deepEqual(decodeSharePayload(encodedJson(SCENE)), { scene: SCENE, readonly: false });
    assert.deepEqual(decodeSharePayload(encodedJson({ v: 1, objects: [] })), { scene: { v: 1, objects: [] }, readonly: false });
    assert.deepEqual(decodeSharePayload(encodedJson({})), { scene: {}, readonly: false });
  });

  test("a link is read whole or not at all: every scene the engine could not load makes it no link", () => {
    const scenes: unknown[] = [null, 42, "scene", [], [SCENE], { objects: null }, { objects: {} }, { objects: [7] }, { objects: [{}] }, { objects: [{ type: "Nope" }] }, { objects: [SCENE.objects[0], { type: 5 }] }];
    for (const scene of scenes) {
      assert.equal(decodeSharePayload(encodedJson({ v: 1, scene, readonly: false })), null, JSON.stringify(scene));
      assert.equal(decodeSharePayload(encodedJson(scene)), null, JSON.stringify(scene));
    }
    // Record types are the engine's, in either spelling.
    assert.ok(decodeSharePayload(encodedJson({ objects: [{ type: "textbox" }, { type: "Group", objects: [{ type: "anything" }] }] })));
  });

  test("damaged links are no links", () => {
    const good = encodeSharePayload(SCENE, true, NOW);
    const bytes = linkBytes(good);
    const with_ = (change: (b: Uint8Array) => void) => {
      const copy = bytes.slice();
      change(copy);
      return fragmentOf(copy);
    };
    const cases: [string, string][] = [
      ["bad percent-encoding", `${good}%E0%A4%A`],
      ["not base64", `${good}*`],
      ["one base64 character too many", `${decodeURIComponent(good).replace(/=+$/, "")}A`],
      ["not gzip", fragmentOf(utf8(JSON.stringify(SCENE)))],
      ["a reserved flag", with_((b) => (b[3] = 0x20))],
      ["another method", with_((b) => (b[2] = 7))],
      ["a wrong CRC", with_((b) => (b[b.length - 8]! ^= 1))],
      ["a wrong length", with_((b) => (b[b.length - 1]! ^= 1))],
      ["damaged data", with_((b) => (b[12]! ^= 0xff))],
      ["cut short", fragmentOf(bytes.subarray(0, bytes.length - 9))],
      ["the trailer only", fragmentOf(bytes.subarray(0, 18))],
      ["not UTF-8", fragmentOf(gzipText(Uint8Array.from([0x7b, 0xff, 0xfe, 0x7d])))],
      ["not JSON", fragmentOf(gzipText("{v:1}"))],
      ["empty", fragmentOf(gzipText(""))],
    ];
    for (const [what, encoded] of cases) assert.equal(readShareLink({ hash: `#sketch=${encoded}` }), null, what);
  });

  test("the header's optional fields are read past; a header CRC must match", () => {
    const bytes = linkBytes(encodeSharePayload(SCENE, true, NOW));
    const head = [...bytes.subarray(0, 10)];
    head[3] = 4 | 8 | 16;
    const withFields = [...head, 3, 0, 1, 2, 3, ...utf8("name.json"), 0, ...utf8("comment"), 0];
    const crc = (data: number[]) => {
      let c = ~0;
      for (const byte of data) {
        c ^= byte;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      return ~c >>> 0;
    };
    const rest = [...bytes.subarray(10)];
    assert.deepEqual(decodeSharePayload(fragmentOf(Uint8Array.from([...withFields, ...rest]))), { scene: SCENE, readonly: true });
    const headerCrc = [...withFields];
    headerCrc[3]! |= 2;
    const sum = crc(headerCrc);
    assert.deepEqual(decodeSharePayload(fragmentOf(Uint8Array.from([...headerCrc, sum & 0xff, (sum >>> 8) & 0xff, ...rest]))), { scene: SCENE, readonly: true });
    assert.equal(decodeSharePayload(fragmentOf(Uint8Array.from([...headerCrc, ~sum & 0xff, (sum >>> 8) & 0xff, ...rest]))), null);
  });

  test("a byte-order mark before the JSON is dropped; the URL-safe base64 alphabet reads too", () => {
    assert.deepEqual(decodeSharePayload(fragmentOf(gzipText(`\uFEFF${JSON.stringify({ v: 1, scene: SCENE, readonly: true })}`))), { scene: SCENE, readonly: true });
    const scene = { ...SCENE, objects: [{ type: "Image", src: bytesToBase64(noiseBytes(600)) }] };
    const base64 = decodeURIComponent(encodeSharePayload(scene, false, NOW));
    const urlSafe = base64.replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    assert.notEqual(urlSafe, base64);
    assert.deepEqual(decodeSharePayload(urlSafe), { scene, readonly: false });
  });

  test('"__proto__" keys are left out at every level and give nothing a prototype', () => {
    const text = `{"__proto__":{"polluted":1},"v":1,"readonly":false,"scene":{"__proto__":{"objects":[]},"version":"7.4.0","objects":[{"type":"Rect","__proto__":{"fill":"red"},"qsOrigin":{"__proto__":{"w":1}}}]}}`;
    const read = decodeSharePayload(fragmentOf(gzipText(text)));
    assert.ok(read);
    assert.equal(read.readonly, false);
    assert.equal(Object.getPrototypeOf(read.scene), Object.prototype);
    assert.deepEqual(read.scene, { version: "7.4.0", objects: [{ type: "Rect", qsOrigin: {} }] });
    const record = (read.scene.objects as Record<string, unknown>[])[0]!;
    assert.equal(Object.hasOwn(record, "__proto__"), false);
    assert.equal(Object.assign({}, record).fill, undefined);
    assert.equal(({} as Record<string, unknown>).polluted, undefined);
    // Also when the key is written with escapes.
    const escaped = decodeSharePayload(fragmentOf(gzipText(`{"objects":[],"__pr\\u006fto__":{"objects":7}}`)));
    assert.deepEqual(escaped, { scene: { objects: [] }, readonly: false });
  });

  test("nesting deeper than the engine reads is no link", () => {
    const nested = (depth: number) => `${"[".repeat(depth)}${"]".repeat(depth)}`;
    // The payload and its scene take two levels.
    const at = (depth: number) => fragmentOf(gzipText(`{"v":1,"scene":{"objects":[],"x":${nested(depth - 2)}}}`));
    assert.ok(decodeSharePayload(at(MAX_JSON_DEPTH)));
    assert.equal(decodeSharePayload(at(MAX_JSON_DEPTH + 1)), null);
    assert.equal(decodeSharePayload(fragmentOf(gzipText(nested(100_000)))), null);
  });
});

describe("what a link may cost", () => {
  test("a fragment longer than any link is not read", () => {
    const long = "A".repeat(MAX_SHARE_LINK_CHARS + 1);
    assert.equal(shareLinkText(`#sketch=${long}`), null);
    assert.equal(decodeSharePayload(long), null);
    assert.equal(shareLinkText(`#sketch=${long.slice(1)}&x`), long.slice(1));
  });

  test("a drawing whose link would be longer than the links the workspace makes is refused with a message naming the size", () => {
    // 200 kB of noise in a picture: its link passes 256 Ki characters.
    const scene = { ...SCENE, objects: [{ type: "Image", src: `data:image/png;base64,${bytesToBase64(noiseBytes(200_000))}` }] };
    assert.deepEqual(buildShareLink(scene, false, PAGE, NOW), { ok: false, message: LINK_TOO_LONG });
    assert.match(LINK_TOO_LONG, /256 KB/);
    // Somewhat less fits and opens.
    const smaller = { ...SCENE, objects: [{ type: "Image", src: `data:image/png;base64,${bytesToBase64(noiseBytes(170_000))}` }] };
    const built = buildShareLink(smaller, false, PAGE, NOW);
    assert.ok(built.ok);
    assert.ok(built.link.length <= MAX_MADE_LINK_CHARS);
    assert.deepEqual(readShareLink(new URL(built.link)), { scene: smaller, readonly: false });
  });

  test("links longer than the workspace makes, made by earlier versions, are still read up to the size browsers carry", () => {
    const scene = { ...SCENE, objects: [{ type: "Image", src: `data:image/png;base64,${bytesToBase64(noiseBytes(1_400_000))}` }] };
    const encoded = encodeSharePayload(scene, false, NOW);
    assert.ok(encoded.length > MAX_MADE_LINK_CHARS && encoded.length <= MAX_SHARE_LINK_CHARS);
    assert.deepEqual(readShareLink({ hash: `#sketch=${encoded}` }), { scene, readonly: false });
    const address = (hash: string) => ({ hash, pathname: "/", replace: () => {} });
    assert.equal(linkInAddress(address(`#sketch=${encoded}`)).kind, "sketch");
    // One character past what browsers carry: too long, whatever follows "&".
    const long = "A".repeat(MAX_SHARE_LINK_CHARS + 1);
    assert.deepEqual(linkInAddress(address(`#sketch=${long}`)), { kind: "too-long" });
    assert.deepEqual(linkInAddress(address(`#x#sketch=${long}&more`)), { kind: "too-long" });
    assert.deepEqual(linkInAddress(address(`#sketch=${long.slice(1)}&more`)), { kind: "unreadable" });
  });

  test("inflating stops at the limit", () => {
    const text = utf8("x".repeat(5000));
    assert.equal(gunzipLimited(gzipText(text), 5000).length, 5000);
    assert.throws(() => gunzipLimited(gzipText(text), 4999), InflateLimitError);
  });

  test("the crafted zero stream is sound DEFLATE", () => {
    const bomb = zeroBomb(100);
    const zeros = inflateRawSync(bomb.subarray(10, bomb.length - 8));
    assert.equal(zeros.length, 1 + 258 * (2 + 4 * 100));
    assert.ok(zeros.every((b) => b === 0));
  });

  test("a gzip bomb (1.2 MB of link inflating to 1 GiB) is no link, and inflating stops near 64 MiB", () => {
    const bomb = zeroBomb(1_040_000);
    const encoded = fragmentOf(bomb);
    assert.ok(encoded.length < MAX_SHARE_LINK_CHARS);
    assert.equal(readShareLink({ hash: `#sketch=${encoded}` }), null);
    let stopped: unknown;
    try {
      gunzipLimited(bomb);
    } catch (e) {
      stopped = e;
    }
    assert.ok(stopped instanceof InflateLimitError);
    // At most one slice of input beyond the limit was inflated.
    assert.ok(stopped.inflated > MAX_SHARED_SCENE_BYTES && stopped.inflated <= MAX_SHARED_SCENE_BYTES + 16_384 * 1032 + 65_536, String(stopped.inflated));
  });
});

test("an editable link is stored as a record on the receiver's grid and paper", () => {
  const record = sharedSketchRecord(SCENE, { gridMode: "line", gridSize: 32, background: "white" }, "abcdefghij", NOW);
  assert.deepEqual(Object.entries(record), [
    ["id", "abcdefghij"],
    ["name", SHARED_SKETCH_NAME],
    ["created", NOW],
    ["modified", NOW],
    ["scene", SCENE],
    ["gridMode", "line"],
    ["gridSize", 32],
    ["background", "white"],
    ["scale", null],
  ]);
});
