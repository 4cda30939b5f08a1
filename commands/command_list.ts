// The workspace's catalogue of actions: one record per action, in a fixed
// order, built afresh from the root's state whenever the root renders. The
// command palette shows and searches it, the shortcut texts are display
// only: the keys themselves belong to the key map, which calls the same
// operations of the root directly.
import { starterTemplates, type StarterTemplate } from "../workspace/engine/starters";
import { toolTable, type IconName, type ToolChoice, type ToolEntry } from "../workspace/ui";

export type CommandGroup = "Drawing tools" | "Selection" | "Starters & sticky notes" | "Canvas" | "Workspace";

export interface CommandRecord {
  // Unique within the list; the palette row's element id is "command-" + id.
  id: string;
  label: string;
  group: CommandGroup;
  // Key text shown as a key cap; never interpreted.
  shortcut?: string;
  icon: IconName;
  // Carries out the action; a result is neither awaited nor read.
  run: () => void;
  // True: the palette leaves the command out.
  disabled?: boolean;
}

export type AlignSide = "left" | "right" | "top" | "bottom" | "centerH" | "centerV";
export type DistributeAxis = "horizontal" | "vertical";

// What the list reads of the workspace root and reaches of it. An
// operation given as null is not part of the workspace yet: its command is
// listed disabled.
export interface CommandHost {
  viewOnly: boolean;
  // How many elements are selected.
  selectionSize: number;
  // Whether the one selected element can carry an attached label.
  canLabel(): boolean;
  // The selected elements that align and distribute move.
  layoutTargets(): number;
  chooseTool(id: ToolChoice): void;
  editAttachedLabel: (() => void) | null;
  saveBlock: (() => void) | null;
  // The arrow's route for the elbow connector.
  setElbowRoute: (() => void) | null;
  align(side: AlignSide): void;
  distribute(axis: DistributeAxis): void;
  addStarter(id: string): void;
  fitAll(): void;
  resetZoom(): void;
  cycleGrid(): void;
  toggleTheme(): void;
  saveSketchFile: (() => void) | null;
  openSketchFile: (() => void) | null;
  // The export dialog in the mode it last had.
  openExport: (() => void) | null;
  newScene: (() => void) | null;
  openScenes: (() => void) | null;
  openHelp: (() => void) | null;
}

export const alignSides: readonly { side: AlignSide; text: string }[] = [
  { side: "left", text: "left" },
  { side: "right", text: "right" },
  { side: "top", text: "top" },
  { side: "bottom", text: "bottom" },
  { side: "centerH", text: "horizontal centers" },
  { side: "centerV", text: "vertical centers" },
];

export const distributeAxes: readonly { axis: DistributeAxis; text: string }[] = [
  { axis: "horizontal", text: "horizontally" },
  { axis: "vertical", text: "vertically" },
];

const nothing = (): void => {};

// The command of an operation that may be missing: disabled without it.
function reach(run: (() => void) | null, disabled: boolean): Pick<CommandRecord, "run" | "disabled"> {
  return run ? { run, disabled } : { run: nothing, disabled: true };
}

export function buildCommandList(
  host: CommandHost,
  tools: readonly ToolEntry[] = toolTable,
  starters: readonly StarterTemplate[] = starterTemplates,
): CommandRecord[] {
  const { viewOnly, selectionSize } = host;
  const list: CommandRecord[] = tools.map((t) => ({
    id: t.id,
    label: t.label,
    group: "Drawing tools",
    shortcut: t.key,
    icon: t.icon,
    disabled: viewOnly,
    run: () => host.chooseTool(t.id),
  }));

  const oneLabelable = !viewOnly && selectionSize === 1 && host.canLabel();
  list.push({
    id: "attached-label",
    label: "Add or edit attached label",
    group: "Selection",
    icon: "text",
    ...reach(host.editAttachedLabel, !oneLabelable),
  });
  list.push({
    id: "save-block",
    label: "Save selection as reusable block",
    group: "Selection",
    icon: "library",
    ...reach(host.saveBlock, viewOnly || selectionSize === 0),
  });
  const elbow = host.setElbowRoute;
  list.push({
    id: "elbow",
    label: "Draw elbow connector",
    group: "Drawing tools",
    icon: "arrow",
    ...reach(
      elbow &&
        (() => {
          // After the tool switch, which restores the tool's remembered style.
          host.chooseTool("arrow");
          elbow();
        }),
      viewOnly,
    ),
  });

  // Attached labels and bound connectors do not count; asked only when the
  // selection could be enough.
  const targets = !viewOnly && selectionSize >= 2 ? host.layoutTargets() : 0;
  for (const { side, text } of alignSides) {
    list.push({
      id: `align-${side}`,
      label: `Align ${text}`,
      group: "Selection",
      icon: "select",
      disabled: viewOnly || targets < 2,
      run: () => host.align(side),
    });
  }
  for (const { axis, text } of distributeAxes) {
    list.push({
      id: `distribute-${axis}`,
      label: `Distribute ${text}`,
      group: "Selection",
      icon: "select",
      disabled: viewOnly || targets < 3,
      run: () => host.distribute(axis),
    });
  }

  for (const s of starters) {
    list.push({
      id: `starter-${s.id}`,
      label: `Insert ${s.name}`,
      group: "Starters & sticky notes",
      icon: "library",
      disabled: viewOnly,
      run: () => host.addStarter(s.id),
    });
  }

  list.push(
    { id: "fit", label: "Zoom to fit everything", group: "Canvas", shortcut: "Ctrl Shift H", icon: "fit", run: () => host.fitAll() },
    { id: "reset", label: "Reset zoom to 100%", group: "Canvas", shortcut: "Ctrl 0", icon: "search", run: () => host.resetZoom() },
    { id: "grid", label: "Cycle canvas grid", group: "Canvas", shortcut: "G", icon: "gridDot", run: () => host.cycleGrid() },
    { id: "theme", label: "Switch color theme", group: "Canvas", icon: "sun", run: () => host.toggleTheme() },
    { id: "save", label: "Save sketch file", group: "Workspace", shortcut: "Ctrl S", icon: "export", ...reach(host.saveSketchFile, false) },
    { id: "open", label: "Open sketch file", group: "Workspace", shortcut: "Ctrl O", icon: "import", ...reach(host.openSketchFile, viewOnly) },
    { id: "export", label: "Export drawing", group: "Workspace", shortcut: "Ctrl Shift E", icon: "export", ...reach(host.openExport, false) },
    { id: "new", label: "New blank scene", group: "Workspace", icon: "plus", ...reach(host.newScene, viewOnly) },
    { id: "scenes", label: "Show your scenes", group: "Workspace", icon: "scenes", ...reach(host.openScenes, viewOnly) },
    { id: "help", label: "Keyboard shortcuts", group: "Workspace", shortcut: "?", icon: "keyboard", ...reach(host.openHelp, false) },
  );
  // A record that is never disabled carries no flag.
  for (const c of list) if (c.disabled === false) delete c.disabled;
  return list;
}

// The commands the palette shows for a query: those not disabled whose
// label and group, in lower case, hold the query in lower case as one
// piece. The query is used as typed; ids and shortcuts are not searched.
export function visibleCommands(commands: readonly CommandRecord[], query: string): CommandRecord[] {
  const q = query.toLowerCase();
  const shown: CommandRecord[] = [];
  for (const c of commands) {
    if (c.disabled) continue;
    if (q === "" || `${c.label} ${c.group}`.toLowerCase().includes(q)) shown.push(c);
  }
  return shown;
}
