// The root's texts that depend on a number.
import assert from "node:assert/strict";
import { test } from "node:test";

import { unshownElementsText } from "./root_state";

test("the toast after a load with records that could not be shown counts them", () => {
  assert.equal(unshownElementsText(1), "1 element could not be shown. It is kept in the scene.");
  assert.equal(unshownElementsText(2), "2 elements could not be shown. They are kept in the scene.");
  assert.equal(unshownElementsText(31), "31 elements could not be shown. They are kept in the scene.");
});
