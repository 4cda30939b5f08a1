// The page's tool table and the engine's name the same tools.
import assert from "node:assert/strict";
import { before, describe, test } from "node:test";

import { toolTable } from "./tools";
import { engineMissingReason, loadEngineInNode } from "./engine/node_module";
import type { EngineModule } from "./engine/types";

const skip = engineMissingReason() || false;

describe("the tool tables", () => {
  let engine: EngineModule;
  before(async () => {
    if (!skip) engine = await loadEngineInNode();
  });

  test("every engine tool of the page is the engine's, and every engine tool is on the page", { skip }, () => {
    // `image` opens the picture picker and never reaches the engine.
    const page = toolTable.map((t) => t.id as string).filter((id) => id !== "image");
    assert.deepEqual([...page].sort(), [...engine.toolNames()].sort());
    assert.equal(new Set(page).size, page.length);
  });
});
