// The offline worker in Chromium, over https on a host that answers every
// missing path with the entry page: registration once the page has loaded,
// the cache's name and contents, a reload with no network, what is never
// stored, and no worker over plain http or inside the desktop program.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import type { BrowserContext, Page } from "playwright-core";

import { cacheName, cachePrefix } from "../../workspace/offline/cache_rule";
import { precacheList } from "../../workspace/offline/precache_list.mjs";
import { DIST, launchBrowser, serveWorkspace, type Browser, type StaticServer } from "./harness";
import { makeCertificate, serveTls, type TlsHost } from "./tls";

// Every page of the test notes its worker registrations: how many, when,
// and how the installing worker ended ("activated" or "redundant").
async function watchRegistrations(context: BrowserContext): Promise<void> {
  await context.addInitScript(() => {
    const record = { calls: 0, readyState: "", outcome: null as Promise<string> | null };
    (window as unknown as { __sw: typeof record }).__sw = record;
    const container = navigator.serviceWorker;
    if (!container) return;
    const register = container.register.bind(container);
    container.register = (url, options) => {
      record.calls += 1;
      record.readyState = document.readyState;
      const registering = register(url, options);
      record.outcome = registering.then(
        (registration) =>
          new Promise<string>((resolve) => {
            const worker = registration.installing ?? registration.waiting ?? registration.active;
            if (!worker) return resolve("none");
            const settle = () => {
              if (worker.state === "activated" || worker.state === "redundant") resolve(worker.state);
            };
            worker.addEventListener("statechange", settle);
            settle();
          }),
        () => "refused",
      );
      return registering;
    };
  });
}

interface Registrations {
  calls: number;
  readyState: string;
  outcome: string | null;
}

async function registrations(page: Page): Promise<Registrations> {
  await page.waitForLoadState("load");
  return page.evaluate(async () => {
    // The registration runs in the page's load handler, which has run once
    // the load state is reached: this runs in a later task.
    const record = (window as unknown as { __sw: { calls: number; readyState: string; outcome: Promise<string> | null } }).__sw;
    return { calls: record.calls, readyState: record.readyState, outcome: record.outcome ? await record.outcome : null };
  });
}

// The page's workspace has started: engine made, no failure.
async function workspaceStarted(page: Page): Promise<void> {
  const state = await page.evaluate(async () => {
    await window.__qs.ready;
    return { error: window.__qs.lastError, engine: window.__qs.engine !== null };
  });
  assert.deepEqual(state, { error: "", engine: true });
}

// The worker of the page's scope, once it controls the page (claimed, or
// loaded under it).
async function controlled(page: Page): Promise<{ scope: string; script: string }> {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const script = registration.active!.scriptURL;
    while (navigator.serviceWorker.controller?.scriptURL !== script) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }));
    }
    return { scope: registration.scope, script: navigator.serviceWorker.controller.scriptURL };
  });
}

// Every cache of the origin with the addresses it holds.
function cacheContents(page: Page): Promise<Record<string, string[]>> {
  return page.evaluate(async () => {
    const contents: Record<string, string[]> = {};
    for (const name of await caches.keys()) contents[name] = (await (await caches.open(name)).keys()).map((request) => request.url);
    return contents;
  });
}

// Waits until the worker that controls the page has ended every store and
// drop it has begun: it gives an answer back before storing it. A worker
// stopped since has nothing running; one not yet reported is woken.
async function storesEnded(page: Page): Promise<void> {
  const script = await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL ?? null);
  assert.ok(script, "a worker controls the page");
  let worker = page.context().serviceWorkers().find((w) => w.url() === script);
  if (!worker) {
    const started = page.context().waitForEvent("serviceworker", { predicate: (w) => w.url() === script });
    await page.evaluate(() => navigator.serviceWorker.controller!.postMessage("wake"));
    worker = await started;
  }
  try {
    await worker.evaluate(() => (self as unknown as { __qs: { stored(): Promise<void> } }).__qs.stored());
  } catch (e) {
    if (!/closed|destroyed/i.test(String(e))) throw e;
  }
}

// The addresses the cache `name` holds once the stores have ended.
async function cacheHolds(page: Page, name: string): Promise<string[]> {
  await storesEnded(page);
  return (await cacheContents(page))[name] ?? [];
}

describe("the offline worker", () => {
  const certificate = makeCertificate();
  let browser: Browser;
  let host: TlsHost;
  let plain: StaticServer;
  let broken: string;
  let page: Page;

  const url = (relative: string, folder = "/") => new URL(relative, host.origin + folder).href;

  before(async () => {
    // A deployment whose web root lacks a file of the pre-cache list; the
    // host answers for it with the entry page.
    broken = mkdtempSync(path.join(tmpdir(), "qs-broken-root-"));
    cpSync(DIST, broken, { recursive: true });
    rmSync(path.join(broken, "favicon.png"));
    host = await serveTls(certificate, {
      deployments: { "/": DIST, "/second/": DIST, "/broken/": broken },
      missing: (pathname) => pathname.startsWith("/gone/"),
    });
    plain = await serveWorkspace();
    browser = await launchBrowser({ args: [certificate.browserArg] });
    await watchRegistrations(browser.context);
    page = browser.page;
  });
  after(async () => {
    await browser?.close();
    await host?.close();
    await plain?.close();
    if (broken) rmSync(broken, { recursive: true, force: true });
  });

  test("the first visit over https: registered after the load event, the page claimed, the pre-cache list stored in the scope's cache; older caches of the scope deleted", async () => {
    // Caches left by earlier versions, of this scope and of others, and an
    // unrelated one, before the first visit.
    // (A page of the host that registers nothing.)
    await page.goto(url("./gone/blank"));
    await page.evaluate(
      async (names) => {
        for (const name of names) await (await caches.open(name)).put("/x", new Response("x"));
      },
      [cachePrefix(url("./")) + "v9-older", cachePrefix(url("./second/")) + "v9-older", "someone-else"],
    );

    await page.goto(url("./"));
    await workspaceStarted(page);
    assert.deepEqual(await registrations(page), { calls: 1, readyState: "complete", outcome: "activated" });
    assert.deepEqual(await controlled(page), { scope: url("./"), script: url("./sw.js") });

    const name = cacheName(url("./"));
    assert.equal(name, `quilorasketch-${encodeURIComponent(host.origin + "/")}-v10-approved-tagline`);
    // The whole list, every file of which the built web root holds.
    const held = await cacheHolds(page, name);
    assert.equal(precacheList.length, 23);
    for (const u of precacheList) assert.ok(held.includes(url(u)), `${u} is pre-cached`);
    assert.ok(held.includes(url("./fonts/QuiloraFast-Regular.ttf?v=2")) && !held.includes(url("./fonts/QuiloraFast-Regular.ttf")), "the query is part of the address");
    assert.deepEqual(Object.keys(await cacheContents(page)).sort(), [name, cachePrefix(url("./second/")) + "v9-older", "someone-else"].sort());
  });

  test("the second visit stores the workspace's script, style sheet and engine as they pass", async () => {
    await page.reload();
    await workspaceStarted(page);
    const held = await cacheHolds(page, cacheName(url("./")));
    assert.ok(held.some((u) => /\/assets\/app-[A-Z0-9]+\.js$/.test(u)), "the script");
    assert.ok(held.some((u) => /\/assets\/app-[A-Z0-9]+\.css$/.test(u)), "the style sheet");
    assert.ok(held.includes(url("./assets/qsengine.mjs")) && held.includes(url("./assets/qsengine.wasm")), "the engine");
  });

  test("a 404 is passed on and never stored", async () => {
    const statuses = await page.evaluate(async () => [(await fetch("./gone/data.json")).status, (await fetch("./gone/data.json")).status]);
    assert.deepEqual(statuses, [404, 404]);
    assert.equal(host.hits.get("/gone/data.json"), 2);
    assert.ok(!(await cacheHolds(page, cacheName(url("./")))).includes(url("./gone/data.json")));
  });

  test("the entry page that the host gives for a missing script, style sheet, font or picture is neither stored nor served", { timeout: 600_000 }, async () => {
    const ask = () =>
      page.evaluate(async () => {
        const at = (relative: string) => new URL(relative, document.baseURI).href;
        const settled = (target: HTMLElement | Worker, start: () => void) =>
          new Promise<string>((resolve) => {
            target.addEventListener("load", () => resolve("loaded"));
            target.addEventListener("error", () => resolve("failed"));
            start();
          });
        const link = document.createElement("link");
        link.rel = "stylesheet";
        const image = new Image();
        return {
          import: await import(at("./assets/chunk-OLD1.js")).then(
            () => "loaded",
            () => "failed",
          ),
          fetch: await fetch(at("./assets/chunk-OLD2.js")).then(
            (answer) => `answered ${answer.status}`,
            () => "failed",
          ),
          style: await settled(link, () => {
            link.href = at("./assets/app-OLD.css");
            document.head.append(link);
          }),
          font: await new FontFace("Older", `url(${at("./fonts/Older-Regular.ttf")})`).load().then(
            () => "loaded",
            () => "failed",
          ),
          image: await settled(image, () => {
            image.src = at("./sketch-older.svg");
          }),
          // A worker whose script loads never ends this wait: the test's
          // time bound then fails it.
          worker: await new Promise<string>((resolve) => {
            const worker = new Worker(at("./assets/pdf-worker-OLD.js"), { type: "module" });
            worker.addEventListener("error", () => resolve("failed"));
          }),
          page: await fetch(at("./a-missing-page")).then((answer) => answer.headers.get("content-type")),
        };
      });
    const want = { import: "failed", fetch: "failed", style: "failed", font: "failed", image: "failed", worker: "failed", page: "text/html; charset=utf-8" };
    assert.deepEqual(await ask(), want);
    // Asked again: the host is asked again, nothing came from the cache.
    await page.reload();
    await workspaceStarted(page);
    assert.deepEqual(await ask(), want);
    const asked = ["/assets/chunk-OLD1.js", "/assets/chunk-OLD2.js", "/assets/app-OLD.css", "/fonts/Older-Regular.ttf", "/sketch-older.svg", "/assets/pdf-worker-OLD.js"];
    for (const p of asked) assert.ok((host.hits.get(p) ?? 0) >= 2, `${p} asked of the host ${host.hits.get(p)} times`);
    const held = await cacheHolds(page, cacheName(url("./")));
    assert.deepEqual(
      asked.filter((p) => held.includes(url("." + p))),
      [],
    );
    // A page at a missing path is a page, and is stored like one.
    assert.ok(held.includes(url("./a-missing-page")));
  });

  test("a page stored under a script's address by an earlier worker is not served: the script is fetched and stored in its place", async () => {
    const name = cacheName(url("./"));
    await page.evaluate(async (cache) => {
      const stored = await caches.open(cache);
      await stored.put("./assets/qsengine.mjs", new Response("<!doctype html><title>entry</title>", { headers: { "content-type": "text/html; charset=utf-8" } }));
    }, name);
    const before = host.hits.get("/assets/qsengine.mjs") ?? 0;
    await page.reload();
    await workspaceStarted(page);
    assert.equal(host.hits.get("/assets/qsengine.mjs"), before + 1);
    await storesEnded(page);
    const type = await page.evaluate(async (cache) => (await (await caches.open(cache)).match("./assets/qsengine.mjs"))?.headers.get("content-type") ?? null, name);
    assert.equal(type, "text/javascript; charset=utf-8");
  });

  test("with no network the workspace reloads from the cache; navigations to unstored paths get the entry page; other requests fail", async () => {
    host.down = true;
    try {
      const before = host.hits.get("/") ?? 0;
      await page.reload();
      await workspaceStarted(page);
      assert.ok((host.hits.get("/") ?? 0) === before, "the entry page came from the cache");
      assert.equal(await page.evaluate(() => [...document.fonts].filter((face) => face.status === "loaded").length), 10, "the ten handwriting fonts");

      await page.goto(url("./never-stored-path"));
      await workspaceStarted(page);
      assert.equal(await page.evaluate(() => fetch("./never-stored.json").then(() => "answered", () => "failed")), "failed");

      await page.goto(url("./deep/never/stored"));
      assert.equal(await page.locator("#root").count(), 1, "the entry page, whose relative addresses then miss");
    } finally {
      host.down = false;
    }
  });

  test("a second deployment in another folder keeps its own cache beside the first", async () => {
    await page.goto(url("./second/"));
    await workspaceStarted(page);
    assert.deepEqual(await registrations(page), { calls: 1, readyState: "complete", outcome: "activated" });
    assert.deepEqual(await controlled(page), { scope: url("./second/"), script: url("./second/sw.js") });
    assert.ok((await cacheHolds(page, cacheName(url("./second/")))).includes(url("./second/index.html")));
    const names = Object.keys(await cacheContents(page)).sort();
    // The older cache of this folder is gone; the first deployment's stays.
    assert.deepEqual(names, [cacheName(url("./")), cacheName(url("./second/")), "someone-else"].sort());
  });

  test("a deployment that lacks a pre-cached file (the host gives the entry page for it) installs nothing", async () => {
    await page.goto(url("./broken/"));
    await workspaceStarted(page);
    assert.deepEqual(await registrations(page), { calls: 1, readyState: "complete", outcome: "redundant" });
    assert.ok((host.hits.get("/broken/favicon.png") ?? 0) >= 1, [...host.hits.keys()].filter((k) => k.startsWith("/broken/")).join(" "));
    assert.ok(!(cacheName(url("./broken/")) in (await cacheContents(page))));
    assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistration("./broken/").then((r) => r?.scope ?? null)), url("./"), "only the root's worker is in charge");
  });

  test("over plain http no worker is registered", async () => {
    const other = await browser.context.newPage();
    try {
      await other.goto(`${plain.origin}/`);
      await workspaceStarted(other);
      assert.deepEqual(await registrations(other), { calls: 0, readyState: "", outcome: null });
      assert.equal(await other.evaluate(() => navigator.serviceWorker.getRegistrations().then((all) => all.length)), 0);
    } finally {
      await other.close();
    }
  });

  test("inside the desktop program no worker is registered", async () => {
    const other = await browser.context.newPage();
    try {
      await other.addInitScript(() => {
        (window as unknown as Record<string, unknown>).__quiloraShell = {};
      });
      // The same host by another name: an origin without a worker.
      const origin = `https://localhost:${host.port}`;
      await other.goto(`${origin}/`);
      await other.evaluate(() => window.__qs.ready);
      assert.deepEqual(await registrations(other), { calls: 0, readyState: "", outcome: null });
      assert.equal(await other.evaluate(() => navigator.serviceWorker.getRegistrations().then((all) => all.length)), 0);
    } finally {
      await other.close();
    }
  });
});
