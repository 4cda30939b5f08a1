// The icon table: its names, its one frame, and drawings without colours
// of their own.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { VNode } from "preact";

import { Icon, icons } from "./icons";

type Props = Record<string, unknown> & { children?: unknown };

// The shape elements of a drawing, in order.
function shapes(drawing: VNode): VNode<Props>[] {
  const children = (drawing.props as Props).children;
  return ([] as unknown[]).concat(children).flat(Infinity) as VNode<Props>[];
}

const NAMES = [
  "callout", "cloud", "blockarrow", "ribbon", "search", "library", "sliders", "keyboard", "fit", "minus", "select", "pencil",
  "line", "spline", "arrow", "rect", "circle", "triangle", "diamond", "polygon", "ngon", "text", "eraser", "undo", "redo",
  "export", "gridDot", "link", "unlink", "share", "frame", "home", "import", "scenes", "plus", "dots", "sun", "moon", "magnet",
  "image", "paintBucket", "external", "close", "trash",
];

describe("the icon table", () => {
  test("holds every named drawing", () => {
    assert.deepEqual(Object.keys(icons).sort(), [...NAMES].sort());
  });

  test("every drawing is framed by Icon at the default size and holds outlines only", () => {
    for (const [name, drawing] of Object.entries(icons)) {
      assert.equal(drawing.type, Icon, name);
      assert.equal((drawing.props as Props).size, undefined, `${name} takes the frame's size`);
      const parts = shapes(drawing);
      assert.ok(parts.length > 0, `${name} draws something`);
      for (const part of parts) {
        assert.ok(["rect", "circle", "path"].includes(part.type as string), `${name}: ${String(part.type)}`);
        assert.ok(!("fill" in part.props) && !("stroke" in part.props), `${name} has no colour of its own`);
      }
    }
  });

  test("the frame draws a 24-unit picture in the text colour", () => {
    const frame = Icon({ children: null }) as VNode<Props>;
    const { children: _, ...props } = frame.props;
    assert.equal(frame.type, "svg");
    assert.deepEqual(props, {
      width: 17,
      height: 17,
      viewBox: "0 0 24 24",
      fill: "none",
      stroke: "currentColor",
      "stroke-width": "1.7",
      "stroke-linecap": "round",
      "stroke-linejoin": "round",
      "aria-hidden": "true",
      focusable: "false",
    });
    assert.equal((Icon({ children: null, size: 30 }) as VNode<Props>).props.width, 30);
  });

  test("the grid setting is nine dots, row by row", () => {
    const dots = shapes(icons.gridDot).map((c) => [c.type, c.props.cx, c.props.cy, c.props.r].join(" "));
    const want = [7, 12, 17].flatMap((y) => [7, 12, 17].map((x) => `circle ${x} ${y} 1.3`));
    assert.deepEqual(dots, want);
  });

  test("the keyboard's keys are eight segments 0.01 long, and a space bar", () => {
    const d = shapes(icons.keyboard)[1]!.props.d as string;
    const segments = d.split("M").filter(Boolean);
    assert.deepEqual(segments.slice(0, 8).map((s) => s.split("h")[1]), Array(8).fill(".01"));
    assert.equal(segments[8], "8 16h8");
  });
});
