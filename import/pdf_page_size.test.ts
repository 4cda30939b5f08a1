import assert from "node:assert/strict";
import { test } from "node:test";

import { pageRaster } from "./pdf_page_size";

test("pages are drawn at most 3000 pixels long and at most at twice their size in points", () => {
  // [width, height (points), longest side, pixels wide, pixels high]
  const cases: [number, number, number, number, number][] = [
    [612, 792, 3000, 1224, 1584], // US Letter: twice its points
    [4000, 3000, 3000, 3000, 2250],
    [612, 792, 480, 371, 480], // the preview of a Letter page
    [792, 612, 480, 480, 371],
    [595.28, 841.89, 3000, 1191, 1684], // A4
    [14400, 14400, 3000, 3000, 3000], // the largest page a PDF may have
    [300, 7000, 3000, 129, 3000],
    [1000, 333, 480, 480, 160],
    [20, 10, 3000, 40, 20],
    [14400, 1, 3000, 3000, 1],
  ];
  for (const [w, h, longest, width, height] of cases) {
    const got = pageRaster(w, h, longest);
    assert.deepEqual([got.width, got.height], [width, height], `${w} x ${h} at ${longest}`);
    assert.ok(got.scale <= 2 && Math.max(got.width, got.height) <= longest);
  }
  assert.equal(pageRaster(612, 792).scale, 2);
  assert.equal(pageRaster(4000, 3000).scale, 0.75);
});
