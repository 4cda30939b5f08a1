// The drawing dock and its More popover: their items in the table's order,
// choosing tools from them, the popover's opening and closing, and the
// picture picker behind "Image / PDF".
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, openWorkspace, storePreferences } from "./workspace";

// [separator before it, title and accessible name, text under the icon,
// the engine tool it chooses].
const DOCK: [boolean, string, string, string][] = [
  [false, "Select (V)", "V", "select"],
  [true, "Rectangle (R)", "R", "rect"],
  [false, "Ellipse (C)", "C", "circle"],
  [false, "Diamond (D)", "D", "diamond"],
  [false, "Cloud bubble", "Cloud", "cloud"],
  [false, "Process arrow", "Process", "blockarrow"],
  [false, "Ribbon arrow", "Ribbon", "ribbon"],
  [true, "Arrow (A)", "A", "arrow"],
  [false, "Callout (Q)", "Q", "callout"],
  [true, "Line (L)", "L", "line"],
  [false, "Spline (S)", "S", "spline"],
  [false, "Draw (P)", "P", "pencil"],
  [true, "Text (T → X)", "T → X", "text"],
  [false, "Image / PDF (I)", "I", "image"],
  [false, "Paint bucket (B)", "B", "bucket"],
  [false, "Eraser (E)", "E", "eraser"],
];

// [label, key, engine tool] of the More popover.
const MORE: [string, string, string][] = [
  ["Triangle", "T", "triangle"],
  ["Polygon", "Y", "polygon"],
  ["N-gon", "N", "ngon"],
  ["Frame", "F", "frame"],
];

interface DockState {
  tool: string;
  // Accessible names of the buttons marked active, and of those pressed.
  active: string[];
  pressed: string[];
  moreOpen: boolean;
}

function dockState(h: Harness): Promise<DockState> {
  return h.page.evaluate(() => {
    const dock = document.querySelector(".drawing-dock")!;
    const names = (selector: string) => Array.from(dock.querySelectorAll(selector), (b) => b.getAttribute("aria-label") ?? "");
    return {
      tool: window.__qs.engine!.tool,
      active: names(".drawing-tool.active"),
      pressed: names('[aria-pressed="true"]'),
      moreOpen: dock.querySelector(".chrome-popover.more-tools") !== null,
    };
  });
}

describe("the drawing dock", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1280, height: 800 });
    await storePreferences(h, null);
  });
  after(async () => {
    await h?.close();
  });

  test("is a toolbar of the table's tools in five groups, then More", async () => {
    await openWorkspace(h);
    const got = await h.page.evaluate(() => {
      const dock = document.querySelector(".drawing-dock")!;
      return {
        role: dock.getAttribute("role"),
        label: dock.getAttribute("aria-label"),
        children: Array.from(dock.children, (el) => {
          if (!el.classList.contains("dock-item")) {
            const b = el.matches("button") ? el : null;
            return b ? ["more", b.className, b.getAttribute("title"), b.getAttribute("aria-label"), b.getAttribute("aria-expanded"), b.querySelector(".tool-key")?.textContent, b.querySelector("svg") !== null] : [el.className];
          }
          const b = el.querySelector("button")!;
          return [
            el.firstElementChild!.classList.contains("tool-sep"),
            b.className,
            b.getAttribute("title"),
            b.getAttribute("aria-label"),
            b.getAttribute("aria-pressed"),
            b.querySelector(".tool-key")!.textContent,
            b.firstElementChild!.tagName.toLowerCase(),
          ];
        }),
      };
    });
    assert.equal(got.role, "toolbar");
    assert.equal(got.label, "Drawing tools");
    const want = [
      ...DOCK.map(([sep, title, key, tool]) => [sep, tool === "select" ? "drawing-tool active" : "drawing-tool", title, title, tool === "select" ? "true" : "false", key, "svg"]),
      ["tool-sep"],
      ["more", "drawing-tool", "More drawing tools", "More drawing tools", "false", "More", true],
    ];
    assert.deepEqual(got.children, want);
    assert.deepEqual(
      await h.page.getByRole("toolbar", { name: "Drawing tools" }).getByRole("button").evaluateAll((bs) => bs.length),
      DOCK.length + 1,
    );
  });

  test("choosing each tool in the dock switches the engine's tool and marks its button alone", async () => {
    await openWorkspace(h);
    for (const [, title, , tool] of DOCK) {
      if (tool === "image") continue;
      await h.page.getByRole("button", { name: title, exact: true }).click();
      assert.deepEqual(await dockState(h), { tool, active: [title], pressed: [title], moreOpen: false }, title);
    }
  });

  test("the More popover lists the other four tools; choosing one switches the tool, closes the popover and marks More", async () => {
    await openWorkspace(h);
    const more = h.page.getByRole("button", { name: "More drawing tools" });
    for (const [label, key, tool] of MORE) {
      await more.click();
      assert.equal(await more.getAttribute("aria-expanded"), "true");
      const items = await h.page.locator(".more-tools > button").evaluateAll((bs) =>
        bs.map((b) => [b.firstElementChild!.tagName.toLowerCase(), b.textContent, b.querySelector("kbd")!.textContent]),
      );
      assert.deepEqual(
        items,
        MORE.map(([l, k]) => ["svg", l + k, k]),
      );
      await h.page.locator(".more-tools > button", { hasText: label }).click();
      assert.deepEqual(await dockState(h), { tool, active: ["More drawing tools"], pressed: [], moreOpen: false }, `${label} (${key})`);
      assert.equal(await more.getAttribute("aria-expanded"), "false");
      // The n-gon tool asks for its number of sides.
      const sides = h.page.getByRole("dialog", { name: "Polygon — number of sides" });
      assert.equal(await sides.count(), tool === "ngon" ? 1 : 0, label);
      if (tool === "ngon") await h.page.keyboard.press("Escape");
    }
    // Back in the dock, More is no longer marked.
    await h.page.getByRole("button", { name: "Select (V)" }).click();
    assert.deepEqual((await dockState(h)).active, ["Select (V)"]);
  });

  const closings: { what: string; close: () => Promise<void>; open: boolean }[] = [
    { what: "the More button again", close: () => h.page.getByRole("button", { name: "More drawing tools" }).click(), open: false },
    { what: "Escape", close: () => h.page.keyboard.press("Escape"), open: false },
    { what: "a press on the canvas", close: () => canvasMouse(h.page).click(1000, 600), open: false },
    { what: "a tool of the dock", close: () => h.page.getByRole("button", { name: "Line (L)" }).click(), open: true },
  ];
  for (const c of closings) {
    test(`${c.what} ${c.open ? "leaves the More popover open" : "closes the More popover"}`, async () => {
      await openWorkspace(h);
      await h.page.getByRole("button", { name: "More drawing tools" }).click();
      assert.equal((await dockState(h)).moreOpen, true);
      await c.close();
      assert.equal((await dockState(h)).moreOpen, c.open);
    });
  }

  test("a tool chosen in the dock while the popover is open still switches the tool", async () => {
    await openWorkspace(h);
    await h.page.getByRole("button", { name: "More drawing tools" }).click();
    await h.page.getByRole("button", { name: "Eraser (E)" }).click();
    assert.deepEqual(await dockState(h), { tool: "eraser", active: ["Eraser (E)"], pressed: ["Eraser (E)"], moreOpen: true });
  });

  test("Image / PDF opens the picture and PDF picker and leaves the tool as it was", async () => {
    await openWorkspace(h);
    await h.page.getByRole("button", { name: "Eraser (E)" }).click();
    const chooser = h.page.waitForEvent("filechooser");
    await h.page.getByRole("button", { name: "Image / PDF (I)" }).click();
    const picker = await chooser;
    assert.equal(picker.isMultiple(), true);
    const input = await picker.element().evaluate((el: Element) => [el.getAttribute("accept"), el.getAttribute("aria-label"), (el as HTMLInputElement).hidden]);
    assert.deepEqual(input, ["image/png,image/jpeg,image/gif,image/webp,image/svg+xml,image/avif,application/pdf,.pdf", "Import images or PDF", true]);
    assert.deepEqual(await dockState(h), { tool: "eraser", active: ["Eraser (E)"], pressed: ["Eraser (E)"], moreOpen: false });
    // Choosing a file inserts nothing yet and fails nowhere.
    await picker.setFiles({ name: "dot.png", mimeType: "image/png", buffer: Buffer.from("89504e470d0a1a0a", "hex") });
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), 0);
    assert.deepEqual(h.problems, []);
  });

  test("the active tool's icon is drawn in the accent of each theme, the others in the resting text colour", async () => {
    for (const [theme, active] of [
      ["dark", "rgb(214, 199, 255)"],
      ["light", "rgb(120, 96, 188)"],
    ] as const) {
      await storePreferences(h, JSON.stringify({ theme }));
      await openWorkspace(h);
      const strokes = await h.page.evaluate(() =>
        Array.from(document.querySelectorAll(".drawing-dock .drawing-tool"), (b) => [b.classList.contains("active"), getComputedStyle(b.querySelector("svg")!).stroke]),
      );
      const resting = await h.page.evaluate(() => {
        const probe = document.createElement("span");
        probe.style.color = "var(--text-secondary)";
        document.body.append(probe);
        const colour = getComputedStyle(probe).color;
        probe.remove();
        return colour;
      });
      assert.deepEqual(
        strokes,
        strokes.map(([on]) => [on, on ? active : resting]),
        theme,
      );
    }
    await storePreferences(h, null);
  });
});
