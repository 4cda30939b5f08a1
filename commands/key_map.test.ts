// The workspace key map: which keys reach which handler, and when it keeps
// silent.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { handleWorkspaceKeyDown, type KeyMapHost } from "./key_map";

function recorder(silenced = false, selected = 0, tool = "select") {
  const calls: string[] = [];
  const host: KeyMapHost = {
    silenced: () => silenced,
    zoom: () => 2,
    chooseTool: (id) => calls.push(`tool ${id}`),
    tool: () => tool,
    undo: () => calls.push("undo"),
    redo: () => calls.push("redo"),
    setZoom: (f) => calls.push(`zoom ${f.toFixed(3)}`),
    resetZoom: () => calls.push("reset"),
    fitAll: () => calls.push("fit"),
    cycleGrid: () => calls.push("grid"),
    toggleLooseSnap: () => calls.push("snap"),
    saveSketchFile: () => calls.push("save"),
    openSketchFile: () => calls.push("open"),
    pickMedia: () => calls.push("media"),
    selectionSize: () => selected,
    dropSelection: () => calls.push("drop"),
    copy: () => calls.push("copy"),
    cut: () => calls.push("cut"),
    duplicate: () => calls.push("duplicate"),
    selectAll: () => calls.push("all"),
    group: () => calls.push("group"),
    ungroup: () => calls.push("ungroup"),
    zorder: (mode) => calls.push(`zorder ${mode}`),
    deleteSelection: () => calls.push("delete"),
    nudge: (dx, dy) => calls.push(`nudge ${dx} ${dy}`),
    openExport: (mode) => calls.push(`export ${mode ?? "last"}`),
    copyPng: () => calls.push("copy png"),
  };
  return { calls, host };
}

interface KeyInit {
  key: string;
  code?: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  altGraph?: boolean;
  target?: unknown;
}

// A stand-in for a focused element: its tag, its type (inputs), its
// attributes, and the elements around it, nearest first; closest() matches
// tags and [name="value"] attribute selectors as the page's do.
interface FakeElement {
  tag: string;
  type?: string;
  attrs?: Record<string, string>;
  isContentEditable?: boolean;
  closest(selector: string): FakeElement | null;
}

function element(tag: string, more: { type?: string; attrs?: Record<string, string>; editable?: boolean } = {}, around: FakeElement[] = []): FakeElement {
  const self: FakeElement = {
    tag,
    type: more.type,
    attrs: more.attrs,
    isContentEditable: more.editable ?? false,
    closest(selector: string) {
      const parts = selector.split(",").map((p) => p.trim());
      const matches = (e: FakeElement) =>
        parts.some((p) => {
          const attr = /^\[([a-z-]+)="([^"]*)"\]$/.exec(p);
          return attr ? e.attrs?.[attr[1]!] === attr[2] : e.tag === p;
        });
      return [self, ...around].find(matches) ?? null;
    },
  };
  return self;
}

function press(host: KeyMapHost, init: KeyInit, now = 0): boolean {
  let prevented = false;
  const event = {
    code: "",
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    target: null,
    defaultPrevented: false,
    getModifierState: (name: string) => name === "AltGraph" && init.altGraph === true,
    ...init,
    preventDefault: () => {
      prevented = true;
    },
  } as unknown as KeyboardEvent;
  handleWorkspaceKeyDown(event, host, now);
  return prevented;
}

describe("the workspace key map", () => {
  test("binds the command keys with Ctrl or Cmd alike, in either case", () => {
    const cases: [KeyInit, string][] = [
      [{ key: "z", ctrlKey: true }, "undo"],
      [{ key: "z", metaKey: true }, "undo"],
      [{ key: "Z", ctrlKey: true }, "undo"],
      [{ key: "Z", ctrlKey: true, shiftKey: true }, "redo"],
      [{ key: "y", ctrlKey: true }, "redo"],
      [{ key: "Y", metaKey: true, shiftKey: true }, "redo"],
      [{ key: "s", ctrlKey: true }, "save"],
      [{ key: "s", metaKey: true }, "save"],
      [{ key: "o", ctrlKey: true }, "open"],
      [{ key: "0", ctrlKey: true }, "reset"],
      [{ key: "=", ctrlKey: true }, "zoom 2.400"],
      [{ key: "+", metaKey: true, shiftKey: true }, "zoom 2.400"],
      [{ key: "-", ctrlKey: true }, "zoom 1.667"],
      [{ key: "H", ctrlKey: true, shiftKey: true }, "fit"],
      [{ key: "d", ctrlKey: true }, "duplicate"],
      [{ key: "A", ctrlKey: true }, "all"],
      [{ key: "g", ctrlKey: true }, "group"],
      [{ key: "G", metaKey: true, shiftKey: true }, "ungroup"],
      [{ key: "]", ctrlKey: true }, "zorder front"],
      [{ key: "[", ctrlKey: true }, "zorder back"],
      // Shift makes braces of the brackets on many layouts.
      [{ key: "}", code: "BracketRight", ctrlKey: true, shiftKey: true }, "zorder forward"],
      [{ key: "{", code: "BracketLeft", ctrlKey: true, shiftKey: true }, "zorder backward"],
      [{ key: "ü", code: "BracketLeft", metaKey: true }, "zorder back"],
    ];
    for (const [init, want] of cases) {
      const { calls, host } = recorder();
      assert.equal(press(host, init), true, JSON.stringify(init));
      assert.deepEqual(calls, [want], JSON.stringify(init));
    }
  });

  test("copy and cut leave the clipboard events to the page; paste is the paste event's", () => {
    const cases: [KeyInit, string[]][] = [
      [{ key: "c", ctrlKey: true }, ["copy"]],
      [{ key: "C", metaKey: true }, ["copy"]],
      [{ key: "x", ctrlKey: true }, ["cut"]],
      [{ key: "X", ctrlKey: true, shiftKey: true }, ["cut"]],
      [{ key: "v", ctrlKey: true }, []],
      [{ key: "V", ctrlKey: true, shiftKey: true }, []],
    ];
    for (const [init, want] of cases) {
      const { calls, host } = recorder();
      assert.equal(press(host, init), false, JSON.stringify(init));
      assert.deepEqual(calls, want, JSON.stringify(init));
    }
  });

  test("plain keys act, with or without Shift or Caps Lock, and keep the page's default", () => {
    const cases: [KeyInit, string[], number?][] = [
      [{ key: "g" }, ["grid"]],
      [{ key: "m" }, ["snap"]],
      [{ key: "n" }, ["tool ngon"]],
      [{ key: "R" }, ["tool rect"]],
      [{ key: "R", shiftKey: true }, ["tool rect"]],
      [{ key: "v" }, ["tool select"]],
      [{ key: "I" }, ["media"]],
      [{ key: "Delete" }, ["delete"], 2],
      [{ key: "Backspace" }, ["delete"], 1],
      [{ key: "Delete" }, [], 0],
      [{ key: "ArrowUp" }, ["nudge 0 -1"]],
      [{ key: "ArrowDown" }, ["nudge 0 1"]],
      [{ key: "ArrowLeft", shiftKey: true }, ["nudge -10 0"]],
      [{ key: "ArrowRight", shiftKey: true }, ["nudge 10 0"]],
      [{ key: "k" }, []],
      [{ key: "?" }, []],
    ];
    for (const [init, want, selected] of cases) {
      const { calls, host } = recorder(false, selected ?? 0);
      assert.equal(press(host, init), false, JSON.stringify(init));
      assert.deepEqual(calls, want, JSON.stringify(init));
    }
  });

  test("Escape drops the selection first, then returns to the select tool", () => {
    const cases: [number, string, string[]][] = [
      [2, "rect", ["drop"]],
      [0, "rect", ["tool select"]],
      [0, "select", []],
    ];
    for (const [selected, tool, want] of cases) {
      const { calls, host } = recorder(false, selected, tool);
      press(host, { key: "Escape" });
      assert.deepEqual(calls, want);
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
      [{ key: "P", ctrlKey: true, shiftKey: true }, ["export print"]],
      [{ key: "P", metaKey: true, shiftKey: true }, ["export print"]],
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
    // Exactly the limit is too late; Escape between keeps the chord; a
    // second T counts from itself; Shift+T and Caps Lock count as T.
    press(host, { key: "T" }, 10_000);
    press(host, { key: "X" }, 10_800);
    press(host, { key: "T", shiftKey: true }, 20_000);
    press(host, { key: "Escape" }, 20_100);
    press(host, { key: "x" }, 20_500);
    press(host, { key: "t" }, 30_000);
    press(host, { key: "t" }, 30_700);
    press(host, { key: "x" }, 31_400);
    assert.deepEqual(calls, [
      "tool triangle",
      "tool text",
      "tool triangle",
      "tool triangle",
      "tool triangle",
      "tool text",
      "tool triangle",
      "tool triangle",
      "tool text",
    ]);
  });

  test("keeps silent under a dialog, in fields and for keys taken before", () => {
    const field = { closest: (s: string) => (s.includes("input") ? {} : null), isContentEditable: false };
    const editable = { closest: () => null, isContentEditable: true };
    const silent: [boolean, KeyInit][] = [
      [true, { key: "z", ctrlKey: true }],
      [true, { key: "g" }],
      [true, { key: "Delete" }],
      [false, { key: "g", target: field }],
      [false, { key: "a", ctrlKey: true, target: field }],
      [false, { key: "Delete", target: editable }],
      [false, { key: "ArrowLeft", target: field }],
      [false, { key: "h", ctrlKey: true }],
      [false, { key: "e", ctrlKey: true }],
    ];
    for (const [silenced, init] of silent) {
      const { calls, host } = recorder(silenced, 1);
      assert.equal(press(host, init), false, JSON.stringify(init));
      assert.deepEqual(calls, []);
    }
  });

  test("Alt is never looked at; AltGr types a character", () => {
    const cases: [KeyInit, string[]][] = [
      [{ key: "r", altKey: true }, ["tool rect"]],
      [{ key: "g", altKey: true }, ["grid"]],
      [{ key: "ArrowLeft", altKey: true }, ["nudge -1 0"]],
      [{ key: "z", ctrlKey: true, altKey: true }, ["undo"]],
      [{ key: "p", metaKey: true, altKey: true, shiftKey: true }, ["export print"]],
      // AltGr reported as Ctrl and Alt: "[" typed, no stacking order.
      [{ key: "[", ctrlKey: true, altKey: true, altGraph: true }, []],
    ];
    for (const [init, want] of cases) {
      const { calls, host } = recorder(false, 1, "rect");
      press(host, init);
      assert.deepEqual(calls, want, JSON.stringify(init));
    }
  });

  test("the focus in a control that takes no text leaves the keys on; a text field silences them", () => {
    const panel = element("div", { attrs: { class: "properties-panel" } });
    const dialog = element("div", { attrs: { role: "dialog" } });
    const targets: { name: string; target: FakeElement; keys: boolean; arrows: boolean }[] = [
      { name: "slider", target: element("input", { type: "range" }, [panel]), keys: true, arrows: false },
      { name: "button", target: element("button", {}, [panel]), keys: true, arrows: true },
      { name: "icon inside a button", target: element("svg", {}, [element("button"), panel]), keys: true, arrows: true },
      { name: "colour well", target: element("input", { type: "color" }, [panel]), keys: true, arrows: true },
      { name: "check box", target: element("input", { type: "checkbox" }, [panel]), keys: true, arrows: true },
      { name: "selection list", target: element("select", {}, [panel]), keys: true, arrows: false },
      { name: "text field", target: element("input", { type: "text" }, [panel]), keys: false, arrows: false },
      { name: "number field", target: element("input", { type: "number" }, [panel]), keys: false, arrows: false },
      { name: "input without a type", target: element("input", {}, [panel]), keys: false, arrows: false },
      { name: "text area", target: element("textarea", {}, [panel]), keys: false, arrows: false },
      { name: "editable element", target: element("div", { editable: true }), keys: false, arrows: false },
      { name: "button in a dialog", target: element("button", {}, [dialog]), keys: false, arrows: false },
    ];
    for (const t of targets) {
      const letters: [KeyInit, string][] = [
        [{ key: "r" }, "tool rect"],
        [{ key: "E" }, "tool eraser"],
        [{ key: "p" }, "tool pencil"],
        [{ key: "g" }, "grid"],
        [{ key: "Delete" }, "delete"],
      ];
      for (const [init, want] of letters) {
        const { calls, host } = recorder(false, 1);
        const prevented = press(host, { ...init, target: t.target });
        assert.deepEqual(calls, t.keys ? [want] : [], `${t.name}: ${init.key}`);
        // The control does not also act on a key the map took.
        assert.equal(prevented, t.keys, `${t.name}: ${init.key} prevented`);
      }
      const { calls, host } = recorder(false, 1);
      press(host, { key: "ArrowLeft", target: t.target });
      assert.deepEqual(calls, t.arrows ? ["nudge -1 0"] : [], `${t.name}: ArrowLeft`);
      const command = recorder(false, 1);
      assert.equal(press(command.host, { key: "z", ctrlKey: true, target: t.target }), t.keys, `${t.name}: Ctrl+Z`);
      assert.deepEqual(command.calls, t.keys ? ["undo"] : [], `${t.name}: Ctrl+Z`);
    }
  });
});
