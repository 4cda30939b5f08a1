// The workspace style sheet around the canvas: computed styles just above
// and at each breakpoint of the chrome, the status bar and the overlays,
// the two themes, and the reduced-motion rule.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { openWorkspace, storePreferences } from "./workspace";

interface Looks {
  header: string;
  headerPadding: string;
  brandSize: string;
  commandText: string;
  commandKey: string;
  commandMargin: string;
  commandTrigger: string;
  nameInput: string;
  saveLine: string;
  themeButton: string;
  shareText: string;
  libraryText: string;
  wordmark: string;
  dockTop: string;
  dockDisplay: string;
  toolWidth: string;
  controls: string;
  hint: string;
  badge: string;
  footerGap: string;
  welcomeTop: string;
}

function looks(h: Harness): Promise<Looks> {
  return h.page.evaluate(() => {
    const cs = (s: string) => getComputedStyle(document.querySelector(s)!);
    const shown = (s: string) => (document.querySelector(s)!.getClientRects().length > 0 ? "shown" : "hidden");
    const area = document.querySelector(".workspace-canvas")!.getBoundingClientRect();
    const ruleWidth = (el: HTMLElement) => {
      el.style.maxWidth = "none";
      const w = getComputedStyle(el).width;
      el.style.maxWidth = "";
      return w;
    };
    const controls = document.querySelector(".canvas-controls")!.getBoundingClientRect();
    const welcome = document.querySelector(".canvas-welcome")?.getBoundingClientRect();
    return {
      header: cs(".workspace-chrome").height,
      headerPadding: cs(".workspace-header").padding,
      brandSize: cs(".brand-name").fontSize,
      commandText: shown(".command-trigger > span"),
      commandKey: shown(".command-trigger > kbd"),
      commandMargin: cs(".command-trigger").marginRight,
      commandTrigger: shown(".command-trigger"),
      // The rule's own width: the column may hold the field narrower.
      nameInput: shown(".document-meta") === "shown" ? ruleWidth(document.querySelector<HTMLInputElement>(".document-meta input")!) : "hidden",
      saveLine: shown(".document-meta") === "shown" ? cs(".document-meta > span").fontSize : "hidden",
      themeButton: shown(".theme-trigger"),
      shareText: shown(".share-trigger") === "shown" ? shown(".share-trigger > span") : "hidden",
      libraryText: shown(".library-trigger > span"),
      wordmark: cs(".brand-name .brand-wordmark").width,
      dockTop: cs(".drawing-dock").top,
      dockDisplay: `${cs(".drawing-dock").display} ${cs(".drawing-dock").gridTemplateColumns.split(" ").length}`,
      toolWidth: cs('.drawing-dock .drawing-tool[aria-label="Rectangle (R)"]').width,
      controls: `${Math.round(controls.top)} from the top, ${Math.round(innerHeight - controls.bottom)} from the bottom, ${Math.round(innerWidth - controls.right)} from the right`,
      hint: shown(".footer-hint"),
      badge: shown(".local-badge"),
      footerGap: cs(".workspace-footer").columnGap,
      welcomeTop: welcome ? (((welcome.top + welcome.height / 2 - area.top) / area.height) * 100).toFixed(0) : "none",
    };
  });
}

describe("the workspace style sheet at its breakpoints", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
    await storePreferences(h, null);
    await openWorkspace(h);
  });
  after(async () => {
    await h?.close();
  });

  // [width, height, the looks that differ from the widest window's].
  const wide: Looks = {
    header: "68px",
    headerPadding: "0px 22px",
    brandSize: "19px",
    commandText: "shown",
    commandKey: "shown",
    commandMargin: "10px",
    commandTrigger: "shown",
    nameInput: "190px",
    saveLine: "10px",
    themeButton: "shown",
    shareText: "shown",
    libraryText: "shown",
    wordmark: "146px",
    dockTop: "86px",
    dockDisplay: "flex 1",
    toolWidth: "43px",
    controls: "94 from the top, 768 from the bottom, 22 from the right",
    hint: "shown",
    badge: "shown",
    footerGap: "20px",
    welcomeTop: "49",
  };
  const at1150: Partial<Looks> = { commandText: "hidden", commandKey: "hidden", commandMargin: "0px", nameInput: "150px", controls: "792 from the top, 70 from the bottom, 22 from the right" };
  const at850: Partial<Looks> = {
    ...at1150,
    headerPadding: "0px 14px",
    nameInput: "115px",
    saveLine: "8px",
    themeButton: "hidden",
    shareText: "hidden",
    wordmark: "127px",
    dockTop: "82px",
    toolWidth: "37px",
    hint: "hidden",
  };
  const at720: Partial<Looks> = { ...at850, toolWidth: "32px" };
  const at600: Partial<Looks> = {
    ...at850,
    header: "60px",
    commandTrigger: "hidden",
    nameInput: "hidden",
    saveLine: "hidden",
    libraryText: "hidden",
    wordmark: "112px",
    dockTop: "73px",
    dockDisplay: "grid 8",
    badge: "hidden",
    footerGap: "10px",
    welcomeTop: "51",
  };
  const cases: [number, number, Partial<Looks>][] = [
    [1440, 900, {}],
    [1151, 900, {}],
    [1150, 900, at1150],
    [851, 900, at1150],
    [850, 900, at850],
    [721, 900, { ...at850, toolWidth: "37px" }],
    [720, 900, at720],
    [601, 900, at720],
    [600, 900, { ...at600, toolWidth: "" }],
    [1440, 721, { controls: "94 from the top, 589 from the bottom, 22 from the right" }],
    [1440, 720, { controls: "94 from the top, 588 from the bottom, 22 from the right", welcomeTop: "55" }],
  ];
  for (const [width, height, changes] of cases) {
    test(`${width} × ${height}`, async () => {
      await h.page.setViewportSize({ width, height });
      const got = await looks(h);
      const want = { ...wide, ...changes };
      // A tool fills its grid cell in the narrowest window.
      if (want.toolWidth === "") {
        want.toolWidth = got.toolWidth;
        const cell = (width - 24 - 8 - 2) / 8;
        assert.ok(Math.abs(parseFloat(got.toolWidth) - cell) < 1.5, `a tool fills its cell: ${got.toolWidth} for ${cell}`);
      }
      assert.deepEqual(got, want);
    });
  }
});

describe("the two themes and reduced motion", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1440, height: 900 });
  });
  after(async () => {
    await h?.close();
  });

  const colours = (h: Harness) =>
    h.page.evaluate(() => {
      const cs = (s: string) => getComputedStyle(document.querySelector(s)!);
      return {
        header: cs(".workspace-header").backgroundColor,
        footer: cs(".workspace-footer").backgroundColor,
        export: [cs(".export-trigger").backgroundColor, cs(".export-trigger").opacity],
        savedDot: cs(".document-meta > span > i").backgroundColor,
        tool: cs('.drawing-tool[aria-label="Select (V)"]').color,
      };
    });

  test("the chrome takes each theme's colours; the fixed colours stay", async () => {
    await storePreferences(h, JSON.stringify({ theme: "dark" }));
    await openWorkspace(h);
    await h.page.waitForFunction(() => document.querySelector(".document-meta > span > i")?.className === "saved-dot");
    assert.deepEqual(await colours(h), {
      header: "rgb(25, 26, 31)",
      footer: "rgb(0, 0, 0)",
      export: ["rgb(180, 161, 237)", "1"],
      savedDot: "rgb(148, 189, 157)",
      tool: "rgb(214, 199, 255)",
    });
    await storePreferences(h, JSON.stringify({ theme: "light" }));
    await openWorkspace(h);
    await h.page.waitForFunction(() => document.querySelector(".document-meta > span > i")?.className === "saved-dot");
    assert.deepEqual(await colours(h), {
      header: "rgb(255, 255, 255)",
      footer: "rgb(247, 247, 249)",
      export: ["rgb(180, 161, 237)", "1"],
      savedDot: "rgb(148, 189, 157)",
      tool: "rgb(120, 96, 188)",
    });
  });

  test("with reduced motion nothing transitions or animates, the inline styles included", async () => {
    await storePreferences(h, null);
    // The start-up splash is removed soon after the start, so its style is
    // read the moment it is put into the page.
    await h.page.addInitScript(() => {
      const page = window as unknown as { splashDuration?: string };
      new MutationObserver((_, observer) => {
        const splash = document.querySelector(".startup-splash");
        if (!splash) return;
        page.splashDuration = getComputedStyle(splash).transitionDuration;
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    const durations = async () => {
      await h.page.waitForFunction(() => (window as unknown as { splashDuration?: string }).splashDuration !== undefined);
      return h.page.evaluate(() => {
        const cs = (s: string) => getComputedStyle(document.querySelector(s)!);
        return [cs(".header-actions .btn").transitionDuration, cs(".drawing-tool").transitionDuration, (window as unknown as { splashDuration: string }).splashDuration];
      });
    };
    await h.page.emulateMedia({ reducedMotion: "no-preference" });
    await openWorkspace(h);
    assert.deepEqual(await durations(), ["0.08s, 0.08s, 0.08s", "0.12s, 0.12s", "0.36s"]);
    await h.page.emulateMedia({ reducedMotion: "reduce" });
    await openWorkspace(h);
    assert.deepEqual(await durations(), ["0s", "0s", "0s"]);
    await h.page.emulateMedia({ reducedMotion: "no-preference" });
  });
});
