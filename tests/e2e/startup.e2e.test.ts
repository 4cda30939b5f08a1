// The page's start-up: the stored theme before the first render, the wait
// for the ten handwriting fonts, the splash, and stored settings that the
// workspace applies or falls back from.
import assert from "node:assert/strict";
import { after, afterEach, before, describe, test } from "node:test";

import type { Route } from "playwright-core";

import { startHarness, type Harness } from "./harness";
import { openWorkspace, pauseClockSoon, storePreferences, until } from "./workspace";

interface StartupEvent {
  what: "html-class" | "root" | "engine" | "splash-removed";
  at: number;
  cls?: string;
  background?: string;
  staticSplash?: boolean;
  splash?: { opacity: string; transition: string; pointerEvents: string; image: string | null };
}

// Installed before any script of the page: notes, with the time, the html
// element's class changes, the first render of the workspace root (and
// what the page looks like at that moment), the engine's canvas joining its
// host and the removal of the splash.
function recordStartup(): void {
  const events: unknown[] = [];
  (window as unknown as { __startup: unknown[] }).__startup = events;
  const note = (what: string, extra: Record<string, unknown> = {}) => events.push({ what, at: performance.now(), ...extra });
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === "attributes" && r.target === document.documentElement) note("html-class", { cls: document.documentElement.className });
      for (const node of r.addedNodes) {
        if (!(node instanceof HTMLElement)) continue;
        if (node.matches(".workspace-root")) {
          const splash = node.querySelector<HTMLElement>(".startup-splash");
          note("root", {
            cls: document.documentElement.className,
            background: getComputedStyle(document.body).backgroundColor,
            staticSplash: document.getElementById("splash") !== null,
            splash: splash && {
              opacity: splash.style.opacity,
              transition: splash.style.transition,
              pointerEvents: getComputedStyle(splash).pointerEvents,
              image: splash.querySelector("img")?.getAttribute("src") ?? null,
            },
          });
        }
        if (node.matches(".workspace-host > canvas")) note("engine");
      }
      for (const node of r.removedNodes) {
        if (node instanceof HTMLElement && node.matches(".startup-splash")) note("splash-removed");
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
}

function startupEvents(h: Harness): Promise<StartupEvent[]> {
  return h.page.evaluate(() => (window as unknown as { __startup: StartupEvent[] }).__startup);
}

describe("the stored theme at start", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
    await h.page.addInitScript(recordStartup);
  });
  after(async () => {
    await h?.close();
  });

  const cases: { what: string; stored: string | null; light: boolean }[] = [
    { what: "stored theme light", stored: '{"gridMode":"dot","theme":"light"}', light: true },
    { what: "stored theme dark", stored: '{"theme":"dark"}', light: false },
    { what: "no stored preferences", stored: null, light: false },
    { what: "preferences that are not JSON", stored: "{theme:'light'", light: false },
    { what: "the JSON literal null", stored: "null", light: false },
    { what: "a theme text that is neither dark nor light", stored: '{"theme":"Light"}', light: false },
  ];
  for (const c of cases) {
    test(`${c.what}: the ${c.light ? "light" : "dark"} theme from the first render on`, async () => {
      await storePreferences(h, c.stored);
      await openWorkspace(h);
      const events = await startupEvents(h);
      const root = events.find((e) => e.what === "root");
      assert.ok(root, "the workspace rendered");
      assert.equal(root.cls, c.light ? "light" : "", "the html class at the first render");
      assert.equal(root.background, c.light ? "rgb(247, 247, 249)" : "rgb(0, 0, 0)", "the page background at the first render");
      // The class is set once, before the first render, and never taken away.
      const classes = events.filter((e) => e.what === "html-class");
      assert.deepEqual(
        classes.map((e) => e.cls),
        c.light ? ["light"] : [],
      );
      if (c.light) assert.ok(classes[0]!.at <= root.at);
      const dock = await h.page.evaluate(() => getComputedStyle(document.querySelector(".drawing-dock")!).backgroundColor);
      assert.equal(dock, c.light ? "rgb(255, 255, 255)" : "rgb(25, 26, 31)");
      assert.deepEqual(h.problems, []);
    });
  }
});

// The page's time stands still from before the page loads and runs only in
// the steps the test takes, so what the splash shows at each moment of the
// page's time does not depend on how fast the machine is.
describe("the start-up splash", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
    await h.page.addInitScript(recordStartup);
    await h.page.clock.install();
  });
  after(async () => {
    await h?.close();
  });

  const splashState = () =>
    h.page.evaluate(() => {
      const s = document.querySelector<HTMLElement>(".startup-splash");
      return s && { opacity: s.style.opacity, top: document.elementFromPoint(400, 300) === s };
    });

  // Loads the workspace on the stopped clock, advancing it 5 ms at a time
  // until the splash begins to fade (the engine is ready). Gives the page's
  // time then: the engine became ready within the 5 ms before it.
  async function loadUntilSplashFades(): Promise<number> {
    await storePreferences(h, null);
    await pauseClockSoon(h.page, 50);
    await h.page.goto(`${h.origin}/`);
    for (let step = 0; step < 10_000; step++) {
      if ((await splashState())?.opacity === "0") return h.page.evaluate(() => performance.now());
      await h.page.clock.runFor(5);
    }
    throw new Error("the splash never began to fade");
  }

  afterEach(async () => {
    await h.page.clock.resume();
    await h.page.evaluate(() => window.__qs.ready);
  });

  test("replaces the static splash opaque, fades once the engine is ready and is removed 1900 ms later", async () => {
    await loadUntilSplashFades();
    const events = await startupEvents(h);
    const root = events.find((e) => e.what === "root")!;
    assert.equal(root.staticSplash, false, "the first render replaced the entry page's splash");
    assert.deepEqual(root.splash, { opacity: "1", transition: "opacity 360ms var(--ease)", pointerEvents: "none", image: "./splash.svg" });
    // The engine became ready at most 5 ms ago: 1890 ms on, the splash is
    // still there; 1905 ms on, it is gone.
    await h.page.clock.runFor(1890);
    assert.notEqual(await splashState(), null, "1890 ms after the fade began");
    await h.page.clock.runFor(15);
    assert.equal(await splashState(), null, "1905 ms after the fade began");
    const noted = await startupEvents(h);
    const ready = noted.find((e) => e.what === "engine")!;
    const removed = noted.find((e) => e.what === "splash-removed")!;
    assert.equal(removed.at - ready.at, 1900, "removed 1900 ms after the engine's canvas joined the page");
  });

  test("is transparent while it fades", async () => {
    await loadUntilSplashFades();
    assert.deepEqual(await splashState(), { opacity: "0", top: false });
    await h.page.clock.runFor(1000);
    assert.deepEqual(await splashState(), { opacity: "0", top: false });
  });
});

describe("the wait for the handwriting fonts", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  const FONT_URLS = [
    "/fonts/PatrickHand-Regular.ttf",
    "/fonts/QuiloraField-Regular.ttf",
    "/fonts/QuiloraFieldSketch-Regular.ttf",
    "/fonts/QuiloraFieldRough-Regular.ttf",
    "/fonts/QuiloraScribble-Regular.ttf",
    "/fonts/QuiloraScribbleSketch-Regular.ttf",
    "/fonts/QuiloraScribbleRough-Regular.ttf",
    "/fonts/QuiloraFast-Regular.ttf?v=2",
    "/fonts/QuiloraFastSketch-Regular.ttf?v=2",
    "/fonts/QuiloraFastRough-Regular.ttf?v=2",
  ];

  test("the workspace renders only once all ten font loads have settled, failed ones included", async () => {
    const held: Route[] = [];
    await h.page.route("**/fonts/**", (route) => void held.push(route));
    try {
      await storePreferences(h, null);
      // The page's load event waits for the fonts too.
      await h.page.goto(`${h.origin}/`, { waitUntil: "commit" });
      await until(() => held.length === 10, "ten font requests");
      const urls = held.map((r) => {
        const url = new URL(r.request().url());
        return url.pathname + url.search;
      });
      assert.deepEqual([...urls].sort(), [...FONT_URLS].sort());

      const rendered = () => h.page.evaluate(() => document.querySelector(".workspace-root") !== null);
      const settledFaces = () => h.page.evaluate(() => [...document.fonts].filter((f) => f.status === "error" || f.status === "loaded").length);
      // The engine module is ready long before; only the fonts hold the page.
      await h.page.waitForFunction(() => window.__qs.module !== null);
      assert.equal(await rendered(), false);
      assert.equal(await h.page.locator("#root > #splash").count(), 1, "the static splash shows meanwhile");

      // Nine fail; the fallback family, asked for first, settles last.
      const last = held.find((r) => r.request().url().includes("PatrickHand"))!;
      for (const route of held) if (route !== last) await route.fulfill({ status: 404, body: "" });
      await until(async () => (await settledFaces()) === 9, "nine failed fonts");
      await h.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      assert.equal(await rendered(), false, "not rendered with one font load still open");

      await last.fulfill({ status: 404, body: "" });
      await h.page.waitForSelector(".workspace-root");
      await h.page.evaluate(() => window.__qs.ready);
      assert.equal(await h.page.evaluate(() => window.__qs.lastError), "");
      assert.equal(await h.page.locator("#splash").count(), 0);
      // The ten loads this test failed are reported as such, and nothing else.
      const failedLoad = "console: Failed to load resource: the server responded with a status of 404 (Not Found)";
      assert.deepEqual(
        h.problems.filter((p) => p !== failedLoad),
        [],
      );
    } finally {
      await h.page.unrouteAll();
    }
  });
});

describe("stored settings at start", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  interface Applied {
    background: string;
    gridMode: string;
    gridSize: number;
    snapEnabled: boolean;
    snapRadius: number;
    style: string | null;
  }
  const panel = (fill: string, light: boolean) =>
    `--panel-fill: ${fill}; --panel-border: ${light ? "rgba(0,0,0,0.18)" : "rgba(255,255,255,0.14)"}; --panel-text: ${light ? "#1a1a1f" : "#f0f0f4"};`;
  const DEFAULTS: Applied = { background: "quilora", gridMode: "dot", gridSize: 20, snapEnabled: true, snapRadius: 14, style: panel("rgb(26, 26, 26)", false) };

  const cases: { what: string; stored: string | null; want: Applied }[] = [
    { what: "nothing stored", stored: null, want: DEFAULTS },
    { what: "preferences that are not JSON", stored: "not json at all", want: DEFAULTS },
    {
      what: "known values",
      stored: '{"background":"parchment","gridMode":"line","gridSize":50,"smartSnap":false,"snapRadius":22}',
      want: { background: "parchment", gridMode: "line", gridSize: 50, snapEnabled: false, snapRadius: 22, style: panel("rgb(223, 208, 178)", true) },
    },
    { what: "a legacy dark paper", stored: '{"background":"dark"}', want: DEFAULTS },
    {
      what: "a paper id that is not in the table",
      stored: JSON.stringify({ background: "white; background: red" }),
      want: DEFAULTS,
    },
    {
      what: "values of the wrong kind",
      stored: '{"gridMode":"zigzag","gridSize":"big","smartSnap":"yes","snapRadius":10,"theme":7}',
      want: DEFAULTS,
    },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      await storePreferences(h, c.stored);
      await openWorkspace(h);
      const got = await h.page.evaluate(() => {
        const e = window.__qs.engine!;
        return {
          background: e.background,
          gridMode: e.gridMode,
          gridSize: e.gridSize,
          snapEnabled: e.snapEnabled,
          snapRadius: e.snapRadius,
          // The panel tokens of the html element's inline style (it also
          // carries the dock's lower edge, which follows the layout).
          style: (document.documentElement.getAttribute("style") ?? "")
            .split(";")
            .map((d) => d.trim())
            .filter((d) => d.startsWith("--panel-"))
            .map((d) => `${d};`)
            .join(" "),
        };
      });
      assert.deepEqual(got, c.want);
      assert.deepEqual(h.problems, []);
    });
  }
});
