// What the property rows show and which rows stand in the body.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { emptySnapshot, selectionKinds, shownValues, visibleRows, type ComparedValues, type FirstProps, type RowContext, type SelectionSnapshot } from "./shown";

const toolMode = (tool: string, compact = true, polygonMode = "freedraw"): RowContext => ({
  tool,
  compact,
  kinds: [],
  selectionCount: 0,
  single: null,
  layoutTargets: 0,
  polygonMode,
});

const selected = (kinds: string[], count = kinds.length, extra: Partial<RowContext> = {}): RowContext => ({
  tool: "select",
  compact: false,
  kinds,
  selectionCount: count,
  single: count === 1 ? { kind: kinds[0] ?? "", label: false, canLabel: false } : null,
  layoutTargets: count,
  polygonMode: "freedraw",
  ...extra,
});

describe("selectionKinds", () => {
  test("each kind once, in element order, the type name standing in for a missing kind", () => {
    assert.deepEqual(selectionKinds([{ qsKind: "rect", type: "rect" }, { qsKind: "", type: "path" }, { qsKind: "rect", type: "rect" }, { type: "i-text" }, { qsKind: "arrow", type: "group" }]), [
      "rect",
      "path",
      "i-text",
      "arrow",
    ]);
    assert.deepEqual(selectionKinds([]), []);
  });
});

describe("the tool strip by tool", () => {
  const basic = ["color", "weight", "style", "sloppiness", "opacity"];
  const table: [string, string[]][] = [
    ...["rect", "circle", "triangle", "diamond", "line", "pencil", "frame", "eraser"].map((t): [string, string[]] => [t, basic]),
    ["polygon", ["color", "weight", "style", "sloppiness", "opacity", "polygonMode"]],
    ["ngon", ["color", "weight", "style", "sloppiness", "opacity", "sides"]],
    ["spline", ["color", "weight", "style", "sloppiness", "opacity", "smoothing"]],
    ...["cloud", "blockarrow", "ribbon"].map((t): [string, string[]] => [t, ["color", "diagram", "weight", "style", "sloppiness", "opacity"]]),
    ["arrow", ["color", "weight", "style", "route", "sloppiness", "opacity"]],
    ["text", ["textBox", "color", "weight", "sloppiness", "opacity", "lettering", "height"]],
    ["callout", ["calloutShape", "textBox", "color", "weight", "style", "sloppiness", "opacity", "lettering", "height"]],
    ["bucket", ["color", "fill", "bucketHint", "opacity"]],
    ["select", ["hint"]],
  ];
  for (const [tool, rows] of table) test(tool, () => assert.deepEqual(visibleRows(toolMode(tool)), rows));
  test("an equal-sided polygon also asks for its sides", () => {
    assert.deepEqual(visibleRows(toolMode("polygon", true, "equilateral")).slice(-2), ["polygonMode", "sides"]);
  });
});

describe("the panel's rows for a selection", () => {
  const cases: { what: string; ctx: RowContext; want: string[] }[] = [
    {
      what: "one rectangle",
      ctx: selected(["rect"]),
      want: ["color", "fill", "weight", "style", "sloppiness", "opacity", "edges", "saveBlock", "count"],
    },
    {
      what: "a text first hides Style even beside outlined shapes",
      ctx: selected(["text", "rect"]),
      want: ["textBox", "color", "fill", "weight", "sloppiness", "opacity", "lettering", "height", "edges", "saveBlock", "count", "align"],
    },
    {
      what: "a rectangle first with a cloud: no diagram options",
      ctx: selected(["rect", "cloud"]),
      want: ["color", "fill", "weight", "style", "sloppiness", "opacity", "edges", "saveBlock", "count", "align"],
    },
    {
      what: "a cloud first shows its options",
      ctx: selected(["cloud"]),
      want: ["color", "fill", "diagram", "weight", "style", "sloppiness", "opacity", "saveBlock", "count"],
    },
    {
      what: "an arrow: route and caps, and it can be labelled",
      ctx: selected(["arrow"], 1, { single: { kind: "arrow", label: false, canLabel: true } }),
      want: ["color", "weight", "style", "route", "caps", "sloppiness", "opacity", "labelEdit", "saveBlock", "count"],
    },
    {
      what: "an attached label: detach, no add",
      ctx: selected(["text"], 1, { single: { kind: "text", label: true, canLabel: false } }),
      want: ["textBox", "color", "weight", "sloppiness", "opacity", "lettering", "height", "labelDetach", "saveBlock", "count"],
    },
    {
      what: "one frame",
      ctx: selected(["frame"]),
      want: ["color", "weight", "style", "sloppiness", "frame", "opacity", "saveBlock", "count"],
    },
    {
      what: "pictures",
      ctx: selected(["image"], 2),
      want: ["color", "weight", "style", "sloppiness", "image", "opacity", "saveBlock", "count", "align"],
    },
    {
      what: "three layout targets space and align",
      ctx: selected(["circle"], 3),
      want: ["color", "fill", "weight", "style", "sloppiness", "opacity", "saveBlock", "count", "spacing", "align"],
    },
    {
      what: "only connectors and labels: no layout rows",
      ctx: selected(["arrow", "text"], 2, { layoutTargets: 0 }),
      want: ["textBox", "color", "weight", "style", "route", "caps", "sloppiness", "opacity", "lettering", "height", "saveBlock", "count"],
    },
  ];
  for (const c of cases) test(c.what, () => assert.deepEqual(visibleRows(c.ctx), c.want));
});

const drawing = { stroke: "#f0f0f4", strokeWidth: 3, opacity: 1, lineStyle: "solid", fill: "#b4a1ed", fillHatch: "solid", sloppiness: 1, cornerRadius: 6, font: "field", fontSize: 16, arrowRoute: "straight", arrowStartCap: "none", arrowEndCap: "open" };

function first(over: Partial<FirstProps> = {}): FirstProps {
  return { stroke: "#ff0000", strokeWidth: 6, dash: null, opacity: 0.5, textFill: null, hasFill: false, patternFill: false, fill: "transparent", fillColor: null, fillHatch: null, level: null, ...over };
}
// The compared values of elements given as [colour, fill, weight, opacity,
// dash, height], as the engine reports them.
function compared(elements: unknown[][]): ComparedValues {
  const column = (i: number) => {
    const out: unknown[] = [];
    for (const e of elements) if (out.length === 0 || (out.length === 1 && JSON.stringify(out[0]) !== JSON.stringify(e[i]))) out.push(e[i]);
    return out;
  };
  return { colour: column(0), fill: column(1), weight: column(2), opacity: column(3), dash: column(4), height: column(5) };
}

function snapshot(over: Partial<SelectionSnapshot> = {}): SelectionSnapshot {
  return { ...emptySnapshot, count: 1, kinds: ["rect"], compared: compared([["#ff0000", "transparent", 6, 0.5, null, null]]), first: first(), ...over };
}

describe("shown values", () => {
  test("tool mode shows the drawing style and nothing varies", () => {
    const s = shownValues(emptySnapshot, drawing);
    assert.deepEqual(s.style, drawing);
    assert.equal(s.sloppiness, 1);
    assert.equal(Object.values(s.varies).some(Boolean), false);
  });
  test("an element without a stored level shows Clean and its own stroke, width and opacity", () => {
    const s = shownValues(snapshot(), drawing);
    assert.equal(s.sloppiness, 0);
    assert.equal(s.style.stroke, "#ff0000");
    assert.equal(s.style.strokeWidth, 6);
    assert.equal(s.style.opacity, 0.5);
    assert.equal(s.style.fill, "none");
    assert.equal(s.style.fillHatch, "none");
    assert.equal(s.cornerRadius, 6);
  });
  test("fills: recorded colour and hatch, plain colour, pattern without records", () => {
    const cases: { f: Partial<FirstProps>; fill: unknown; hatch: unknown }[] = [
      { f: { hasFill: true, fill: "#00ff00", fillColor: "#123456", fillHatch: "brick", patternFill: true }, fill: "#123456", hatch: "brick" },
      { f: { hasFill: true, fill: "#00ff00" }, fill: "#00ff00", hatch: "solid" },
      { f: { hasFill: true, fill: null, patternFill: true }, fill: "#b4a1ed", hatch: "diagonal" },
    ];
    for (const c of cases) {
      const s = shownValues(snapshot({ first: first(c.f) }), drawing);
      assert.deepEqual([s.style.fill, s.style.fillHatch], [c.fill, c.hatch], JSON.stringify(c.f));
    }
  });
  test("a text shows its colour, size, lettering level and its box's weight and dash", () => {
    const s = shownValues(
      snapshot({
        first: first({ level: 2 }),
        text: { fill: "#00aa00", fontSize: 33, font: "scribble", roughness: 1, background: false, box: { weight: 10, dash: [14, 9], shape: "oval" } },
      }),
      drawing,
    );
    assert.equal(s.style.stroke, "#00aa00");
    assert.equal(s.style.fontSize, 33);
    assert.equal(s.sloppiness, 1);
    assert.equal(s.style.strokeWidth, 10);
    assert.equal(s.style.lineStyle, "dashed");
    assert.equal(s.calloutShape, "oval");
    assert.equal(s.font, "scribble");
  });
  test("an arrow shows its own caps, and the drawing style's route when it has none", () => {
    const s = shownValues(snapshot({ arrow: { startCap: "dot", endCap: "closed" } }), drawing);
    assert.deepEqual([s.startCap, s.endCap, s.route], ["dot", "closed", "straight"]);
  });
  test("varies: two colours of texts vary, a text and a rectangle of the same colour do not", () => {
    const twoTexts = shownValues(
      snapshot({
        compared: compared([
          ["#111111", "#111111", 1, 1, null, 16],
          ["#222222", "#222222", 1, 1, null, 16],
        ]),
      }),
      drawing,
    );
    assert.equal(twoTexts.varies.colour, true);
    assert.equal(twoTexts.varies.height, false);
    const same = shownValues(
      snapshot({
        compared: compared([
          ["#111111", "#111111", 1, 1, null, 16],
          ["#111111", "transparent", 1, 1, null, null],
        ]),
      }),
      drawing,
    );
    assert.equal(same.varies.colour, false);
    assert.equal(same.varies.fill, true);
    assert.equal(same.varies.height, true);
  });
});
