// The workspace key map: which keys reach which handler, and when it keeps
// silent.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { handleWorkspaceKeyDown, type KeyMapHost } from "./key_map";

function recorder(silenced = false) {
  const calls: string[] = [];
  const host: KeyMapHost = {
    silenced: () => silenced,
    zoom: () => 2,
    chooseTool: (id) => calls.push(`tool ${id}`),
    undo: () => calls.push("undo"),
    redo: () => calls.push("redo"),
    setZoom: (f) => calls.push(`zoom ${f.toFixed(3)}`),
    resetZoom: () => calls.push("reset"),
    fitAll: () => calls.push("fit"),
    cycleGrid: () => calls.push("grid"),
    toggleLooseSnap: () => calls.push("snap"),
    saveSketchFile: () => calls.push("save"),
    openSketchFile: () => calls.push("open"),
    openExport: (mode) => calls.push(`export ${mode ?? "last"}`),
    copyPng: () => calls.push("copy png"),
  };
  return { calls, host };
}

interface KeyInit {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  target?: unknown;
}

function press(host: KeyMapHost, init: KeyInit, now = 0): boolean {
  let prevented = false;
  const event = {
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    target: null,
    defaultPrevented: false,
    ...init,
    preventDefault: () => {
      prevented = true;
    },
  } as unknown as KeyboardEvent;
  handleWorkspaceKeyDown(event, host, now);
  return prevented;
}

describe("the workspace key map", () => {
  test("binds the command keys with Ctrl or Cmd alike", () => {
    const cases: [KeyInit, string][] = [
      [{ key: "z", ctrlKey: true }, "undo"],
      [{ key: "z", metaKey: true }, "undo"],
      [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
      [{ key: "y", ctrlKey: true }, "redo"],
      [{ key: "s", ctrlKey: true }, "save"],
      [{ key: "s", metaKey: true }, "save"],
      [{ key: "o", ctrlKey: true }, "open"],
      [{ key: "0", ctrlKey: true }, "reset"],
      [{ key: "=", ctrlKey: true }, "zoom 2.400"],
      [{ key: "+", metaKey: true, shiftKey: true }, "zoom 2.400"],
      [{ key: "-", ctrlKey: true }, "zoom 1.667"],
      [{ key: "H", ctrlKey: true, shiftKey: true }, "fit"],
      [{ key: "g" }, "grid"],
      [{ key: "m" }, "snap"],
      [{ key: "n" }, "tool ngon"],
      [{ key: "R" }, "tool rect"],
    ];
    for (const [init, want] of cases) {
      const { calls, host } = recorder();
      assert.equal(press(host, init), true, JSON.stringify(init));
      assert.deepEqual(calls, [want], JSON.stringify(init));
    }
  });

  test("export, print and the picture on the clipboard", () => {
    const cases: [KeyInit, string[]][] = [
      [{ key: "E", ctrlKey: true, shiftKey: true }, ["export last"]],
      [{ key: "E", metaKey: true, shiftKey: true }, ["export last"]],
      [{ key: "p", ctrlKey: true }, ["export print"]],
      [{ key: "p", metaKey: true }, ["export print"]],
      [{ key: "C", ctrlKey: true, shiftKey: true }, ["copy png"]],
      [{ key: "e", ctrlKey: true }, []],
      [{ key: "P", ctrlKey: true, shiftKey: true }, []],
    ];
    for (const [init, want] of cases) {
      const { calls, host } = recorder();
      assert.equal(press(host, init), want.length > 0, JSON.stringify(init));
      assert.deepEqual(calls, want, JSON.stringify(init));
    }
    // Under a dialog the keys are left alone (Ctrl+P then prints nothing of
    // the workspace's).
    const { calls, host } = recorder(true);
    assert.equal(press(host, { key: "p", ctrlKey: true }), false);
    assert.deepEqual(calls, []);
  });

  test("X right after T chooses text, later it does nothing", () => {
    const { calls, host } = recorder();
    press(host, { key: "t" }, 1000);
    press(host, { key: "x" }, 1700);
    press(host, { key: "t" }, 5000);
    assert.equal(press(host, { key: "x" }, 5900), false);
    assert.deepEqual(calls, ["tool triangle", "tool text", "tool triangle"]);
  });

  test("keeps silent under a dialog, in fields and for keys taken before", () => {
    const field = { closest: (s: string) => (s.includes("input") ? {} : null), isContentEditable: false };
    const silent: [boolean, KeyInit][] = [
      [true, { key: "z", ctrlKey: true }],
      [true, { key: "g" }],
      [false, { key: "g", target: field }],
      [false, { key: "h", ctrlKey: true }],
      [false, { key: "g", altKey: true }],
    ];
    for (const [silenced, init] of silent) {
      const { calls, host } = recorder(silenced);
      assert.equal(press(host, init), false, JSON.stringify(init));
      assert.deepEqual(calls, []);
    }
  });
});
