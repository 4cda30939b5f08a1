// Inserting a starter: the tool, the engine, the library and the toast.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { addStarter } from "./library";

function host(viewOnly = false) {
  const calls: string[] = [];
  const engine = {
    viewOnly: false,
    insertStarter: (id: string, colour?: string) => calls.push(`insert ${id} ${colour ?? "-"}`),
  } as unknown as DrawingEngine;
  return {
    calls,
    host: {
      engine,
      viewOnly,
      selectTool: (id: string) => calls.push(`tool ${id}`),
      closeLibrary: () => calls.push("close"),
      showToast: (t: string) => calls.push(`toast ${t}`),
    },
  };
}

describe("addStarter", () => {
  test("picks the select tool, inserts, closes the library and tells which kind was added", () => {
    const cases: [string, string | undefined, string][] = [
      ["kanban", undefined, "Starter added \u2014 make it yours"],
      ["note", "#b5d6c3", "Sticky added \u2014 double-click to edit"],
      ["note", undefined, "Sticky added \u2014 double-click to edit"],
    ];
    for (const [id, colour, toast] of cases) {
      const h = host();
      addStarter(h.host, id, colour);
      assert.deepEqual(h.calls, ["tool select", `insert ${id} ${colour ?? "-"}`, "close", `toast ${toast}`]);
    }
  });

  test("does nothing in the read-only view or without an engine", () => {
    const h = host(true);
    addStarter(h.host, "flow");
    addStarter({ ...h.host, viewOnly: false, engine: null }, "flow");
    assert.deepEqual(h.calls, []);
  });
});
