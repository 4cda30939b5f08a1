// The files of the web root as the build leaves them in dist/: the entry
// page, the web-app manifest, the static-host rule, the pictures, and how
// the project's own server gives each of them.
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { createStaticServer } from "../../scripts/serve.mjs";
import { precacheList } from "../../workspace/offline/precache_list.mjs";
import { DIST, ROOT, startHarness, type Harness } from "./harness";
import { openWorkspace, setTheme } from "./workspace";

// The pictures of the web root: [file, width, height, view box, title].
const PICTURES: [string, number, number, string | null, string | null][] = [
  ["icon.svg", 512, 512, "0 0 48 48", "Quilora Sketch app icon"],
  ["sketch-mark.svg", 512, 512, "0 0 48 48", "Quilora Sketch standalone symbol"],
  ["sketch-wordmark.svg", 1257, 234, "0 0 418.942 78.010", "Quilora Sketch outlined wordmark"],
  ["sketch-wordmark-light.svg", 1257, 234, "0 0 418.942 78.010", "Quilora Sketch outlined wordmark"],
  ["sketch-logo.svg", 1200, 660, "0 0 400 220", "Quilora Sketch complete logo"],
  ["splash.svg", 1200, 800, "0 0 1200 800", null],
  ["favicon-32.png", 32, 32, null, null],
  ["favicon.png", 128, 128, null, null],
  ["apple-touch-icon.png", 180, 180, null, null],
  ["icon-192.png", 192, 192, null, null],
  ["icon-512.png", 512, 512, null, null],
];

// Width and height of a PNG file, from its header.
function pngSize(file: string): [number, number] {
  const bytes = readFileSync(file);
  assert.equal(bytes.toString("latin1", 1, 4), "PNG", `${file} is a PNG`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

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

  test("the pictures: sizes, view boxes and titles; the wordmarks' colours; the logo and the splash put together of the mark and the wordmark", async () => {
    await h.page.goto(`${h.origin}/fixtures/blank.html`);
    for (const [file, width, height, viewBox, title] of PICTURES) {
      const full = path.join(DIST, file);
      assert.ok(existsSync(full), `${file} is in the web root`);
      if (file.endsWith(".png")) {
        assert.deepEqual(pngSize(full), [width, height], file);
        continue;
      }
      const got = await h.page.evaluate((text) => {
        const svg = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
        return { width: svg.getAttribute("width"), height: svg.getAttribute("height"), viewBox: svg.getAttribute("viewBox"), title: svg.querySelector(":scope > title")?.textContent ?? null, error: svg.querySelector("parsererror") !== null };
      }, readFileSync(full, "utf8"));
      assert.deepEqual(got, { width: String(width), height: String(height), viewBox, title: title ?? got.title, error: false }, file);
    }
    const svgFacts = (file: string) =>
      h.page.evaluate((text) => {
        const svg = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
        const fills = Array.from(svg.querySelectorAll("path[fill]"), (p) => p.getAttribute("fill"));
        const groups = Array.from(svg.querySelectorAll(":scope > g, :scope > g > g"), (g) => g.getAttribute("transform")).filter((t) => t !== null);
        const rect = svg.querySelector(":scope > rect");
        return { fills, groups, rect: rect ? [rect.getAttribute("width"), rect.getAttribute("height"), rect.getAttribute("fill")] : null, texts: svg.querySelectorAll("text").length, strokes: svg.querySelectorAll("path[stroke], g[stroke]").length };
      }, readFileSync(path.join(DIST, file), "utf8"));
    // Outlined lettering: filled outlines, no text the viewer must set.
    assert.deepEqual(await svgFacts("sketch-wordmark.svg"), { fills: ["#eeedf2", "#b4a1ed"], groups: [], rect: null, texts: 0, strokes: 0 });
    assert.deepEqual(await svgFacts("sketch-wordmark-light.svg"), { fills: ["#24242d", "#b4a1ed"], groups: [], rect: null, texts: 0, strokes: 0 });
    const logo = await svgFacts("sketch-logo.svg");
    assert.deepEqual(logo.fills, ["#eeedf2", "#b4a1ed", "#9c9ca9"]);
    assert.equal(logo.texts, 0);
    assert.deepEqual(logo.groups.slice(0, 2), ["translate(155 8) scale(1.875)", "translate(49 119) scale(0.72086)"]);
    assert.match(logo.groups[2]!, /^translate\(132\.\d+ 199\)$/);
    const splash = await svgFacts("splash.svg");
    assert.deepEqual(splash.rect, ["1200", "800", "#0a0a0c"]);
    assert.equal(splash.groups[0], "translate(300 235) scale(1.5)");
    // The splash holds the logo whole.
    const logoText = readFileSync(path.join(DIST, "sketch-logo.svg"), "utf8");
    const splashText = readFileSync(path.join(DIST, "splash.svg"), "utf8");
    for (const d of logoText.match(/ d="[^"]+"/g)!) assert.ok(splashText.includes(d), "the splash holds each outline of the logo");
    // The mark in the logo is the mark of sketch-mark.svg.
    const markText = readFileSync(path.join(DIST, "sketch-mark.svg"), "utf8");
    for (const d of markText.match(/ d="[^"]+"/g)!) assert.ok(logoText.includes(d), "the logo holds each stroke of the mark");

    const sprite = await h.page.evaluate((text) => {
      const svg = new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
      return Array.from(svg.querySelectorAll(":scope > symbol"), (s) => [s.id, s.getAttribute("viewBox"), s.querySelector("title")?.textContent ?? ""]);
    }, readFileSync(path.join(DIST, "icons.svg"), "utf8"));
    assert.equal(sprite.length, 6, "six symbols");
    assert.equal(new Set(sprite.map(([id]) => id)).size, 6, "each with an id of its own");
    for (const [id, viewBox, title] of sprite) assert.ok(viewBox === "0 0 24 24" && title !== "", `${id}: view box and title`);
  });

  test("the project's server gives every file of the web root with its type, the entry page for page routes, 404 for a missing part of a page", async () => {
    const server = createStaticServer(DIST);
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
    const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    try {
      const html = readFileSync(path.join(DIST, "index.html"), "utf8");
      const script = html.match(/src="\.\/(assets\/app-[A-Z0-9]+\.js)"/)![1]!;
      const sheet = html.match(/href="\.\/(assets\/app-[A-Z0-9]+\.css)"/)![1]!;
      const files: [string, string][] = [
        ["", "text/html; charset=utf-8"],
        ["index.html", "text/html; charset=utf-8"],
        ["manifest.json", "application/json"],
        ["_redirects", "application/octet-stream"],
        ["sw.js", "text/javascript; charset=utf-8"],
        ["lettering.html", "text/html; charset=utf-8"],
        ["icons.svg", "image/svg+xml"],
        [script, "text/javascript; charset=utf-8"],
        [sheet, "text/css; charset=utf-8"],
        ["assets/qsengine.mjs", "text/javascript; charset=utf-8"],
        ["assets/qsengine.wasm", "application/wasm"],
        ...PICTURES.map(([file]): [string, string] => [file, file.endsWith(".png") ? "image/png" : "image/svg+xml"]),
        ...readdirSync(path.join(DIST, "fonts"))
          .filter((f) => f.endsWith(".ttf"))
          .map((f): [string, string] => [`fonts/${f}`, "font/ttf"]),
      ];
      // The pre-cache list's files are among them.
      for (const url of precacheList) assert.ok(files.some(([f]) => "./" + f === url.replace(/\?.*$/, "")), `${url} is served`);
      for (const [file, type] of files) {
        const res = await fetch(`${origin}/${file}`);
        const body = Buffer.from(await res.arrayBuffer());
        assert.equal(res.status, 200, file);
        assert.equal(res.headers.get("content-type"), type, file);
        assert.deepEqual(body, readFileSync(path.join(DIST, file === "" ? "index.html" : file)), `${file}: the file itself`);
      }
      for (const gone of ["assets/app-GONE.js", "assets/app-GONE.css", "fonts/Gone-Regular.ttf?v=2", "sketch-gone.svg", "gone.png"]) {
        const res = await fetch(`${origin}/${gone}`);
        await res.arrayBuffer();
        assert.equal(res.status, 404, gone);
      }
      const route = await fetch(`${origin}/a/page/route`);
      assert.equal(route.status, 200);
      assert.equal(await route.text(), html);
    } finally {
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    }
  });

  test("the header shows the wordmark picture of the theme, loaded; the splash picture is loaded", async () => {
    // At 800 px the header's wordmark is 127 wide.
    await openWorkspace(h);
    for (const theme of ["dark", "light"] as const) {
      await setTheme(h.page, theme);
      const shown = await h.page.evaluate(async () => {
        const imgs = Array.from(document.querySelectorAll<HTMLImageElement>(".brand-name .brand-wordmark > img"));
        await Promise.all(imgs.map((img) => img.decode().catch(() => {})));
        return imgs.map((img) => [img.className, img.getAttribute("src"), img.alt, img.getClientRects().length > 0, img.naturalWidth, Math.round(img.getBoundingClientRect().width)]);
      });
      assert.deepEqual(shown, [
        ["brand-on-dark", "./sketch-wordmark.svg", "", theme === "dark", 1257, theme === "dark" ? 127 : 0],
        ["brand-on-light", "./sketch-wordmark-light.svg", "", theme === "light", 1257, theme === "light" ? 127 : 0],
      ], theme);
    }
    const splash = await h.page.evaluate(async () => {
      const img = new Image();
      img.src = "./splash.svg";
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    });
    assert.deepEqual(splash, [1200, 800]);
  });
});
