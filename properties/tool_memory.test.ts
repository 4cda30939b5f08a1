// The per-tool style memory and the recent colours.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { ToolId } from "../workspace/ui";
import { rememberedStyleKeys } from "./tables";
import { createToolMemory, nextRecentColors, rememberColour, selectTool, type ToolMemoryHost } from "./tool_memory";

describe("nextRecentColors", () => {
  const cases: { what: string; list: string[]; colour: string; want: string[] | null }[] = [
    { what: "capitals of a listed colour", list: ["#aabbcc", "#111111"], colour: "#AABBCC", want: ["#aabbcc", "#111111"] },
    { what: "a sixth colour drops the oldest", list: ["#000001", "#000002", "#000003", "#000004", "#000005"], colour: "#000006", want: ["#000006", "#000001", "#000002", "#000003", "#000004"] },
    { what: "the third moves to the front", list: ["#000001", "#000002", "#000003"], colour: "#000003", want: ["#000003", "#000001", "#000002"] },
    { what: "no hex text", list: ["#000001"], colour: "none", want: null },
  ];
  for (const c of cases) test(c.what, () => assert.deepEqual(nextRecentColors(c.list, c.colour), c.want));
});

// An engine as far as the memory reaches it: its style, tool and paper.
function fakeEngine(background = "quilora") {
  const calls: Record<string, unknown>[] = [];
  const e = {
    style: { stroke: "#f0f0f4", strokeWidth: 3, lineStyle: "solid", opacity: 1, font: "field", fontSize: 16, sloppiness: 1, arrowStartCap: "none", arrowEndCap: "open", arrowRoute: "straight", calloutShape: "rectangle", textFrame: false, textMask: false, textMaskColor: "#000000", fill: "none", fillHatch: "none" } as Record<string, unknown>,
    tool: "select",
    viewOnly: false,
    background,
    colourUsed: (_c: string) => {},
    selectObjects: (_i: number[]) => {},
    setStyle(partial: Record<string, unknown>) {
      calls.push(partial);
      Object.assign(e.style, partial);
      for (const k of ["stroke", "fill"]) {
        const v = partial[k];
        if (typeof v === "string" && v.startsWith("#")) e.colourUsed(v);
      }
    },
    setTool(id: string) {
      e.tool = id;
    },
  };
  return { e, calls };
}

type Prefs = { toolPrefs: Record<string, Record<string, unknown>>; recentColors: string[]; other: number };

function host(engine: ReturnType<typeof fakeEngine>["e"]) {
  let record: Prefs = { toolPrefs: {}, recentColors: [], other: 7 };
  let writes = 0;
  const h: ToolMemoryHost<Prefs> = {
    engine: engine as unknown as DrawingEngine,
    memory: createToolMemory(),
    changePreferences: (change) => {
      record = change(record);
      writes++;
    },
  };
  engine.colourUsed = (c) => rememberColour(h, c);
  return { h, get record() { return record; }, get writes() { return writes; } };
}

describe("selectTool", () => {
  test("each tool gets its own style back", () => {
    const { e } = fakeEngine();
    const m = host(e);
    selectTool(m.h, "rect");
    e.setStyle({ stroke: "#ff0000" });
    selectTool(m.h, "pencil");
    e.setStyle({ strokeWidth: 10 });
    selectTool(m.h, "rect");
    assert.equal(e.style.stroke, "#ff0000");
    assert.equal(e.style.strokeWidth, 3);
    selectTool(m.h, "pencil");
    assert.equal(e.style.strokeWidth, 10);
    assert.equal(e.tool, "pencil");
  });
  test("the entries hold exactly the remembered keys, and other preferences stay", () => {
    const { e } = fakeEngine();
    const m = host(e);
    selectTool(m.h, "rect");
    selectTool(m.h, "circle");
    assert.deepEqual(Object.keys(m.record.toolPrefs).sort(), ["rect", "select"]);
    assert.deepEqual(Object.keys(m.record.toolPrefs.rect ?? {}), [...rememberedStyleKeys]);
    assert.equal(m.record.other, 7);
  });
  test("a fill is shared by all tools", () => {
    const { e } = fakeEngine();
    const m = host(e);
    selectTool(m.h, "rect");
    e.setStyle({ fill: "#00ff00", fillHatch: "solid" });
    selectTool(m.h, "circle");
    selectTool(m.h, "rect");
    assert.equal(e.style.fill, "#00ff00");
  });
  test("a first callout draws with a frame and a mask in the paper's colour", () => {
    for (const [paper, colour] of [["white", "#ffffff"], ["quilora", "#000000"]] as const) {
      const { e, calls } = fakeEngine(paper);
      const m = host(e);
      selectTool(m.h, "callout");
      assert.deepEqual(calls.at(-1), { textFrame: true, textMask: true, textMaskColor: colour });
      e.setStyle({ textFrame: false });
      selectTool(m.h, "rect");
      calls.length = 0;
      selectTool(m.h, "callout");
      assert.equal(e.style.textFrame, false, "the callout's own entry wins the second time");
    }
  });
  test("colour uses while a style comes back leave the recent colours as they were", () => {
    const { e } = fakeEngine();
    const m = host(e);
    selectTool(m.h, "rect");
    e.setStyle({ stroke: "#ff0000" });
    e.setStyle({ stroke: "#00ff00" });
    selectTool(m.h, "pencil");
    selectTool(m.h, "rect");
    assert.deepEqual(m.record.recentColors, ["#00ff00", "#ff0000"]);
    assert.ok(m.record.toolPrefs.rect, "the tool memory survives the colour updates");
  });
  test("the read-only view changes neither tool nor memory", () => {
    const { e } = fakeEngine();
    e.viewOnly = true;
    const m = host(e);
    selectTool(m.h, "rect" as ToolId);
    assert.equal(e.tool, "select");
    assert.equal(m.writes, 0);
  });
});
