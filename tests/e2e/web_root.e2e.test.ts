// The files of the web root as the build leaves them in dist/: the entry
// page, the web-app manifest and the static-host rule.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { DIST, ROOT, startHarness, type Harness } from "./harness";

describe("the web root", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  test("the static-host rule is one line byte for byte", () => {
    const want = Buffer.from("/* /index.html 200\n");
    assert.deepEqual(readFileSync(path.join(DIST, "_redirects")), want);
    assert.deepEqual(readFileSync(path.join(ROOT, "web/_redirects")), want);
  });

  test("the manifest's keys and values, in order", () => {
    const text = readFileSync(path.join(DIST, "manifest.json"), "utf8");
    const manifest = JSON.parse(text) as Record<string, unknown> & { icons: Record<string, string>[] };
    assert.deepEqual(Object.keys(manifest), ["name", "short_name", "description", "start_url", "scope", "display", "background_color", "theme_color", "icons"]);
    assert.deepEqual(manifest, {
      name: "Quilora Sketch",
      short_name: "Sketch",
      description: "Quilora Sketch — a Hollowquay whiteboard tool",
      start_url: "./",
      scope: "./",
      display: "standalone",
      background_color: "#0a0a0c",
      theme_color: "#8B5CF6",
      icons: [
        { src: "./icon.svg", sizes: "any", type: "image/svg+xml", purpose: "any" },
        { src: "./icon-192.png", sizes: "192x192", type: "image/png", purpose: "any" },
        { src: "./icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
      ],
    });
    for (const icon of manifest.icons) assert.deepEqual(Object.keys(icon), ["src", "sizes", "type", "purpose"]);
  });

  test("the entry page: its head in order, one body child `root` holding the static splash, no inline script", async () => {
    const html = readFileSync(path.join(DIST, "index.html"), "utf8");
    await h.page.goto(`${h.origin}/fixtures/blank.html`);
    const got = await h.page.evaluate((text) => {
      const doc = new DOMParser().parseFromString(text, "text/html");
      const attrs = (el: Element) => Object.fromEntries(Array.from(el.attributes, (a) => [a.name, a.value]));
      const inlineHandlers = Array.from(doc.querySelectorAll("*")).flatMap((el) => Array.from(el.attributes, (a) => a.name).filter((n) => n.startsWith("on")));
      return {
        doctype: doc.doctype?.name,
        lang: doc.documentElement.getAttribute("lang"),
        head: Array.from(doc.head.children, (el) => [el.tagName.toLowerCase(), attrs(el), el.tagName === "TITLE" ? el.textContent : null]),
        body: Array.from(doc.body.children, (el) => [el.tagName.toLowerCase(), el.id]),
        root: Array.from(doc.getElementById("root")!.children, (el) => [el.tagName.toLowerCase(), attrs(el)]),
        splash: Array.from(doc.getElementById("splash")!.children, (el) => [el.tagName.toLowerCase(), attrs(el)]),
        inlineScripts: Array.from(doc.scripts).filter((s) => !s.src || s.textContent!.trim() !== "").length,
        inlineHandlers,
      };
    }, html);
    const script = (got.head.find(([tag]) => tag === "script")![1] as Record<string, string>).src!;
    const sheet = (got.head.find(([tag, a]) => tag === "link" && (a as Record<string, string>).rel === "stylesheet")![1] as Record<string, string>).href!;
    assert.match(script, /^\.\/assets\/app-[A-Z0-9]+\.js$/);
    assert.match(sheet, /^\.\/assets\/app-[A-Z0-9]+\.css$/);
    assert.ok(existsSync(path.join(DIST, script)) && existsSync(path.join(DIST, sheet)), "both are built");
    assert.deepEqual(got, {
      doctype: "html",
      lang: "en",
      head: [
        ["meta", { charset: "UTF-8" }, null],
        ["link", { rel: "icon", type: "image/svg+xml", href: "./icon.svg" }, null],
        ["link", { rel: "apple-touch-icon", href: "./apple-touch-icon.png" }, null],
        ["link", { rel: "manifest", href: "./manifest.json" }, null],
        ["meta", { name: "theme-color", content: "#8B5CF6" }, null],
        ["meta", { name: "viewport", content: "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no" }, null],
        ["meta", { name: "author", content: "Hollowquay" }, null],
        ["meta", { name: "description", content: "Quilora Sketch by Hollowquay. Room for big ideas." }, null],
        ["title", {}, "Quilora Sketch — Hollowquay"],
        ["script", { type: "module", crossorigin: "", src: script }, null],
        ["link", { rel: "stylesheet", crossorigin: "", href: sheet }, null],
      ],
      body: [["div", "root"]],
      root: [
        [
          "div",
          { id: "splash", style: "position:fixed;inset:0;display:flex;align-items:center;justify-content:center;background:#000000;z-index:99999" },
        ],
      ],
      splash: [["img", { src: "./splash.svg", alt: "Quilora Sketch", style: "width:100%;height:100%;object-fit:contain" }]],
      inlineScripts: 0,
      inlineHandlers: [],
    });
  });

  test("every file the entry page and the manifest name is in the web root, relative to the page", () => {
    const html = readFileSync(path.join(DIST, "index.html"), "utf8");
    const manifest = JSON.parse(readFileSync(path.join(DIST, "manifest.json"), "utf8")) as { icons: { src: string }[] };
    const names = [...[...html.matchAll(/(?:src|href)="([^"]+)"/g)].map((m) => m[1]!), ...manifest.icons.map((i) => i.src)];
    assert.equal(names.length, 9);
    assert.deepEqual(
      names.filter((n) => !n.startsWith("./") || !existsSync(path.join(DIST, n))),
      [],
    );
  });
});
