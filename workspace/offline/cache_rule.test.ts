import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { registersWorker } from "../service_worker";
import { answersRequest, askedKind, cacheName, cachePrefix, fitsKind, mayServe, mayStore, staleCaches, type AnswerFacts } from "./cache_rule";
import { precacheList } from "./precache_list.mjs";

const SCOPE = "https://example.test/sketch/";
const ORIGIN = "https://example.test";

describe("the offline worker's caches", () => {
  test("names: the scope encoded as a URI component between the product and the version", () => {
    assert.equal(cachePrefix(SCOPE), "quilorasketch-https%3A%2F%2Fexample.test%2Fsketch%2F-");
    assert.equal(cacheName(SCOPE), "quilorasketch-https%3A%2F%2Fexample.test%2Fsketch%2F-v10-approved-tagline");
    // Only letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    assert.equal(cachePrefix("https://h.test:8443/a b/ü~*'()!_-./"), "quilorasketch-https%3A%2F%2Fh.test%3A8443%2Fa%20b%2F%C3%BC~*'()!_-.%2F-");
  });

  test("activation deletes only older caches of its own scope", () => {
    const other = "https://example.test/sketch2/";
    const names = [
      cacheName(SCOPE),
      cachePrefix(SCOPE) + "v9",
      cachePrefix(SCOPE) + "v10-approved",
      cacheName(other),
      cachePrefix(other) + "v9",
      "quilorasketch-old",
      "someone-else",
    ];
    assert.deepEqual(staleCaches(names, SCOPE), [cachePrefix(SCOPE) + "v9", cachePrefix(SCOPE) + "v10-approved"]);
    assert.deepEqual(staleCaches(names, other), [cachePrefix(other) + "v9"]);
  });

  test("the pre-cache list: 23 addresses in order, the fast cuts with their query", () => {
    assert.deepEqual(precacheList, [
      "./",
      "./index.html",
      "./favicon.png",
      "./favicon-32.png",
      "./icon.svg",
      "./icon-192.png",
      "./icon-512.png",
      "./apple-touch-icon.png",
      "./splash.svg",
      "./sketch-mark.svg",
      "./sketch-logo.svg",
      "./sketch-wordmark.svg",
      "./sketch-wordmark-light.svg",
      "./fonts/PatrickHand-Regular.ttf",
      "./fonts/QuiloraField-Regular.ttf",
      "./fonts/QuiloraFieldSketch-Regular.ttf",
      "./fonts/QuiloraFieldRough-Regular.ttf",
      "./fonts/QuiloraScribble-Regular.ttf",
      "./fonts/QuiloraScribbleSketch-Regular.ttf",
      "./fonts/QuiloraScribbleRough-Regular.ttf",
      "./fonts/QuiloraFast-Regular.ttf?v=2",
      "./fonts/QuiloraFastSketch-Regular.ttf?v=2",
      "./fonts/QuiloraFastRough-Regular.ttf?v=2",
    ]);
  });
});

describe("the requests the offline worker answers", () => {
  test("GET of the scope's origin inside the scope's path", () => {
    const cases: [string, string, boolean][] = [
      ["GET", "https://example.test/sketch/", true],
      ["GET", "https://example.test/sketch/assets/app-X.js?x=1", true],
      ["GET", "https://example.test/sketch", false],
      ["GET", "https://example.test/other/", false],
      ["GET", "https://example.test/sketchbook/", false],
      ["GET", "http://example.test/sketch/", false],
      ["GET", "https://example.test:444/sketch/", false],
      ["GET", "https://cdn.example.test/sketch/a.js", false],
      ["POST", "https://example.test/sketch/", false],
      ["HEAD", "https://example.test/sketch/", false],
      ["PUT", "https://example.test/sketch/x", false],
    ];
    for (const [method, url, want] of cases) assert.equal(answersRequest(method, url, SCOPE), want, `${method} ${url}`);
  });

  test("what a request asks for: its destination, or for plain fetches its file ending", () => {
    const cases: [string, string, string | null][] = [
      ["script", "./assets/app-X.js", "script"],
      ["worker", "./assets/pdf-worker-X.js", "script"],
      ["sharedworker", "./w", "script"],
      ["style", "./assets/app-X.css", "style"],
      ["font", "./fonts/QuiloraFast-Regular.ttf?v=2", "font"],
      ["image", "./icon.svg", "image"],
      ["image", "./no-ending", "image"],
      ["document", "./assets/app-X.js", null],
      ["manifest", "./manifest.json", null],
      ["", "./assets/chunk-X.js", "script"],
      ["", "./assets/chunk-X.MJS", "script"],
      ["", "./assets/app-X.css", "style"],
      ["", "./fonts/QuiloraFast-Regular.ttf?v=2", "font"],
      ["", "./fonts/x.woff2", "font"],
      ["", "./splash.svg#frag", "image"],
      ["", "./favicon.png", "image"],
      ["", "./assets/qsengine.wasm", null],
      ["", "./pdfreader/cmaps/UniGB-UCS2-H.bcmap", null],
      ["", "./", null],
      ["", "./index.html", null],
      ["", "./js/", null],
      ["", "./a.js/page", null],
    ];
    for (const [destination, url, want] of cases) assert.equal(askedKind(destination, new URL(url, SCOPE).href), want, `${destination} ${url}`);
  });

  test("which content types fit what was asked for", () => {
    const yes: [Parameters<typeof fitsKind>[0], string | null][] = [
      ["script", "text/javascript"],
      ["script", "text/javascript; charset=utf-8"],
      ["script", "Application/JavaScript"],
      ["script", "application/x-javascript"],
      ["style", "text/css"],
      ["style", "text/css;charset=UTF-8"],
      ["font", "font/ttf"],
      ["font", "application/font-sfnt"],
      ["font", "application/x-font-ttf"],
      ["font", "application/octet-stream"],
      ["font", null],
      ["image", "image/svg+xml"],
      ["image", "image/png"],
      ["image", "application/octet-stream"],
      ["image", ""],
      [null, "text/html; charset=utf-8"],
      [null, null],
    ];
    const no: [Parameters<typeof fitsKind>[0], string | null][] = [
      ["script", "text/html; charset=utf-8"],
      ["script", "text/plain"],
      ["script", "application/json"],
      ["script", "application/octet-stream"],
      ["script", null],
      ["style", "text/html"],
      ["style", "text/plain"],
      ["style", null],
      ["font", "text/html; charset=utf-8"],
      ["font", "text/plain"],
      ["image", "text/html"],
      ["image", "application/xml"],
    ];
    for (const [kind, type] of yes) assert.ok(fitsKind(kind, type), `${kind} ${type}`);
    for (const [kind, type] of no) assert.ok(!fitsKind(kind, type), `${kind} ${type}`);
  });
});

describe("the storing rule", () => {
  const page = "text/html; charset=utf-8";
  const answer = (url: string, more: Partial<AnswerFacts> = {}): AnswerFacts => ({
    url: new URL(url, SCOPE).href,
    destination: "",
    status: 200,
    type: "basic",
    contentType: "application/octet-stream",
    ...more,
  });

  // [answer, stored]
  const cases: [string, AnswerFacts, boolean][] = [
    ["the entry page", answer("./", { destination: "document", contentType: page }), true],
    ["a page at a path of its own", answer("./elsewhere", { destination: "document", contentType: page }), true],
    ["the script", answer("./assets/app-X.js", { destination: "script", contentType: "text/javascript" }), true],
    ["the style sheet", answer("./assets/app-X.css", { destination: "style", contentType: "text/css" }), true],
    ["a font", answer("./fonts/QuiloraField-Regular.ttf", { destination: "font", contentType: "font/ttf" }), true],
    ["a font fetched by script", answer("./fonts/QuiloraField-Regular.ttf", { contentType: "font/ttf" }), true],
    ["a picture", answer("./icon.svg", { destination: "image", contentType: "image/svg+xml" }), true],
    ["the engine", answer("./assets/qsengine.wasm", { contentType: "application/wasm" }), true],
    ["a character map", answer("./pdfreader/cmaps/UniGB-UCS2-H.bcmap"), true],
    ["a 204", answer("./x.json", { status: 204 }), true],
    ["a 404", answer("./assets/gone.js", { destination: "script", status: 404, contentType: "text/javascript" }), false],
    ["a 404 page", answer("./elsewhere", { destination: "document", status: 404, contentType: page }), false],
    ["a server error", answer("./", { status: 500, contentType: page }), false],
    ["a redirect left to the browser", answer("./", { destination: "document", status: 0, type: "opaqueredirect", contentType: null }), false],
    ["an answer of another origin", answer("./a.png", { type: "cors", contentType: "image/png" }), false],
    ["an opaque answer", answer("./a.png", { type: "opaque", status: 0, contentType: null }), false],
    ["a request of another origin", answer("https://cdn.example.test/a.png", { contentType: "image/png" }), false],
    ["the entry page under a script's address", answer("./assets/chunk-OLD.js", { destination: "script", contentType: page }), false],
    ["the entry page under a worker's address", answer("./assets/pdf-worker-OLD.js", { destination: "worker", contentType: page }), false],
    ["the entry page under a script fetched by script", answer("./assets/chunk-OLD.js", { contentType: page }), false],
    ["the entry page under a style sheet's address", answer("./assets/app-OLD.css", { destination: "style", contentType: page }), false],
    ["the entry page under a font's address", answer("./fonts/QuiloraFast-Regular.ttf?v=2", { destination: "font", contentType: page }), false],
    ["the entry page under a font fetched by script", answer("./fonts/Old-Regular.ttf", { contentType: page }), false],
    ["the entry page under a picture's address", answer("./sketch-logo.svg", { destination: "image", contentType: page }), false],
    ["the entry page pre-cached under a picture's address", answer("./sketch-logo.svg", { contentType: page }), false],
    ["text under a script's address", answer("./assets/app-X.js", { destination: "script", contentType: "text/plain" }), false],
  ];

  test("stores only same-origin successes that fit what was asked for", () => {
    for (const [what, facts, want] of cases) assert.equal(mayStore(facts, ORIGIN), want, what);
  });

  test("serves no success that does not fit; failures pass on as they are", () => {
    assert.ok(mayServe("document", `${SCOPE}elsewhere`, 200, page));
    assert.ok(mayServe("script", `${SCOPE}assets/app-X.js`, 200, "text/javascript"));
    assert.ok(!mayServe("script", `${SCOPE}assets/chunk-OLD.js`, 200, page));
    assert.ok(!mayServe("", `${SCOPE}assets/chunk-OLD.js`, 200, page));
    assert.ok(!mayServe("style", `${SCOPE}assets/app-OLD.css`, 200, page));
    assert.ok(!mayServe("font", `${SCOPE}fonts/a.ttf`, 200, page));
    assert.ok(!mayServe("image", `${SCOPE}a.png`, 200, page));
    assert.ok(mayServe("script", `${SCOPE}assets/gone.js`, 404, page));
    assert.ok(mayServe("image", `${SCOPE}a.png`, 0, null));
  });
});

describe("the registration", () => {
  test("only where service workers are offered, outside the desktop program, over https", () => {
    const cases: [boolean, boolean, string, boolean][] = [
      [true, false, "https:", true],
      [true, false, "http:", false],
      [true, false, "file:", false],
      [true, true, "https:", false],
      [false, false, "https:", false],
    ];
    for (const [offered, desktop, protocol, want] of cases) assert.equal(registersWorker({ offered, desktop, protocol }), want, `${offered} ${desktop} ${protocol}`);
  });
});
