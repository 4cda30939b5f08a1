// The command list: every command once in its fixed order, when each is
// offered, what each runs, that the key map and the list agree on the keys,
// and the palette's search over the list.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { buildCommandList, visibleCommands, type CommandHost, type CommandRecord } from "./command_list";
import { steppedIndex } from "./command_palette";
import { handleWorkspaceKeyDown, type KeyMapHost } from "./key_map";
import { toolTable } from "../workspace/ui";

interface HostState {
  viewOnly?: boolean;
  selected?: number;
  canLabel?: boolean;
  targets?: number;
  missing?: (keyof CommandHost)[];
}

// A host that names every operation it is asked for in `calls`, in the
// words the key map's recorder below uses too.
function commandHost(s: HostState = {}, calls: string[] = []): CommandHost {
  const log = (what: string) => () => void calls.push(what);
  const host: CommandHost = {
    viewOnly: s.viewOnly ?? false,
    selectionSize: s.selected ?? 0,
    canLabel: () => s.canLabel ?? false,
    layoutTargets: () => s.targets ?? 0,
    chooseTool: (id) => void calls.push(`tool ${id}`),
    editAttachedLabel: log("label"),
    saveBlock: log("save block"),
    setElbowRoute: log("route elbow-h"),
    align: (side) => void calls.push(`align ${side}`),
    distribute: (axis) => void calls.push(`distribute ${axis}`),
    addStarter: (id) => void calls.push(`starter ${id}`),
    fitAll: log("fit"),
    resetZoom: log("reset"),
    cycleGrid: log("grid"),
    toggleTheme: log("theme"),
    saveSketchFile: log("save"),
    openSketchFile: log("open"),
    openExport: log("export"),
    newScene: log("new"),
    openScenes: log("scenes"),
    openHelp: log("help"),
  };
  for (const name of s.missing ?? []) (host as unknown as Record<string, unknown>)[name] = null;
  return host;
}

const offered = (list: CommandRecord[]) => list.filter((c) => !c.disabled).map((c) => c.id);
// The group headings the palette shows for the offered commands.
function headings(list: CommandRecord[]): string[] {
  const out: string[] = [];
  for (const c of visibleCommands(list, "")) if (out[out.length - 1] !== c.group) out.push(c.group);
  return out;
}

const ALIGN_IDS = ["align-left", "align-right", "align-top", "align-bottom", "align-centerH", "align-centerV"];
const DISTRIBUTE_IDS = ["distribute-horizontal", "distribute-vertical"];
const STARTER_IDS = ["flow", "brainstorm", "kanban", "weekly", "wireframe", "note", "gantt", "decision"].map((s) => `starter-${s}`);

describe("the command list", () => {
  test("holds 49 commands in their fixed order, every id once, the tools first as the tool table has them", () => {
    const list = buildCommandList(commandHost());
    assert.equal(list.length, 49);
    assert.equal(new Set(list.map((c) => c.id)).size, 49);
    assert.deepEqual(
      list.map((c) => c.id),
      [
        ...toolTable.map((t) => t.id),
        "attached-label",
        "save-block",
        "elbow",
        ...ALIGN_IDS,
        ...DISTRIBUTE_IDS,
        ...STARTER_IDS,
        "fit",
        "reset",
        "grid",
        "theme",
        "save",
        "open",
        "export",
        "new",
        "scenes",
        "help",
      ],
    );
    for (const c of list) assert.match(c.id, /^[a-z][a-zA-Z]*(-[a-zA-Z]+)*$/, c.id);
  });

  test("labels, groups and key texts", () => {
    const byId = new Map(buildCommandList(commandHost()).map((c) => [c.id, c]));
    const rows: [string, string, string, string | undefined][] = [
      ["text", "Text", "Drawing tools", "T → X"],
      ["ngon", "N-gon", "Drawing tools", "N"],
      ["cloud", "Cloud bubble", "Drawing tools", "—"],
      ["bucket", "Paint bucket", "Drawing tools", "B"],
      ["attached-label", "Add or edit attached label", "Selection", undefined],
      ["elbow", "Draw elbow connector", "Drawing tools", undefined],
      ["align-centerH", "Align horizontal centers", "Selection", undefined],
      ["align-centerV", "Align vertical centers", "Selection", undefined],
      ["distribute-vertical", "Distribute vertically", "Selection", undefined],
      ["starter-flow", "Insert A simple flow", "Starters & sticky notes", undefined],
      ["starter-decision", "Insert Which way next?", "Starters & sticky notes", undefined],
      ["fit", "Zoom to fit everything", "Canvas", "Ctrl Shift H"],
      ["reset", "Reset zoom to 100%", "Canvas", "Ctrl 0"],
      ["export", "Export drawing", "Workspace", "Ctrl Shift E"],
      ["help", "Keyboard shortcuts", "Workspace", "?"],
    ];
    for (const [id, label, group, shortcut] of rows) {
      const c = byId.get(id);
      assert.ok(c, id);
      assert.deepEqual([c.label, c.group, c.shortcut], [label, group, shortcut], id);
    }
  });

  test("what is offered follows the selection, the layout targets and the read-only view", () => {
    const tools = toolTable.map((t) => t.id as string);
    const rest = [...STARTER_IDS, "fit", "reset", "grid", "theme", "save", "open", "export", "new", "scenes", "help"];
    const cases: [string, HostState, string[], string[]][] = [
      ["nothing selected", {}, [...tools, "elbow", ...rest], ["Drawing tools", "Starters & sticky notes", "Canvas", "Workspace"]],
      [
        "one element that takes a label",
        { selected: 1, canLabel: true, targets: 1 },
        [...tools, "attached-label", "save-block", "elbow", ...rest],
        ["Drawing tools", "Selection", "Drawing tools", "Starters & sticky notes", "Canvas", "Workspace"],
      ],
      ["one element without a label", { selected: 1, canLabel: false }, [...tools, "save-block", "elbow", ...rest], []],
      [
        "two plain shapes",
        { selected: 2, targets: 2 },
        [...tools, "save-block", "elbow", ...ALIGN_IDS, ...rest],
        ["Drawing tools", "Selection", "Drawing tools", "Selection", "Starters & sticky notes", "Canvas", "Workspace"],
      ],
      ["a shape and a bound arrow", { selected: 2, targets: 1 }, [...tools, "save-block", "elbow", ...rest], []],
      ["three plain shapes", { selected: 3, targets: 3 }, [...tools, "save-block", "elbow", ...ALIGN_IDS, ...DISTRIBUTE_IDS, ...rest], []],
      ["the read-only view", { viewOnly: true, selected: 3, targets: 3, canLabel: true }, ["fit", "reset", "grid", "theme", "save", "export", "help"], []],
      [
        "operations the workspace does not have",
        { selected: 1, canLabel: true, missing: ["editAttachedLabel", "saveBlock", "setElbowRoute", "openSketchFile", "openHelp"] },
        [...tools, ...rest.filter((id) => id !== "open" && id !== "help")],
        [],
      ],
    ];
    for (const [what, state, want, wantHeadings] of cases) {
      const list = buildCommandList(commandHost(state));
      assert.deepEqual(offered(list), want, what);
      if (wantHeadings.length > 0) assert.deepEqual(headings(list), wantHeadings, what);
    }
  });

  test("each command runs its own operation; the elbow sets the route after the tool switch", () => {
    const calls: string[] = [];
    const list = buildCommandList(commandHost({ selected: 3, targets: 3, canLabel: true }, calls));
    const ran = (id: string) => {
      calls.length = 0;
      list.find((c) => c.id === id)!.run();
      return [...calls];
    };
    const cases: [string, string[]][] = [
      ["image", ["tool image"]],
      ["ngon", ["tool ngon"]],
      ["attached-label", ["label"]],
      ["save-block", ["save block"]],
      ["elbow", ["tool arrow", "route elbow-h"]],
      ["align-centerV", ["align centerV"]],
      ["distribute-horizontal", ["distribute horizontal"]],
      ["starter-note", ["starter note"]],
      ["grid", ["grid"]],
      ["theme", ["theme"]],
      ["new", ["new"]],
      ["scenes", ["scenes"]],
      ["help", ["help"]],
    ];
    for (const [id, want] of cases) assert.deepEqual(ran(id), want, id);
  });
});

// The key map's host, recording in the words of commandHost above.
function keyMapRecorder(selected: number, tool: string) {
  const calls: string[] = [];
  const log = (what: string) => () => void calls.push(what);
  const host: KeyMapHost = {
    silenced: () => false,
    zoom: () => 1,
    chooseTool: (id) => void calls.push(`tool ${id}`),
    tool: () => tool,
    undo: log("undo"),
    redo: log("redo"),
    setZoom: log("zoom step"),
    resetZoom: log("reset"),
    fitAll: log("fit"),
    cycleGrid: log("grid"),
    toggleLooseSnap: log("loose snap"),
    saveSketchFile: log("save"),
    openSketchFile: log("open"),
    pickMedia: log("tool image"),
    selectionSize: () => selected,
    dropSelection: log("drop selection"),
    copy: log("copy"),
    cut: log("cut"),
    duplicate: log("duplicate"),
    selectAll: log("select all"),
    group: log("group"),
    ungroup: log("ungroup"),
    zorder: (mode) => void calls.push(`zorder ${mode}`),
    deleteSelection: log("delete"),
    nudge: log("nudge"),
    openExport: (mode) => void calls.push(mode === "print" ? "print" : "export"),
    copyPng: log("copy png"),
    openPalette: log("palette"),
    openHelp: log("help"),
  };
  return { calls, host };
}

let clock = 0;
// One press, far enough from the last one that no T-then-X chord forms
// unless `now` is given.
function press(host: KeyMapHost, key: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean } = {}, now = (clock += 5000)): void {
  const event = {
    key,
    code: "",
    ctrlKey: mods.ctrl ?? false,
    metaKey: mods.meta ?? false,
    shiftKey: mods.shift ?? false,
    altKey: false,
    target: null,
    defaultPrevented: false,
    preventDefault: () => {},
  } as unknown as KeyboardEvent;
  handleWorkspaceKeyDown(event, host, now);
}

// The actions of the key map that the command list has no entry for: the
// editing keys, the zoom steps, loose snapping, the picture copy, print
// and the palette itself.
const KEY_ONLY = new Set([
  "undo",
  "redo",
  "copy",
  "cut",
  "duplicate",
  "select all",
  "group",
  "ungroup",
  "zorder front",
  "zorder back",
  "zorder forward",
  "zorder backward",
  "delete",
  "nudge",
  "drop selection",
  "zoom step",
  "loose snap",
  "copy png",
  "print",
  "palette",
]);

describe("the key map and the command list", () => {
  const KEYS = [
    ..."abcdefghijklmnopqrstuvwxyz0123456789",
    ..."=+-_[]{}?/.,;'`\\",
    "Escape",
    "Delete",
    "Backspace",
    "Enter",
    " ",
    "ArrowUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
  ];
  const MODS = [{}, { shift: true }, { ctrl: true }, { ctrl: true, shift: true }, { meta: true }];

  test("every action a key reaches is a command of the list, or one the list leaves to the keys", () => {
    const actions = new Map<string, string>();
    for (const [selected, tool] of [
      [0, "rect"],
      [2, "select"],
    ] as const) {
      const { calls, host } = keyMapRecorder(selected, tool);
      for (const key of KEYS) {
        for (const mods of MODS) {
          calls.length = 0;
          press(host, key, mods);
          for (const call of calls) actions.set(call, `${JSON.stringify(mods)} ${key}`);
        }
      }
      // The text key is a chord.
      calls.length = 0;
      press(host, "t", {}, 100_000_000);
      press(host, "x", {}, 100_000_100);
      for (const call of calls) actions.set(call, "t then x");
    }
    const calls: string[] = [];
    const commands = buildCommandList(commandHost({ selected: 3, targets: 3, canLabel: true }, calls));
    for (const c of commands) c.run();
    const commandActions = new Set(calls);
    for (const [action, key] of actions) {
      assert.ok(commandActions.has(action) || KEY_ONLY.has(action), `${key} reaches ${action}, which no command runs`);
    }
    // The palette and the help have their keys.
    assert.ok(actions.has("palette") && actions.has("help"));
    // Every action left to the keys is one a key reaches and no command runs.
    for (const action of KEY_ONLY) {
      assert.ok(actions.has(action), `no key reaches ${action}`);
      assert.ok(!commandActions.has(action), `${action} is a command of the list too`);
    }
  });

  test("every key text the list shows is a key the key map binds to the same action", () => {
    const parse = (text: string) => {
      const parts = text.split(" ");
      const key = parts[parts.length - 1]!;
      return { key: key.length === 1 ? key.toLowerCase() : key, mods: { ctrl: parts.includes("Ctrl"), shift: parts.includes("Shift") } };
    };
    const commandCalls: string[] = [];
    const commands = buildCommandList(commandHost({}, commandCalls));
    const { calls, host } = keyMapRecorder(0, "select");
    let checked = 0;
    for (const c of commands) {
      if (!c.shortcut || c.shortcut === "—") continue;
      commandCalls.length = 0;
      c.run();
      calls.length = 0;
      if (c.shortcut === "T → X") {
        press(host, "t", {}, 200_000_000);
        press(host, "x", {}, 200_000_100);
        assert.deepEqual(calls.slice(-1), commandCalls, c.id);
      } else {
        const { key, mods } = parse(c.shortcut);
        press(host, key, mods);
        // Ctrl and Cmd count alike.
        if (mods.ctrl) press(host, key, { meta: true, shift: mods.shift });
        assert.deepEqual(calls, mods.ctrl ? [...commandCalls, ...commandCalls] : commandCalls, `${c.id}: ${c.shortcut}`);
      }
      checked++;
    }
    assert.equal(checked, 24);
  });
});

describe("the palette's search", () => {
  const list = buildCommandList(commandHost());
  const ids = (query: string, commands = list) => visibleCommands(commands, query).map((c) => c.id);
  const enabled = offered(list);

  test("matches label and group as one lower-case piece, never the id or the key text", () => {
    const cases: [string, string[]][] = [
      ["", enabled],
      [" ", enabled],
      ["EXPORT", ["export"]],
      ["sticky", STARTER_IDS],
      ["canvas", ["fit", "reset", "grid", "theme"]],
      ["ctrl", []],
      ["zoom 100", []],
      ["zoom to 100", ["reset"]],
      ["reset zoom to 100", ["reset"]],
      ["100% canvas", ["reset"]],
      ["ngon", []],
      ["n-gon", ["ngon"]],
      ["selection", []],
      ["  rect", []],
    ];
    for (const [query, want] of cases) assert.deepEqual(ids(query), want, JSON.stringify(query));
  });

  test("a disabled command never shows", () => {
    const readOnly = buildCommandList(commandHost({ viewOnly: true }));
    assert.deepEqual(ids("open sketch", readOnly), []);
    assert.deepEqual(ids("sketch file", readOnly), ["save"]);
  });

  test("the arrow keys wrap at both ends and change nothing without rows", () => {
    const cases: [number, 1 | -1, number, number][] = [
      [0, -1, 5, 4],
      [4, 1, 5, 0],
      [2, 1, 5, 3],
      [0, 1, 1, 0],
      [0, 1, 0, 0],
      [0, -1, 0, 0],
    ];
    for (const [at, step, n, want] of cases) assert.equal(steppedIndex(at, step, n), want, `${at} ${step} of ${n}`);
  });
});
