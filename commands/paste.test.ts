// The workspace's paste event: files, our own clipboard, and what is not
// ours or not for the workspace.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { handleWorkspacePaste, type PasteHost } from "./paste";

function host(silenced = false, editable = true) {
  const calls: string[] = [];
  const h: PasteHost = {
    silenced: () => silenced,
    editable: () => editable,
    insertFiles: (files) => calls.push(`files ${files.length}`),
    paste: () => calls.push("paste"),
  };
  return { calls, h };
}

function pasteEvent(files: unknown[], target: unknown = null) {
  let prevented = false;
  const event = {
    defaultPrevented: false,
    target,
    clipboardData: { files, getData: () => "foreign text" },
    preventDefault: () => {
      prevented = true;
    },
  } as unknown as ClipboardEvent;
  return { event, prevented: () => prevented };
}

describe("the workspace paste", () => {
  test("files go to media intake, anything else to the engine's own clipboard", () => {
    const cases: [unknown[], string[]][] = [
      [[{ name: "a.png" }, { name: "b.pdf" }], ["files 2"]],
      [[], ["paste"]],
    ];
    for (const [files, want] of cases) {
      const { calls, h } = host();
      const p = pasteEvent(files);
      handleWorkspacePaste(p.event, h);
      assert.deepEqual(calls, want);
      assert.equal(p.prevented(), true);
    }
  });

  test("fields, dialogs and a scene that cannot be edited keep the paste", () => {
    const field = { closest: (s: string) => (s.includes("textarea") ? {} : null), isContentEditable: false };
    const cases: [boolean, boolean, unknown][] = [
      [true, true, null],
      [false, false, null],
      [false, true, field],
    ];
    for (const [silenced, editable, target] of cases) {
      const { calls, h } = host(silenced, editable);
      const p = pasteEvent([], target);
      handleWorkspacePaste(p.event, h);
      assert.deepEqual(calls, []);
      assert.equal(p.prevented(), false);
    }
  });
});
