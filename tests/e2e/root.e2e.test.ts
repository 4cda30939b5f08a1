// The workspace root: its layout, the welcome overlay on an empty canvas,
// the toasts, the theme switch and the canvas-setting handlers.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { FIXTURES, startHarness, type Harness } from "./harness";
import { drag, openWorkspace, pauseClockSoon, shownToasts, storedPreferences, storePreferences, until, viewport } from "./workspace";

const welcome = (h: Harness) => h.page.evaluate(() => document.querySelector(".workspace-canvas > .canvas-welcome") !== null);

describe("the layout of the workspace", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  test("a column of the chrome, the canvas area and the status bar, with the toasts last; the chrome paints above the canvas", async () => {
    await openWorkspace(h);
    await h.page.waitForSelector(".startup-splash", { state: "detached" });
    const got = await h.page.evaluate(() => {
      const root = document.getElementById("root")!;
      const app = root.firstElementChild as HTMLElement;
      const area = app.querySelector<HTMLElement>(".workspace-canvas")!;
      const z = (el: Element) => getComputedStyle(el).zIndex;
      return {
        rootChildren: root.children.length,
        column: getComputedStyle(app).flexDirection,
        children: Array.from(app.children, (el) => (el.tagName === "INPUT" ? `input ${(el as HTMLInputElement).type}` : el.className)),
        area: Array.from(area.children, (el) => [el.className, z(el)]),
        chrome: [z(app.querySelector(".workspace-chrome")!), getComputedStyle(app.querySelector(".workspace-chrome")!).height],
        toasts: z(app.querySelector(".toast-wrap")!),
        // The dock lies over the canvas area and takes the pointer there.
        dockOnTop: document.elementFromPoint(600, 110)?.closest(".drawing-dock") !== null,
      };
    });
    assert.deepEqual(got, {
      rootChildren: 1,
      column: "column",
      children: ["workspace-chrome", "workspace-canvas", "workspace-footer", "input file", "input file", "toast-wrap"],
      area: [
        ["workspace-grid", "0"],
        ["workspace-host", "1"],
        ["tool-btn scene-toggle", "40"],
        ["canvas-welcome", "3"],
      ],
      chrome: ["120", "68px"],
      toasts: "9000",
      dockOnTop: true,
    });
  });
});

describe("the welcome overlay", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  test("greets an empty canvas with three starters and the pencil", async () => {
    await openWorkspace(h);
    const got = await h.page.evaluate(() => {
      const w = document.querySelector<HTMLElement>(".canvas-welcome")!;
      return {
        className: w.className,
        kicker: [w.querySelector(".welcome-kicker")!.textContent, w.querySelector(".welcome-kicker > span")!.textContent],
        heading: w.querySelector("h1")!.innerHTML,
        paragraph: w.querySelector("p")!.innerHTML,
        starters: Array.from(w.querySelectorAll(".welcome-starters > button"), (b) => [
          b.getAttribute("data-starter"),
          b.querySelector("svg [stroke]")!.getAttribute("stroke"),
          [...b.querySelectorAll("span")].map((s) => [s.className, s.textContent]),
        ]),
        pencil: [w.querySelector(".welcome-freehand svg") !== null, w.querySelector(".welcome-freehand")!.textContent],
        shortcut: [w.querySelector(".welcome-shortcut")!.textContent, w.querySelector(".welcome-shortcut kbd")!.textContent],
      };
    });
    assert.deepEqual(got, {
      className: "canvas-welcome",
      kicker: [" A LITTLE SPACE FOR BIG IDEAS", ""],
      heading: "Make room for<br><em>what’s on your mind.</em>",
      paragraph: "A sketch, a plan, a beautifully messy thought.<br>Start anywhere. See where it goes.",
      starters: [
        ["flow", "#b6a0fa", [["", "Map it out"], ["starter-arrow", "↗"]]],
        ["brainstorm", "#ebc774", [["", "Explore an idea"], ["starter-arrow", "↗"]]],
        ["kanban", "#8ecbb4", [["", "Plan a project"], ["starter-arrow", "↗"]]],
      ],
      pencil: [true, " Or just pick up a pencil ↗"],
      shortcut: ["A blank canvas. A world of possibilities. Ctrl K to explore.", "Ctrl K"],
    });
    for (const name of ["Map it out", "Explore an idea", "Plan a project", "Or just pick up a pencil"]) {
      assert.equal(await h.page.getByRole("button", { name }).count(), 1, name);
    }
  });

  test("a starter button keeps the select tool, inserts its starter, goes away and fails nowhere", async () => {
    for (const name of ["Map it out", "Explore an idea", "Plan a project"]) {
      await openWorkspace(h);
      await h.page.getByRole("button", { name }).click();
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "select");
      assert.ok((await h.page.evaluate(() => window.__qs.engine!.count())) > 0, name);
      assert.equal(await welcome(h), false, name);
    }
    assert.deepEqual(h.problems, []);
  });

  test("goes while a tool other than select is chosen and comes back with select", async () => {
    await openWorkspace(h);
    await h.page.getByRole("button", { name: "Or just pick up a pencil" }).click();
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "pencil");
    assert.equal(await welcome(h), false);
    await h.page.getByRole("button", { name: "Select (V)" }).click();
    assert.equal(await welcome(h), true);
    await h.page.getByRole("button", { name: "Rectangle (R)" }).click();
    assert.equal(await welcome(h), false);
    await h.page.evaluate(() => window.__qs.engine!.setTool("select"));
    assert.equal(await welcome(h), true);
  });

  test("goes while the canvas holds elements and comes back when it is empty again", async () => {
    await openWorkspace(h);
    const scene = readFileSync(path.join(FIXTURES, "interactive.json"), "utf8");
    await h.page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), scene);
    assert.equal(await welcome(h), false);
    await h.page.evaluate(() => window.__qs.engine!.clearScene());
    assert.equal(await welcome(h), true);
  });

  test("is absent for a scene that has elements", async () => {
    await openWorkspace(h, "/fixtures/interactive.json");
    assert.equal(await welcome(h), false);
  });

  test("lets the pointer through to the canvas outside its buttons", async () => {
    await openWorkspace(h);
    const box = await h.page.locator(".canvas-welcome h1").boundingBox();
    assert.ok(box);
    const at = [box.x + box.width / 2, box.y + box.height / 2] as const;
    const hit = await h.page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.tagName, at);
    assert.equal(hit, "CANVAS");
    const before = await viewport(h.page);
    const host = await h.page.locator(".workspace-host").boundingBox();
    const from = [at[0] - host!.x, at[1] - host!.y] as const;
    await drag(h.page, from, [from[0] + 40, from[1] + 25], { button: "middle" });
    const moved = await viewport(h.page);
    assert.deepEqual([moved[4]! - before[4]!, moved[5]! - before[5]!], [40, 25], "a middle drag over the heading pans");
  });

  test("between the scene panel and the library panel of a short window it scrolls under the wheel to its last button, which works", async () => {
    await h.page.setViewportSize({ width: 720, height: 520 });
    try {
      await openWorkspace(h);
      await h.page.evaluate(() => window.__qs.app!.openScenePanel());
      await h.page.locator(".library-trigger").click();
      await h.page.locator(".library-panel").waitFor();
      const room = (await h.page.locator(".canvas-welcome").boundingBox())!;
      const [scenes, library] = await Promise.all([h.page.locator(".scene-panel").boundingBox(), h.page.locator(".library-panel").boundingBox()]);
      assert.ok(room.x >= scenes!.x + scenes!.width && room.x + room.width <= library!.x, "the overlay keeps to the room between the panels");
      const pencil = h.page.locator(".welcome-freehand");
      const bottom = async () => {
        const box = (await pencil.boundingBox())!;
        return box.y + box.height;
      };
      assert.ok((await bottom()) > room.y + room.height, "the pencil lies below the room at first");
      const starter = (await h.page.locator(".welcome-starters > button").first().boundingBox())!;
      await h.page.mouse.move(starter.x + starter.width / 2, starter.y + starter.height / 2);
      await h.page.mouse.wheel(0, 400);
      await until(async () => (await bottom()) <= room.y + room.height, "the pencil scrolled into the room");
      await pencil.click();
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.tool), "pencil");
    } finally {
      await h.page.setViewportSize({ width: 1200, height: 800 });
    }
  });
});

describe("toasts", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
    await h.page.clock.install();
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  test("show in order, the same text twice as two toasts, each removed 2600 ms after its own start", async () => {
    await openWorkspace(h);
    const shown = () =>
      h.page.evaluate(() => Array.from(document.querySelectorAll(".toast-wrap > .toast"), (t) => [t.textContent!, (t as HTMLElement).dataset.toastId!] as const));
    // The page's time runs only as the test advances it.
    await pauseClockSoon(h.page, 50);
    try {
      await h.page.evaluate(() => window.__qs.app!.showToast("Saved"));
      await h.page.clock.runFor(400);
      await h.page.evaluate(() => window.__qs.app!.showToast("Saved"));
      const both = await shown();
      assert.deepEqual(
        both.map(([text, id]) => [text, id.length]),
        [
          ["Saved", 6],
          ["Saved", 6],
        ],
      );
      assert.notEqual(both[0]![1], both[1]![1]);
      await h.page.clock.runFor(2199);
      assert.deepEqual(await shown(), both, "2599 ms after the first");
      await h.page.clock.runFor(1);
      assert.deepEqual(await shown(), [both[1]], "2600 ms after the first");
      await h.page.clock.runFor(399);
      assert.deepEqual(await shown(), [both[1]], "2599 ms after the second");
      await h.page.clock.runFor(1);
      assert.deepEqual(await shown(), [], "2600 ms after the second");
    } finally {
      await h.page.clock.resume();
    }
  });

  test("the stack is present while empty and lets the pointer through", async () => {
    await openWorkspace(h);
    const got = await h.page.evaluate(() => {
      const wrap = document.querySelector(".toast-wrap")!;
      return [wrap.children.length, wrap.getAttribute("role"), getComputedStyle(wrap).pointerEvents];
    });
    assert.deepEqual(got, [0, "status", "none"]);
  });
});

describe("the theme switch", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  const state = () =>
    h.page.evaluate(() => ({
      light: document.documentElement.classList.contains("light"),
      paper: window.__qs.engine!.background,
      panelFill: document.documentElement.style.getPropertyValue("--panel-fill"),
      panelText: document.documentElement.style.getPropertyValue("--panel-text"),
    }));

  test("dark on the default paper switches to light on white and back", async () => {
    await storePreferences(h, null);
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.app!.toggleTheme());
    assert.deepEqual(await state(), { light: true, paper: "white", panelFill: "rgb(233, 233, 233)", panelText: "#1a1a1f" });
    assert.deepEqual(await storedPreferences(h.page), {
      gridMode: "dot",
      gridSize: 20,
      background: "white",
      toolPrefs: {},
      recentColors: [],
      smartSnap: true,
      snapRadius: 14,
      theme: "light",
    });
    await h.page.evaluate(() => window.__qs.app!.toggleTheme());
    assert.deepEqual(await state(), { light: false, paper: "quilora", panelFill: "rgb(26, 26, 26)", panelText: "#f0f0f4" });
    assert.equal((await storedPreferences(h.page))!.theme, "dark");
    // The switched theme is what the next start shows.
    await h.page.evaluate(() => window.__qs.app!.toggleTheme());
    await openWorkspace(h);
    assert.deepEqual(await state(), { light: true, paper: "white", panelFill: "rgb(233, 233, 233)", panelText: "#1a1a1f" });
  });

  test("a stored paper the workspace does not know counts as the default paper", async () => {
    await storePreferences(h, '{"background":"nonsense"}');
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.app!.toggleTheme());
    assert.deepEqual(await state(), { light: true, paper: "white", panelFill: "rgb(233, 233, 233)", panelText: "#1a1a1f" });
    assert.equal((await storedPreferences(h.page))!.background, "white");
  });

  test("any other paper stays: panels stay dark on black in the light theme", async () => {
    await storePreferences(h, '{"background":"black"}');
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.app!.toggleTheme());
    assert.deepEqual(await state(), { light: true, paper: "black", panelFill: "rgb(26, 26, 26)", panelText: "#f0f0f4" });
  });
});

describe("the canvas-setting handlers of the root", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness();
  });
  after(async () => {
    await h?.close();
  });

  // Every toast shown since the page loaded.
  const toasts = () => shownToasts(h.page);
  const engineState = () =>
    h.page.evaluate(() => {
      const e = window.__qs.engine!;
      return { gridMode: e.gridMode, gridSize: e.gridSize, snapEnabled: e.snapEnabled, snapRadius: e.snapRadius, background: e.background };
    });

  test("the grid steps off, dot, line and back, and its size changes; both are stored", async () => {
    await storePreferences(h, null);
    await openWorkspace(h);
    const modes: string[] = [];
    for (let i = 0; i < 4; i++) {
      await h.page.evaluate(() => window.__qs.app!.cycleGrid());
      modes.push((await engineState()).gridMode);
    }
    assert.deepEqual(modes, ["line", "off", "dot", "line"]);
    await h.page.evaluate(() => window.__qs.app!.setGridSize(50));
    assert.deepEqual(await engineState(), { gridMode: "line", gridSize: 50, snapEnabled: true, snapRadius: 14, background: "quilora" });
    const stored = await storedPreferences(h.page);
    assert.deepEqual([stored!.gridMode, stored!.gridSize], ["line", 50]);
    assert.deepEqual(await toasts(), []);
  });

  test("loose snapping flips with a toast; the snap reach changes without one", async () => {
    await storePreferences(h, null);
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.app!.toggleLooseSnap());
    assert.equal((await engineState()).snapEnabled, false);
    await h.page.evaluate(() => window.__qs.app!.toggleLooseSnap());
    assert.equal((await engineState()).snapEnabled, true);
    await h.page.evaluate(() => window.__qs.app!.setSnapRadius(22));
    assert.equal((await engineState()).snapRadius, 22);
    assert.deepEqual(await toasts(), ["Loose snap off", "Loose snap on · Ctrl/Cmd to bypass"]);
    const stored = await storedPreferences(h.page);
    assert.deepEqual([stored!.smartSnap, stored!.snapRadius], [true, 22]);
  });

  test("a light paper under a pale stroke tells of the stroke switch; a dark one does not", async () => {
    await storePreferences(h, null);
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.app!.setPaperColor("parchment"));
    assert.equal((await engineState()).background, "parchment");
    assert.deepEqual(await toasts(), ["Switching to light background — stroke color updated."]);
    await h.page.evaluate(() => window.__qs.app!.setPaperColor("blueprint"));
    assert.equal((await engineState()).background, "blueprint");
    assert.deepEqual(await toasts(), ["Switching to light background — stroke color updated."]);
    assert.equal((await storedPreferences(h.page))!.background, "blueprint");
    assert.equal(await h.page.evaluate(() => document.documentElement.style.getPropertyValue("--panel-fill")), "rgb(39, 69, 120)");
  });
});
