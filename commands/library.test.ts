// The starter library: what the panel shows for a tab and a search, and
// inserting a starter (the tool, the engine, the library and the toast).
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { SavedBlock } from "./blocks";
import { addStarter, libraryView, type LibraryTab } from "./library";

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

describe("libraryView", () => {
  const block = (name: string): SavedBlock => ({ id: name.padEnd(10, "-"), name, created: 0, objects: [] });
  const blocks = [block("Login Form"), block("header"), block("flowchart bit")];
  const ALL = ["flow", "brainstorm", "kanban", "weekly", "wireframe", "note", "gantt", "decision"];
  type Want = { section: boolean; blocks: string[]; starters: string[]; empty: boolean };
  const cases: [LibraryTab, string, readonly SavedBlock[], Want][] = [
    ["All", "", [], { section: true, blocks: [], starters: ALL, empty: false }],
    ["All", "", blocks, { section: true, blocks: ["Login Form", "header", "flowchart bit"], starters: ALL, empty: false }],
    ["My blocks", "", blocks, { section: true, blocks: ["Login Form", "header", "flowchart bit"], starters: [], empty: false }],
    ["My blocks", "zzz", blocks, { section: true, blocks: [], starters: [], empty: false }],
    ["Diagram", "", blocks, { section: false, blocks: [], starters: ["flow", "decision"], empty: false }],
    ["Brainstorm", "", blocks, { section: false, blocks: [], starters: ["brainstorm", "note"], empty: false }],
    ["Planning", "", blocks, { section: false, blocks: [], starters: ["kanban", "weekly", "gantt"], empty: false }],
    ["Design", "", blocks, { section: false, blocks: [], starters: ["wireframe"], empty: false }],
    ["Design", "kanban", blocks, { section: false, blocks: [], starters: [], empty: true }],
    ["All", "FLOW", blocks, { section: true, blocks: ["flowchart bit"], starters: ["flow"], empty: false }],
    // Name, category and description are joined by single spaces.
    ["All", "flow diagram", [], { section: true, blocks: [], starters: ["flow"], empty: false }],
    ["All", "planning", [], { section: true, blocks: [], starters: ["kanban", "weekly", "gantt"], empty: false }],
    // The search is not trimmed: one space finds every starter and the
    // blocks whose names hold a space.
    ["All", " ", blocks, { section: true, blocks: ["Login Form", "flowchart bit"], starters: ALL, empty: false }],
    ["All", "login", blocks, { section: true, blocks: ["Login Form"], starters: [], empty: false }],
    ["All", "nothing at all", blocks, { section: true, blocks: [], starters: [], empty: true }],
  ];
  for (const [tab, search, list, want] of cases) {
    test(`${tab}, "${search}", ${list.length} blocks`, () => {
      const got = libraryView(list, tab, search);
      assert.deepEqual(
        { section: got.blocksSection, blocks: got.blocks.map((b) => b.name), starters: got.starters.map((s) => s.id), empty: got.empty },
        want,
      );
    });
  }
});
