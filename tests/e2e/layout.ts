// Every control reachable at every width: the check of the controls on
// screen, the regions of the workspace it is run with, and the tests that
// run it at a list of window widths in both themes. With each region shown
// (the scene panel, the properties panel of a tall selection and of a
// picture with its crop panel, the library panel, the read-only view, the
// tool strip of each tool), no two interactive controls overlap, none is cut
// off by the window or by another region, and no button's label wraps;
// the welcome overlay's buttons show among them wherever a panel leaves
// room beside it, and where the library panel leaves none it shows the
// same starters. QS_LAYOUT_SHOTS=1 also writes a screenshot of each state to
// build/screenshots/layout-*.png.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { ROOT, startHarness, type Harness } from "./harness";
import { openWorkspace, pageLookSettled, setTheme, storePreferences, until } from "./workspace";

export interface Width {
  width: number;
  height: number;
  touch?: boolean;
}

const THEMES = ["dark", "light"] as const;

// The tools whose strip is looked at: every tool of the tool table but
// select (no strip) and the picture picker (no tool).
const STRIP_TOOLS = ["rect", "circle", "diamond", "cloud", "blockarrow", "ribbon", "arrow", "callout", "line", "spline", "pencil", "text", "bucket", "eraser", "triangle", "polygon", "ngon", "frame"];

const SHOTS = process.env.QS_LAYOUT_SHOTS === "1";

// The welcome overlay's buttons: its starters and the pencil.
export const WELCOME_BUTTONS = [".canvas-welcome .welcome-starters > button", ".canvas-welcome .welcome-freehand"];
// The library panel's cards of the welcome overlay's starters.
export const LIBRARY_WELCOME_STARTERS = ["flow", "brainstorm", "kanban"].map((id) => `.library-panel button[data-starter="${id}"]`);

// What is wrong with the controls on screen now: run in the page (it
// reaches nothing outside itself, so its text can be sent to a page).
// Each control that `required` selects must be on screen among them.
export function pageLayoutFaults(required: readonly string[] = []): string[] {
  const faults: string[] = [];
  const EPS = 0.5;
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  const controls = Array.from(document.querySelectorAll<HTMLElement>('button, input, select, textarea, a[href], [role="button"]')).filter((el) => {
    if (el.getClientRects().length === 0) return false;
    if ((el as HTMLInputElement).type === "hidden") return false;
    const cs = getComputedStyle(el);
    return cs.visibility !== "hidden" && !el.closest(".exiting");
  });
  const name = (el: Element) => {
    const region = el.closest("[class]:not(button):not(input)")?.className.toString().split(" ")[0] ?? "page";
    const label = el.getAttribute("aria-label") || el.getAttribute("title") || (el.textContent ?? "").trim().slice(0, 24) || (el as HTMLInputElement).type || "";
    return `${region} ${el.tagName.toLowerCase()} "${label}"`;
  };
  for (const selector of required) {
    const found = Array.from(document.querySelectorAll<HTMLElement>(selector));
    if (found.length === 0) faults.push(`nothing is ${selector}`);
    for (const el of found) if (!controls.includes(el)) faults.push(`${name(el)} is not shown`);
  }
  type Box = { left: number; top: number; right: number; bottom: number };
  const boxOf = (r: DOMRect | Box): Box => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  const meet = (a: Box, b: Box): Box => ({ left: Math.max(a.left, b.left), top: Math.max(a.top, b.top), right: Math.min(a.right, b.right), bottom: Math.min(a.bottom, b.bottom) });
  const empty = (b: Box) => b.right - b.left <= EPS || b.bottom - b.top <= EPS;
  const inside = (a: Box, b: Box) => a.left >= b.left - EPS && a.top >= b.top - EPS && a.right <= b.right + EPS && a.bottom <= b.bottom + EPS;
  // The ancestors that clip their content, and the box each clips to.
  const clippers = (el: Element): { el: HTMLElement; box: Box; scrolls: boolean }[] => {
    const found: { el: HTMLElement; box: Box; scrolls: boolean }[] = [];
    // A fixed box is clipped by no ancestor (none of them is moved by a
    // transform while the check runs).
    if (getComputedStyle(el).position === "fixed") return found;
    for (let a = el.parentElement; a && a !== document.documentElement; a = a.parentElement) {
      const cs = getComputedStyle(a);
      if (cs.overflowX !== "visible" || cs.overflowY !== "visible") {
        const r = a.getBoundingClientRect();
        const left = r.left + a.clientLeft;
        const top = r.top + a.clientTop;
        const scrolls = /auto|scroll/.test(cs.overflowX + cs.overflowY);
        found.push({ el: a, box: { left, top, right: left + a.clientWidth, bottom: top + a.clientHeight }, scrolls });
      }
      if (cs.position === "fixed") break;
    }
    return found;
  };
  const visibleBox = (el: Element): Box => clippers(el).reduce((b, c) => meet(b, c.box), boxOf(el.getBoundingClientRect()));
  // Scrolls the scrolling ancestors of `el` so that it shows, as a user
  // would scroll a panel to reach it.
  const reveal = (el: Element) => {
    for (const c of clippers(el)) {
      if (!c.scrolls) continue;
      const r = el.getBoundingClientRect();
      // Whole pixels, as some web views keep scroll offsets.
      if (r.bottom > c.box.bottom) c.el.scrollTop += Math.ceil(r.bottom - c.box.bottom);
      if (r.top < c.box.top) c.el.scrollTop -= Math.ceil(c.box.top - r.top);
      if (r.right > c.box.right) c.el.scrollLeft += Math.ceil(r.right - c.box.right);
      if (r.left < c.box.left) c.el.scrollLeft -= Math.ceil(c.box.left - r.left);
    }
  };
  const scrolled = new Set<HTMLElement>();
  for (const el of controls) {
    for (const c of clippers(el)) if (c.scrolls) scrolled.add(c.el);
  }
  const resetScroll = () => {
    for (const s of scrolled) {
      s.scrollTop = 0;
      s.scrollLeft = 0;
    }
  };
  const banner = document.querySelector(".read-only-banner");
  // An open popup of a property row lies over the rows under it while it
  // is open, as a menu does; its own controls must show whole.
  const inPopup = (e: Element) => e.closest(".prop-popup") !== null;

  for (const el of controls) {
    reveal(el);
    const box = boxOf(el.getBoundingClientRect());
    const what = name(el);
    if (!inside(box, { left: 0, top: 0, right: vw, bottom: vh })) {
      faults.push(`${what} is cut off by the window: ${JSON.stringify(box)}`);
      continue;
    }
    const clip = clippers(el).find((c) => !inside(box, c.box));
    if (clip) {
      faults.push(`${what} is cut off by ${name(clip.el)}`);
      continue;
    }
    if (banner && !empty(meet(box, boxOf(banner.getBoundingClientRect())))) faults.push(`${what} lies under the read-only banner`);
    // What a pointer meets at the middle and just inside the middle of
    // each edge (the corners of a round button are not part of it).
    const inset = Math.min(3, (box.right - box.left) / 4, (box.bottom - box.top) / 4);
    const midX = (box.left + box.right) / 2;
    const midY = (box.top + box.bottom) / 2;
    const points: [number, number][] = [
      [midX, midY],
      [midX, box.top + inset],
      [midX, box.bottom - inset],
      [box.left + inset, midY],
      [box.right - inset, midY],
    ];
    for (const [x, y] of points) {
      const hit = document.elementFromPoint(x, y);
      if (hit && hit !== el && !el.contains(hit) && !(inPopup(hit) && !inPopup(el))) {
        const owner = hit.closest('button, input, select, textarea, a[href], [role="button"]');
        faults.push(`${what} is covered at (${Math.round(x)}, ${Math.round(y)}) by ${name(owner ?? hit)}`);
        break;
      }
    }
    // A button's label stays on one line, inside the button. (The
    // paragraphs of a card, blocks of their own, may wrap.)
    if (el.matches('button, a[href], [role="button"]')) {
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (!(node.textContent ?? "").trim()) continue;
        const parent = node.parentElement!;
        if (parent !== el && el.contains(parent) && getComputedStyle(parent).display === "block") continue;
        const range = document.createRange();
        range.selectNodeContents(node);
        const rects = Array.from(range.getClientRects()).filter((r) => r.width > 0);
        if (rects.length === 0) continue;
        const tops = rects.map((r) => r.top);
        // A text cut with an ellipsis (a long scene name) ends inside.
        const cut = getComputedStyle(parent).textOverflow === "ellipsis";
        if (Math.max(...tops) - Math.min(...tops) > 1) faults.push(`${what}: its label "${node.textContent!.trim()}" wraps`);
        else if (!cut && !rects.every((r) => inside(boxOf(r), box))) faults.push(`${what}: its label "${node.textContent!.trim()}" runs out of the button`);
      }
    }
  }
  resetScroll();

  const boxes = controls.map((el) => ({ el, box: visibleBox(el) })).filter((c) => !empty(c.box));
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i]!;
      const b = boxes[j]!;
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      if (inPopup(a.el) !== inPopup(b.el)) continue;
      if (!empty(meet(a.box, b.box))) faults.push(`${name(a.el)} and ${name(b.el)} overlap`);
    }
  }
  return faults;
}

// Run in the page, with the checks below installed: resolves once the
// page's look has settled (pageLookSettled) and two frames in a row lay
// the controls out alike: resizes, placements and size observations have
// all been applied.
export async function pageSettled(): Promise<void> {
  const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
  await window.__qsLayout!.look();
  while (window.__qs?.engine?.frameStats().framePending) await frame();
  const layout = () =>
    Array.from(document.querySelectorAll('button, input, select, .properties-panel-float, .tool-strip, .library-panel, .scene-panel'), (el) => {
      const r = el.getBoundingClientRect();
      return `${r.left},${r.top},${r.width},${r.height}`;
    }).join(";");
  let last = layout();
  for (let same = 0; same < 2; ) {
    await frame();
    const now = layout();
    same = now === last ? same + 1 : 0;
    last = now;
  }
}

// Run in the page, with the checks above installed: chooses a tool, waits
// for its strip to stand still and checks the controls; with `popups`,
// then opens each popup of the strip's rows in turn as a click on its row
// does (the row scrolled into view first, as a pointer needs it), checks
// the controls while it is open and closes it again. Each fault is named
// with the tool and the open popup.
export async function pageStripFaults(tool: string, popups: boolean): Promise<string[]> {
  const checks = window.__qsLayout!;
  const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
  const until = async (done: () => boolean) => {
    while (!done()) await frame();
  };
  window.__qs.app!.chooseTool(tool as never);
  // The n-gon tool asks for its number of sides first.
  if (tool === "ngon") {
    const use = () => Array.from(document.querySelectorAll<HTMLButtonElement>("button")).find((b) => /^Use \d+ sides$/.test((b.textContent ?? "").trim()));
    await until(() => use() !== undefined);
    use()!.click();
  }
  await until(() => !document.querySelector(".tool-strip.exiting") && !!document.querySelector(".tool-strip.visible"));
  await checks.settled();
  const found = checks.faults([]).map((f) => `${tool}: ${f}`);
  if (!popups) return found;
  const openers = Array.from(document.querySelectorAll<HTMLButtonElement>(".tool-strip .prop-dropdown > button"));
  for (const opener of openers) {
    const label = (opener.textContent ?? "").trim();
    opener.scrollIntoView({ block: "nearest", inline: "nearest" });
    opener.click();
    await until(() => document.querySelector(".tool-strip .prop-popup") !== null);
    await checks.settled();
    for (const f of checks.faults([])) found.push(`${tool}, ${label} open: ${f}`);
    opener.click();
    await until(() => document.querySelector(".tool-strip .prop-popup") === null);
  }
  return found;
}

declare global {
  interface Window {
    __qsLayout?: { faults: typeof pageLayoutFaults; look: typeof pageLookSettled; settled: typeof pageSettled; strip: typeof pageStripFaults };
  }
}

// The page's checks, installed in every page of a browser context.
async function installChecks(h: Harness): Promise<void> {
  await h.context.addInitScript({ content: `window.__qsLayout = { faults: ${pageLayoutFaults.toString()}, look: ${pageLookSettled.toString()}, settled: ${pageSettled.toString()}, strip: ${pageStripFaults.toString()} };` });
}

function layoutFaults(page: Page, required: readonly string[] = []): Promise<string[]> {
  return page.evaluate((r) => window.__qsLayout!.faults(r), required);
}

function settled(page: Page): Promise<void> {
  return page.evaluate(() => window.__qsLayout!.settled());
}

// Chooses a tool, waits for its strip to stand still and checks it; with
// `popups`, each popup of its rows too.
function stripFaults(h: Harness, tool: string, popups: boolean): Promise<string[]> {
  return h.page.evaluate(([t, p]) => window.__qsLayout!.strip(t, p), [tool, popups] as const);
}

async function shot(h: Harness, name: string): Promise<void> {
  if (!SHOTS) return;
  const folder = path.join(ROOT, "build/screenshots");
  mkdirSync(folder, { recursive: true });
  await h.page.screenshot({ path: path.join(folder, `layout-${name}.png`) });
}

// A region of the workspace shown at one width: how to show it from a
// started workspace, and what must be on screen once it shows.
interface Region {
  name: string;
  show(h: Harness, readOnlyLink: string): Promise<void>;
  // The windows it is looked at in (all when absent).
  at?(size: Width): boolean;
  // The controls that must show in a window of `size`.
  required?(size: Width): readonly string[];
}

// Where the library panel leaves no room for the welcome overlay: it
// takes the window's width up to 600 px, and up to 710 px it leaves less
// than 100 px beside the scene panel.
const welcomeBeside = (width: number, scenePanel: boolean) => (scenePanel ? width > 710 : width > 600);

// The start-up splash takes no pointer input and is faded out by the time
// the engine is ready; only a screenshot waits for it to go.
async function splashGone(h: Harness): Promise<void> {
  if (SHOTS) await until(() => h.page.evaluate(() => !document.querySelector('img[src="./splash.svg"]')), "the splash removed");
}

async function startOn(h: Harness, scene?: string): Promise<void> {
  await openWorkspace(h, scene);
  await splashGone(h);
}

const REGIONS: Region[] = [
  {
    name: "scene panel",
    async show(h) {
      await startOn(h);
      await h.page.evaluate(() => window.__qs.app!.openScenePanel());
      await h.page.locator(".scene-panel").waitFor();
      await h.page.locator(".canvas-welcome").waitFor({ state: "attached" });
    },
    required: () => WELCOME_BUTTONS,
  },
  {
    name: "scene panel with the callout strip",
    async show(h) {
      await startOn(h);
      await h.page.evaluate(() => window.__qs.app!.openScenePanel());
      await h.page.locator(".scene-panel").waitFor();
      // The callout's strip holds the most groups.
      await h.page.evaluate(() => window.__qs.app!.chooseTool("callout"));
      await h.page.locator(".tool-strip.visible").waitFor();
    },
  },
  {
    name: "colour picker of the rectangle strip",
    async show(h) {
      await startOn(h);
      await h.page.evaluate(() => window.__qs.app!.chooseTool("rect"));
      await h.page.locator(".tool-strip.visible").waitFor();
      await h.page.locator(".tool-strip .prop-dropdown > button", { hasText: "Color" }).click();
      await h.page.locator(".tool-strip .prop-popup").waitFor();
    },
  },
  {
    name: "library panel",
    async show(h) {
      await startOn(h);
      await h.page.locator(".library-trigger").click();
      await h.page.locator(".library-panel").waitFor();
    },
    required: (size) => (welcomeBeside(size.width, false) ? WELCOME_BUTTONS : LIBRARY_WELCOME_STARTERS),
  },
  {
    // Up to 600 px the library panel takes the window's width, over the
    // scene panel.
    name: "library panel beside the scene panel",
    at: (size) => size.width > 600,
    async show(h) {
      await startOn(h);
      await h.page.evaluate(() => window.__qs.app!.openScenePanel());
      await h.page.locator(".scene-panel").waitFor();
      await h.page.locator(".library-trigger").click();
      await h.page.locator(".library-panel").waitFor();
    },
    required: (size) => (welcomeBeside(size.width, true) ? WELCOME_BUTTONS : LIBRARY_WELCOME_STARTERS),
  },
  {
    name: "tall selection",
    async show(h) {
      await startOn(h, "/fixtures/exports.json");
      await h.page.evaluate(() => window.__qs.engine!.selectAll());
      await h.page.locator(".properties-panel-float.visible").waitFor();
    },
  },
  {
    name: "picture with its crop panel",
    async show(h) {
      // The fixture's last element is its picture.
      await startOn(h, "/fixtures/exports.json");
      await h.page.evaluate(() => window.__qs.engine!.selectObjects([11]));
      await h.page.locator(".properties-panel-float.visible").waitFor();
      await h.page.getByRole("button", { name: "Crop", exact: true }).click();
      await h.page.getByText("Reset crop").waitFor();
    },
  },
  {
    name: "read-only view",
    async show(h, link) {
      await h.page.goto(link);
      await h.page.evaluate(() => window.__qs.ready);
      await h.page.locator(".read-only-banner").waitFor();
      await splashGone(h);
    },
  },
];

// A read-only share link of the fixture drawing, made by the workspace.
async function readOnlyLink(h: Harness): Promise<string> {
  await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
  await startOn(h, "/fixtures/exports.json");
  await h.page.evaluate(() => navigator.clipboard.writeText("").then(() => window.__qs.app!.copyShareLink(true)));
  await until(async () => (await h.page.evaluate(() => navigator.clipboard.readText())).includes("#sketch="), "the link copied");
  return h.page.evaluate(() => navigator.clipboard.readText());
}

// The tests of the layout at each of `widths`.
export function layoutTests(widths: readonly Width[]): void {
  for (const size of widths) {
    const label = `${size.width} × ${size.height}${size.touch ? " touch" : ""}`;
    describe(`the workspace at ${label}`, () => {
      let h: Harness;
      let link = "";
      before(async () => {
        h = await startHarness({ width: size.width, height: size.height, touch: size.touch });
        await installChecks(h);
        await h.page.emulateMedia({ reducedMotion: "reduce" });
        await storePreferences(h, null);
        link = await readOnlyLink(h);
      });
      after(async () => {
        await h?.close();
      });

      for (const region of REGIONS.filter((r) => r.at?.(size) ?? true)) {
        test(`${region.name}: every control shows whole, apart from the others, its label on one line`, async () => {
          await region.show(h, link);
          const found: string[] = [];
          for (const theme of THEMES) {
            await setTheme(h.page, theme);
            await settled(h.page);
            await shot(h, `${size.width}-${theme}-${region.name.replace(/ /g, "-")}`);
            for (const fault of await layoutFaults(h.page, region.required?.(size))) found.push(`${theme}: ${fault}`);
          }
          assert.deepEqual(found, []);
        });
      }

      test("the tool strip of each tool: every control shows whole, apart from the others, its label on one line", async () => {
        await startOn(h);
        const found: string[] = [];
        for (const theme of THEMES) {
          await setTheme(h.page, theme);
          for (const tool of STRIP_TOOLS) {
            for (const fault of await stripFaults(h, tool, false)) found.push(`${theme} ${fault}`);
            if (tool === "text" || tool === "bucket" || tool === "polygon" || tool === "callout") await shot(h, `${size.width}-${theme}-strip-${tool}`);
          }
          await h.page.evaluate(() => window.__qs.app!.chooseTool("select"));
        }
        assert.deepEqual(found, []);
      });

      test("beside the scene panel, the tool strip of each tool and each popup of its rows: every control shows whole, apart from the others, its label on one line", async () => {
        await startOn(h);
        await h.page.evaluate(() => window.__qs.app!.openScenePanel());
        await h.page.locator(".scene-panel").waitFor();
        const found: string[] = [];
        for (const theme of THEMES) {
          await setTheme(h.page, theme);
          for (const tool of STRIP_TOOLS) {
            if (tool === "arrow" && SHOTS) {
              await stripFaults(h, tool, false);
              await shot(h, `${size.width}-${theme}-scene-panel-strip-${tool}`);
            }
            for (const fault of await stripFaults(h, tool, true)) found.push(`${theme} ${fault}`);
          }
          await h.page.evaluate(() => window.__qs.app!.chooseTool("select"));
        }
        assert.deepEqual(found, []);
      });
    });
  }
}
