// The local server: files with their types, the entry page for page
// routes, and 404 for a missing script, style sheet, font or picture.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { answer, createStaticServer } from "./serve.mjs";

describe("the local server", () => {
  let folder = "";
  let origin = "";
  let server: ReturnType<typeof createStaticServer>;
  const page = "<!doctype html><title>entry</title>";

  before(async () => {
    folder = mkdtempSync(path.join(tmpdir(), "qs-serve-"));
    mkdirSync(path.join(folder, "assets"));
    mkdirSync(path.join(folder, "fonts"));
    mkdirSync(path.join(folder, "sub"));
    writeFileSync(path.join(folder, "index.html"), page);
    writeFileSync(path.join(folder, "sub/index.html"), "<!doctype html><title>sub</title>");
    writeFileSync(path.join(folder, "assets/app-X.js"), "export {};");
    writeFileSync(path.join(folder, "assets/app-X.css"), "body{}");
    writeFileSync(path.join(folder, "assets/qsengine.wasm"), "\0asm");
    writeFileSync(path.join(folder, "fonts/A-Regular.ttf"), "font");
    writeFileSync(path.join(folder, "icon.svg"), "<svg/>");
    writeFileSync(path.join(folder, "icon-192.png"), "png");
    writeFileSync(path.join(folder, "manifest.json"), "{}");
    writeFileSync(path.join(folder, "_redirects"), "/* /index.html 200\n");
    server = createStaticServer(folder);
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
    origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  after(async () => {
    server.closeAllConnections();
    await new Promise<void>((resolve) => server.close(() => resolve()));
    rmSync(folder, { recursive: true, force: true });
  });

  // [request path, status, content type, body or null for any]
  const cases: [string, number, string, string | null][] = [
    ["/", 200, "text/html; charset=utf-8", page],
    ["/index.html", 200, "text/html; charset=utf-8", page],
    ["/assets/app-X.js", 200, "text/javascript; charset=utf-8", "export {};"],
    ["/assets/app-X.css", 200, "text/css; charset=utf-8", "body{}"],
    ["/assets/qsengine.wasm", 200, "application/wasm", null],
    ["/fonts/A-Regular.ttf?v=2", 200, "font/ttf", "font"],
    ["/icon.svg", 200, "image/svg+xml", "<svg/>"],
    ["/icon-192.png", 200, "image/png", "png"],
    ["/manifest.json", 200, "application/json", "{}"],
    ["/sub", 200, "text/html; charset=utf-8", "<!doctype html><title>sub</title>"],
    // Page routes: the entry page, as a static host's rule gives it.
    ["/some/route", 200, "text/html; charset=utf-8", page],
    ["/scene?id=1", 200, "text/html; charset=utf-8", page],
    ["/notes.html", 200, "text/html; charset=utf-8", page],
    // Missing parts of a page: not found.
    ["/assets/app-OLD.js", 404, "text/plain; charset=utf-8", null],
    ["/assets/chunk.MJS", 404, "text/plain; charset=utf-8", null],
    ["/assets/app-OLD.js.map", 404, "text/plain; charset=utf-8", null],
    ["/assets/app-OLD.css", 404, "text/plain; charset=utf-8", null],
    ["/assets/old.wasm", 404, "text/plain; charset=utf-8", null],
    ["/fonts/Gone-Regular.ttf?v=2", 404, "text/plain; charset=utf-8", null],
    ["/fonts/Gone.woff2", 404, "text/plain; charset=utf-8", null],
    ["/sketch-gone.svg", 404, "text/plain; charset=utf-8", null],
    ["/deep/path/picture.png", 404, "text/plain; charset=utf-8", null],
    ["/photo.JPG", 404, "text/plain; charset=utf-8", null],
  ];

  test("answers each path with its file and type, page routes with the entry page, missing parts with 404", async () => {
    for (const [url, status, type, body] of cases) {
      const res = await fetch(origin + url);
      const text = await res.text();
      assert.equal(res.status, status, `${url}: status`);
      assert.equal(res.headers.get("content-type"), type, `${url}: type`);
      if (body !== null) assert.equal(text, body, `${url}: body`);
    }
  });

  test("serves nothing outside its folder and only reads", async () => {
    // An escaped slash survives the URL's own clean-up of dot segments.
    assert.deepEqual(answer(folder, "/..%2f..%2fetc%2fpasswd"), { status: 403 });
    assert.deepEqual(answer(folder, "/assets/..%2f..%2fx.js"), { status: 403 });
    assert.deepEqual(answer(folder, "/%E0%A4%A"), { status: 400 });
    const post = await fetch(`${origin}/`, { method: "POST", body: "x" });
    assert.equal(post.status, 405);
    const head = await fetch(`${origin}/icon.svg`, { method: "HEAD" });
    assert.equal(head.status, 200);
    assert.equal(head.headers.get("content-type"), "image/svg+xml");
  });
});
