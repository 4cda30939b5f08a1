// The status bar's texts: the tool hint, the zoom read-out and the count.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { countText, footerHint, zoomText } from "./footer";
import { toolTable } from "./tools";

describe("the status bar", () => {
  test("the hint follows the tool, the bucket's outranking a selection", () => {
    const shapes = "Drag to draw · Shift to constrain";
    const want: Record<string, string> = {
      bucket: "Click inside a closed shape or loop · Ctrl + Z to undo",
      select: "Hold Space + drag to move around",
      pencil: "Let your thoughts wander. Drag to draw.",
      line: "Click to place points · Enter to finish",
      spline: "Click to place points · Enter to finish",
      polygon: "Click to place points · Enter to finish",
      arrow: "Click the arrowhead first, then the tail · connect to shapes",
      callout: "Click the arrow tip, then the text location · type directly on the canvas",
      text: "Click anywhere to start writing",
    };
    for (const tool of ["rect", "circle", "triangle", "diamond", "cloud", "blockarrow", "ribbon", "frame", "ngon", "eraser"]) want[tool] = shapes;
    for (const row of toolTable) if (row.id !== "image") assert.ok(row.id in want, `a hint for ${row.id}`);
    for (const [tool, text] of Object.entries(want)) assert.equal(footerHint(tool, false), text, tool);
    const selected = "Drag to move · handles to resize · double-click notes to edit";
    for (const tool of Object.keys(want)) assert.equal(footerHint(tool, true), tool === "bucket" ? want.bucket : selected, `${tool} with a selection`);
  });

  test("the zoom reads in whole percent, halves upward", () => {
    const cases: [number, string][] = [
      [1, "100%"],
      [1.2, "120%"],
      [1.2 * 1.2, "144%"],
      [1 / 1.2, "83%"],
      [20, "2000%"],
      [0.05, "5%"],
      [0.125, "13%"],
    ];
    for (const [zoom, text] of cases) assert.equal(zoomText(zoom), text, String(zoom));
  });

  test("one element, every other number of elements", () => {
    assert.deepEqual([0, 1, 2, 12].map(countText), ["0 elements", "1 element", "2 elements", "12 elements"]);
  });
});
