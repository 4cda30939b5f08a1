// The tool table, the dock's order and groups, and the More popover.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { icons } from "./ui/icons";
import { dockKeyText, dockSeparators, dockTools, moreToolsOf, moreTools, toolTable, toolTitle, type ToolEntry } from "./tools";

describe("the tool table", () => {
  test("holds the twenty tools in order, with their keys, labels and icons", () => {
    const rows = toolTable.map((r) => [r.id, r.key, r.label, r.icon].join(" | "));
    assert.deepEqual(rows, [
      "select | V | Select | select",
      "rect | R | Rectangle | rect",
      "circle | C | Ellipse | circle",
      "diamond | D | Diamond | diamond",
      "arrow | A | Arrow | arrow",
      "callout | Q | Callout | callout",
      "line | L | Line | line",
      "pencil | P | Draw | pencil",
      "text | T \u2192 X | Text | text",
      "image | I | Image / PDF | image",
      "eraser | E | Eraser | eraser",
      "spline | S | Spline | spline",
      "triangle | T | Triangle | triangle",
      "polygon | Y | Polygon | polygon",
      "ngon | N | N-gon | ngon",
      "frame | F | Frame | frame",
      "cloud | \u2014 | Cloud bubble | cloud",
      "blockarrow | \u2014 | Process arrow | blockarrow",
      "ribbon | \u2014 | Ribbon arrow | ribbon",
      "bucket | B | Paint bucket | paintBucket",
    ]);
  });

  test("names only icons of the icon table", () => {
    assert.deepEqual(
      toolTable.filter((r) => !(r.icon in icons)).map((r) => r.id),
      [],
    );
  });

  const titles: [string, string][] = [
    ["select", "Select (V)"],
    ["rect", "Rectangle (R)"],
    ["text", "Text (T \u2192 X)"],
    ["image", "Image / PDF (I)"],
    ["cloud", "Cloud bubble"],
    ["blockarrow", "Process arrow"],
    ["ribbon", "Ribbon arrow"],
    ["bucket", "Paint bucket (B)"],
  ];
  for (const [id, want] of titles) {
    test(`the title of ${id} is "${want}"`, () => {
      assert.equal(toolTitle(toolTable.find((r) => r.id === id)!), want);
    });
  }
});

describe("the drawing dock", () => {
  test("shows sixteen tools in five groups", () => {
    const groups: string[][] = [];
    dockTools().forEach((row, n) => {
      if (n === 0 || dockSeparators.includes(n)) groups.push([]);
      groups.at(-1)!.push(row.id);
    });
    assert.deepEqual(groups, [
      ["select"],
      ["rect", "circle", "diamond", "cloud", "blockarrow", "ribbon"],
      ["arrow", "callout"],
      ["line", "spline", "pencil"],
      ["text", "image", "bucket", "eraser"],
    ]);
  });

  test("shows each tool's key, or a caption for the three without one", () => {
    assert.deepEqual(
      dockTools().map(dockKeyText),
      ["V", "R", "C", "D", "Cloud", "Process", "Ribbon", "A", "Q", "L", "S", "P", "T \u2192 X", "I", "B", "E"],
    );
  });

  test("the More popover lists the other tools in table order", () => {
    assert.deepEqual(
      moreTools.map((r) => [r.id, r.key]),
      [
        ["triangle", "T"],
        ["polygon", "Y"],
        ["ngon", "N"],
        ["frame", "F"],
      ],
    );
  });

  test("a row added to the table without a dock place goes to the More popover at its table place", () => {
    const lasso = { id: "lasso", key: "—", label: "Lasso", icon: "select" } as unknown as ToolEntry;
    // Right after the triangle.
    const table = [...toolTable.slice(0, 13), lasso, ...toolTable.slice(13)];
    assert.deepEqual(
      moreToolsOf(table).map((r) => r.id),
      ["triangle", "lasso", "polygon", "ngon", "frame"],
    );
    assert.ok(!dockTools(table).includes(lasso), "the dock does not show it");
  });
});
