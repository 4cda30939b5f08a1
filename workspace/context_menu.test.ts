import assert from "node:assert/strict";
import { test } from "node:test";

import { contextMenuPlace } from "./context_menu";

test("the context menu is pulled in from the window's right and bottom edges", () => {
  assert.deepEqual(contextMenuPlace(1400, 300, 1440, 900), { left: 1220, top: 300 });
  assert.deepEqual(contextMenuPlace(300, 870, 1440, 900), { left: 300, top: 800 });
  assert.deepEqual(contextMenuPlace(100, 50, 1440, 900), { left: 100, top: 50 });
  // No lower limit in a tiny window.
  assert.deepEqual(contextMenuPlace(100, 50, 150, 80), { left: -70, top: -20 });
});
