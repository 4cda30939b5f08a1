// Every control reachable in the desktop program's window, at its own size,
// at wider ones and at its smallest (900 × 600), in both themes: with the
// scene panel open, the library panel alone and beside the scene panel, the
// properties panel of a tall selection and the tool strip of each tool, no
// two controls overlap, none is cut off and no button's label wraps, and
// the welcome overlay's buttons show beside the panels (the check of the
// browser's layout tests, run in the program's web view). QS_LAYOUT_SHOTS=1 also writes the
// window's picture of each state to build/screenshots/desktop-layout-*.png.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { pageLayoutFaults, WELCOME_BUTTONS } from "../e2e/layout";
import { Profile, ROOT, start, until, type Program } from "./shell";

const SIZES: [number, number][] = [
  [1920, 1080],
  [1440, 900],
  [1100, 800],
  [900, 600],
];
const STRIP_TOOLS = ["rect", "cloud", "arrow", "callout", "line", "spline", "pencil", "text", "bucket", "polygon", "frame"];
const SHOTS = process.env.QS_LAYOUT_SHOTS === "1";
const DRAWING = readFileSync(path.join(ROOT, "tests/e2e/fixtures/exports.json"), "utf8");

// Resolves in the page once two frames in a row lay the controls out alike.
const SETTLED = `
  const layout = () => Array.from(document.querySelectorAll("button, input, select, .properties-panel-float, .tool-strip, .library-panel, .scene-panel"), (el) => {
    const r = el.getBoundingClientRect();
    return r.left + "," + r.top + "," + r.width + "," + r.height;
  }).join(";");
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  let last = layout();
  for (let same = 0; same < 2; ) {
    await frame();
    const now = layout();
    same = now === last ? same + 1 : 0;
    last = now;
  }`;

describe("the desktop program's window at each size", () => {
  let profile: Profile;
  let program: Program;
  before(async () => {
    profile = new Profile();
    program = start(profile);
    await program.ready();
    // The first start shows the home screen; its New Scene opens the canvas.
    await program.eval(`document.querySelector(".home-empty button").click(); return true`);
    await until(() => program.eval<boolean>(`return !document.querySelector(".home-overlay")`), "the new scene");
  });
  after(async () => {
    program?.kill();
    await program?.exited;
    profile?.remove();
  });

  async function faults(what: string, required: readonly string[] = []): Promise<string[]> {
    await program.eval(`${SETTLED}; return true`);
    if (SHOTS) {
      const folder = path.join(ROOT, "build/screenshots");
      mkdirSync(folder, { recursive: true });
      const probe = await program.connect();
      await probe.request({ op: "snapshot", path: path.join(folder, `desktop-layout-${what.replace(/ /g, "-")}.png`) });
    }
    const found = await program.eval<string[]>(`return (${pageLayoutFaults.toString()})(${JSON.stringify(required)})`);
    return found.map((f) => `${what}: ${f}`);
  }

  async function theme(which: "dark" | "light"): Promise<void> {
    await program.eval(`if (window.__qs.app.theme() !== ${JSON.stringify(which)}) window.__qs.app.toggleTheme(); return true`);
  }

  for (const [width, height] of SIZES) {
    test(`at ${width} × ${height}: the scene panel, the library panel alone and beside it, a tall selection and the tool strips`, async () => {
      const probe = await program.connect();
      const took = await probe.request<{ width: number; height: number }>({ op: "resize", width, height });
      assert.deepEqual([took.width, took.height], [width, height]);
      await until(() => program.eval<boolean>(`return innerWidth === ${width} && innerHeight === ${height}`), "the page at the window's size");
      const found: string[] = [];
      for (const which of ["dark", "light"] as const) {
        await theme(which);
        const at = `${width}-${which}`;
        await program.eval(`window.__qs.engine.clearScene(); window.__qs.app.chooseTool("select"); window.__qs.app.openScenePanel(); return true`);
        await until(() => program.eval<boolean>(`return !!document.querySelector(".scene-panel")`), "the scene panel");
        found.push(...(await faults(`${at} scene panel`, WELCOME_BUTTONS)));
        await program.eval(`document.querySelector(".scene-panel-head button[aria-label='Collapse']").click(); document.querySelector(".library-trigger").click(); return true`);
        await until(() => program.eval<boolean>(`return !!document.querySelector(".library-panel") && !document.querySelector(".scene-panel")`), "the library panel");
        found.push(...(await faults(`${at} library panel`, WELCOME_BUTTONS)));
        await program.eval(`window.__qs.app.openScenePanel(); return true`);
        await until(() => program.eval<boolean>(`return !!document.querySelector(".scene-panel")`), "the scene panel beside the library panel");
        found.push(...(await faults(`${at} library panel beside the scene panel`, WELCOME_BUTTONS)));
        await program.eval(`document.querySelector(".scene-panel-head button[aria-label='Collapse']").click(); document.querySelector(".library-trigger").click(); return true`);
        await until(() => program.eval<boolean>(`return !document.querySelector(".library-panel") && !document.querySelector(".scene-panel")`), "the library panel closed");
        await program.eval(`await window.__qs.engine.loadSceneJSON(${JSON.stringify(DRAWING)}); window.__qs.engine.selectAll(); return true`);
        await until(() => program.eval<boolean>(`return !!document.querySelector(".properties-panel-float.visible")`), "the properties panel");
        found.push(...(await faults(`${at} tall selection`)));
        await program.eval(`window.__qs.engine.selectObjects([]); return true`);
        for (const tool of STRIP_TOOLS) {
          await program.eval(`window.__qs.app.chooseTool(${JSON.stringify(tool)}); return true`);
          await until(
            () => program.eval<boolean>(`return !document.querySelector(".tool-strip.exiting, .properties-panel-float") && !!document.querySelector(".tool-strip.visible")`),
            `the ${tool} strip`,
          );
          found.push(...(await faults(`${at} ${tool} strip`)));
        }
      }
      assert.deepEqual(found, []);
    });
  }
});
