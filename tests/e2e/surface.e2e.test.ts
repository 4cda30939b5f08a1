// The drawing area within the page: the grid canvas under it, the
// host's place on the page, which keys reach the engine, and what is left
// after dispose().
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, canvasPixels, drag, hostOrigin, near, nextFrame, openWorkspace, selectedIds, viewport, type Point, type RGBA } from "./workspace";

const SCENE = "/fixtures/interactive.json";
const GRID = ".workspace-grid";
const EMPTY: Point = [1000, 650];

// The 2 × 2 device pixels around a CSS pixel corner, where a dot of the
// dot grid centred there paints and a line of the line grid at x + 0.5
// crosses.
function around([x, y]: Point): Point[] {
  return [
    [x - 1, y - 1],
    [x, y - 1],
    [x - 1, y],
    [x, y],
  ];
}

function same(a: RGBA, b: readonly number[]): boolean {
  return a.every((v, i) => v === b[i]);
}

describe("the grid canvas", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  const papers: { background: string | null; paper: RGBA }[] = [
    { background: null, paper: [0, 0, 0, 255] },
    { background: "white", paper: [255, 255, 255, 255] },
  ];
  const modes: { mode: string; mark: Point; between: Point }[] = [
    // Dots at every multiple of 20; a line grid crosses x = 200 on the
    // pixel column 200.
    { mode: "dot", mark: [200, 200], between: [210, 210] },
    { mode: "line", mark: [200, 210], between: [210, 210] },
  ];
  for (const p of papers) {
    for (const m of modes) {
      test(`${m.mode} grid of 20 on ${p.background ?? "the default"} paper`, async () => {
        await openWorkspace(h, SCENE);
        if (p.background) await h.page.evaluate((id) => window.__qs.engine!.setBackground(id), p.background);
        await h.page.evaluate((mode) => window.__qs.engine!.setGrid(mode, 20), m.mode);
        const marks = await canvasPixels(h.page, around(m.mark), GRID);
        assert.ok(marks.some((px) => !same(px, p.paper)), `a grid mark shows at ${m.mark}: ${JSON.stringify(marks)}`);
        assert.deepEqual(await canvasPixels(h.page, [m.between], GRID), [p.paper], "paper between the marks");

        // The grid follows a pan.
        await drag(h.page, EMPTY, [EMPTY[0] + 7, EMPTY[1] + 13], { button: "middle" });
        const moved: Point = [m.mark[0] + 7, m.mark[1] + 13];
        const movedMarks = await canvasPixels(h.page, around(moved), GRID);
        assert.ok(movedMarks.some((px) => !same(px, p.paper)), `the mark moved to ${moved}`);
        assert.deepEqual(await canvasPixels(h.page, around(m.mark), GRID), around(m.mark).map(() => p.paper), "no mark where it was");

        await h.page.evaluate(() => window.__qs.engine!.setGrid("off", 20));
        const everywhere: Point[] = [];
        for (let y = 0; y <= 100; y += 5) for (let x = 190; x <= 230; x += 1) everywhere.push([x, y + 150]);
        const pixels = await canvasPixels(h.page, everywhere, GRID);
        const marked = everywhere.filter((_, i) => !same(pixels[i]!, p.paper));
        assert.deepEqual(marked, [], "no grid with the grid off");
      });
    }
  }

  test("the grid canvas has the size of the host in device pixels, under the interactive canvas", async () => {
    await openWorkspace(h, SCENE);
    const got = await h.page.evaluate(() => {
      const grid = document.querySelector<HTMLCanvasElement>(".workspace-grid")!;
      const host = document.querySelector<HTMLElement>(".workspace-host")!;
      const area = host.parentElement!.getBoundingClientRect();
      const box = host.getBoundingClientRect();
      const top = document.elementFromPoint(600, 400);
      return {
        hostFillsArea: [box.left, box.top, box.width, box.height].join() === [area.left, area.top, area.width, area.height].join(),
        host: [host.clientWidth, host.clientHeight],
        grid: [grid.width, grid.height, grid.style.width, grid.style.height],
        canvas: [host.querySelector("canvas")!.width, host.querySelector("canvas")!.height],
        gridBeforeHost: grid.nextElementSibling === host,
        topIsInteractive: top === host.querySelector("canvas"),
      };
    });
    const [w, hgt] = got.host as [number, number];
    assert.equal(w, 1200, "the host is as wide as the window");
    assert.ok(hgt > 600 && hgt < 800, `the host takes the height below the chrome: ${hgt}`);
    assert.deepEqual(got, {
      hostFillsArea: true,
      host: [w, hgt],
      grid: [w, hgt, `${w}px`, `${hgt}px`],
      canvas: [w, hgt],
      gridBeforeHost: true,
      topIsInteractive: true,
    });
  });
});

describe("the drawing area in its page", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  test("an idle page draws no frames", async () => {
    await openWorkspace(h, SCENE);
    const frames = () => h.page.evaluate(() => window.__qs.engine!.frameStats().frames);
    const first = await frames();
    for (let i = 0; i < 5; i++) await nextFrame(h.page);
    assert.equal(await frames(), first);
    await canvasMouse(h.page).click(250, 230);
    await nextFrame(h.page);
    assert.ok((await frames()) > first, "a change draws a frame");
  });

  // Moves the host and the grid canvas by `offset` inside the canvas area
  // and gives the host's new top-left corner in the window.
  async function shiftHost(offset: Point): Promise<Point> {
    const before = await hostOrigin(h.page);
    const width = await h.page.evaluate(() => document.querySelector(".workspace-host > canvas")!.clientWidth);
    await h.page.evaluate(([left, top]) => {
      for (const el of document.querySelectorAll<HTMLElement>(".workspace-host, .workspace-grid")) {
        el.style.left = `${left}px`;
        el.style.top = `${top}px`;
      }
    }, offset);
    // The smaller host resizes the drawing area.
    await h.page.waitForFunction((w) => document.querySelector(".workspace-host > canvas")!.clientWidth === w, width - offset[0]);
    const after = await hostOrigin(h.page);
    assert.deepEqual(after, [before[0] + offset[0], before[1] + offset[1]]);
    return after;
  }

  test("input is read in the host's coordinates when the host does not fill the window", async () => {
    await openWorkspace(h, SCENE);
    const [left, top] = await shiftHost([100, 60]);
    await h.page.mouse.click(250 + left, 230 + top);
    assert.deepEqual(await selectedIds(h.page), ["rect-a"]);
    const bounds = await h.page.evaluate(() => window.__qs.engine!.selectionScreenBounds());
    assert.deepEqual(bounds, { left: 200 + left, right: 304 + left, top: 200 + top, bottom: 264 + top });

    const at: Point = [700, 500];
    await h.page.mouse.move(at[0], at[1]);
    await h.page.mouse.wheel(0, 100);
    await h.page.waitForFunction(() => window.__qs.engine!.getZoom() !== 1);
    const [a, , , , e, f] = (await viewport(h.page)) as number[];
    // The scene point under the pointer, at zoom 1 the point under it in
    // the host's coordinates, stays under it.
    near((at[0] - left - e!) / a!, at[0] - left, 1e-6, "scene x under the pointer");
    near((at[1] - top - f!) / a!, at[1] - top, 1e-6, "scene y under the pointer");
  });

  test("a two-finger pinch zooms about its midpoint, in the host's coordinates", async () => {
    await openWorkspace(h, SCENE);
    const [left, top] = await shiftHost([100, 60]);
    const cdp = await h.context.newCDPSession(h.page);
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    const touches = (points: Point[]) => points.map(([x, y], id) => ({ x, y, id }));
    // Fingers 200 px apart about (600, 400) move to 400 px apart.
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: touches([[500, 400]]) });
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: touches([[500, 400], [700, 400]]) });
    for (let i = 1; i <= 10; i++) {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: touches([[500 - 10 * i, 400], [700 + 10 * i, 400]]) });
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await cdp.detach();
    const [a, , , , e, f] = (await viewport(h.page)) as number[];
    near(a!, 2, 1e-9, "zoom");
    // The scene point that lay under the midpoint at zoom 1 stays under it.
    near((600 - left - e!) / a!, 600 - left, 1e-6, "scene x under the midpoint");
    near((400 - top - f!) / a!, 400 - top, 1e-6, "scene y under the midpoint");
  });

  // Focus is put in each element, Space pressed there, then a left drag
  // made on empty canvas: only a Space the drawing area received pans.
  const targets: { name: string; html: string; focus: string; pans: boolean }[] = [
    { name: "an input", html: '<input id="t">', focus: "#t", pans: false },
    { name: "a textarea", html: '<textarea id="t"></textarea>', focus: "#t", pans: false },
    { name: "a select", html: '<select id="t"><option>a</option><option>b</option></select>', focus: "#t", pans: false },
    { name: 'an element with contenteditable="true"', html: '<div id="t" contenteditable="true">x</div>', focus: "#t", pans: false },
    { name: "a button inside a dialog", html: '<div role="dialog"><p><button id="t">ok</button></p></div>', focus: "#t", pans: false },
    { name: "a span inside a contenteditable element", html: '<div contenteditable="true"><span id="t" tabindex="-1">x</span></div>', focus: "#t", pans: false },
    { name: "a plain button", html: '<button id="t">go</button>', focus: "#t", pans: true },
    { name: 'an element with contenteditable="false"', html: '<div id="t" contenteditable="false" tabindex="-1">x</div>', focus: "#t", pans: true },
  ];
  for (const t of targets) {
    test(`Space pressed in ${t.name} ${t.pans ? "pans" : "does not pan"}`, async () => {
      await openWorkspace(h, SCENE);
      await h.page.evaluate((html) => {
        const box = document.createElement("div");
        box.id = "key-targets";
        box.style.cssText = "position: fixed; right: 10px; top: 10px; z-index: 50; background: #fff";
        box.innerHTML = html;
        document.body.appendChild(box);
      }, t.html);
      await h.page.focus(t.focus);
      const before = await viewport(h.page);
      await h.page.keyboard.down("Space");
      await drag(h.page, EMPTY, [EMPTY[0] - 50, EMPTY[1] - 30]);
      await h.page.keyboard.up("Space");
      const after = await viewport(h.page);
      const moved = [after[4]! - before[4]!, after[5]! - before[5]!];
      assert.deepEqual(moved, t.pans ? [-50, -30] : [0, 0]);
    });
  }
});

describe("dispose()", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  // The event types the drawing area listens to on each target, one
  // listener each but for the host's mousedown, which its text field also
  // listens to. The window also carries the workspace's own listeners.
  const OWN: Record<string, string[]> = {
    window: ["keydown", "keyup", "blur", "resize"],
    document: ["visibilitychange"],
    host: ["pointerdown", "mousedown", "touchstart", "touchmove", "touchend", "touchcancel"],
  };

  // How many listeners of each of those types each target has.
  async function listenerCounts(): Promise<Record<string, Record<string, number>>> {
    const cdp = await h.context.newCDPSession(h.page);
    const out: Record<string, Record<string, number>> = {};
    const expressions: Record<string, string> = {
      window: "window",
      document: "document",
      host: "document.querySelector('.workspace-host')",
    };
    for (const [name, expression] of Object.entries(expressions)) {
      const { result } = await cdp.send("Runtime.evaluate", { expression });
      const { listeners } = await cdp.send("DOMDebugger.getEventListeners", { objectId: result.objectId! });
      out[name] = Object.fromEntries(OWN[name]!.map((type) => [type, listeners.filter((l) => l.type === type).length]));
    }
    await cdp.detach();
    return out;
  }

  test("takes away the canvas, the snap hint and every listener; input no longer reaches the engine", async () => {
    await openWorkspace(h, SCENE);
    const before = await listenerCounts();
    for (const [name, counts] of Object.entries(before)) {
      for (const [type, n] of Object.entries(counts)) assert.ok(n >= 1, `the ${name} has a ${type} listener before dispose`);
    }

    // Count the calls that reach the engine from here on.
    await h.page.evaluate(() => {
      const wasm = window.__qs.engine!.wasm! as unknown as Record<string, (...args: unknown[]) => unknown>;
      const calls: Record<string, number> = {};
      (window as unknown as { __calls: Record<string, number> }).__calls = calls;
      for (const name of ["pointerDown", "pointerMove", "pointerUp", "keyDown", "keyUp", "wheel", "blur", "doubleClick", "touchStart"]) {
        const original = wasm[name]!.bind(wasm);
        calls[name] = 0;
        wasm[name] = (...args: unknown[]) => {
          calls[name]!++;
          return original(...args);
        };
      }
    });
    const calls = () => h.page.evaluate(() => (window as unknown as { __calls: Record<string, number> }).__calls);
    // The counting works: input before dispose is counted. (A key that
    // chooses no tool: a tool's strip would bring listeners of its own.)
    await h.page.keyboard.press("F9");
    await canvasMouse(h.page).click(EMPTY[0], EMPTY[1]);
    const counted = await calls();
    assert.ok(counted.keyDown! > 0 && counted.pointerDown! > 0, JSON.stringify(counted));

    await h.page.evaluate(() => {
      const calls = (window as unknown as { __calls: Record<string, number> }).__calls;
      for (const k of Object.keys(calls)) calls[k] = 0;
      window.__qs.engine!.dispose();
      // A second dispose does nothing.
      window.__qs.engine!.dispose();
    });

    const dom = await h.page.evaluate(() => {
      const host = document.querySelector(".workspace-host")!;
      const grid = document.querySelector(".workspace-grid");
      return { hostChildren: host.children.length, gridKept: grid !== null && grid.isConnected, snapHints: document.querySelectorAll(".snap-hint").length };
    });
    assert.deepEqual(dom, { hostChildren: 0, gridKept: true, snapHints: 0 });

    await h.page.keyboard.down("Space");
    await drag(h.page, EMPTY, [EMPTY[0] - 80, EMPTY[1] - 40]);
    await h.page.keyboard.up("Space");
    await drag(h.page, EMPTY, [EMPTY[0] + 30, EMPTY[1] + 30], { button: "middle" });
    await canvasMouse(h.page).wheel(0, 100);
    await h.page.keyboard.press("Escape");
    await nextFrame(h.page);
    const after = await calls();
    assert.deepEqual(
      Object.entries(after).filter(([, n]) => n > 0),
      [],
      "no input reached the engine",
    );
    // Dispose took away exactly one listener of each of the drawing area's
    // types; the host and the document keep none.
    const left = await listenerCounts();
    const removed = Object.fromEntries(
      Object.entries(before).map(([name, counts]) => [name, Object.fromEntries(Object.entries(counts).map(([type, n]) => [type, n - left[name]![type]!]))]),
    );
    const each = (n: number, types: string[]) => Object.fromEntries(types.map((type) => [type, n]));
    // The host's second mousedown listener is the text field's.
    const expected = Object.fromEntries(Object.entries(OWN).map(([name, types]) => [name, each(1, types)]));
    expected.host!.mousedown = 2;
    assert.deepEqual(removed, expected, "dispose removed the drawing area's listeners");
    // The document keeps the workspace root's own listener, which stores the
    // scene when the page is hidden.
    assert.deepEqual([left.host, left.document], [each(0, OWN.host!), { ...each(0, OWN.document!), visibilitychange: 1 }], "no listener of the drawing area is left on the host or the document");
    assert.deepEqual(h.problems, [], "nothing threw");

    // What the page keeps of the drawing area answers harmlessly.
    const afterwards = await h.page.evaluate(() => {
      const e = window.__qs.engine!;
      e.setTool("eraser");
      e.renderNow();
      e.resize();
      return { tool: e.tool, count: e.count(), selection: e.getSelection(), wasm: e.wasm };
    });
    assert.deepEqual(afterwards, { tool: "", count: 0, selection: [], wasm: null });
    await assert.rejects(h.page.evaluate(() => window.__qs.engine!.loadSceneJSON('{"objects":[]}')), /closed/);
  });
});
