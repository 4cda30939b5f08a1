// Benchmark of the command palette's search: every command of the list
// (two shapes selected, so the selection's commands are in) and 200 made-up
// saved-block entries, searched once per keystroke while queries are typed
// letter by letter, as the palette does on each input event. Runs in
// Node.js: the search is plain TypeScript; the palette's re-render is not
// part of this figure.
//
//   node scripts/bench-browser.mjs palette
import { buildCommandList, visibleCommands, type CommandHost, type CommandRecord } from "../../commands/command_list";

const BLOCKS = 200;
const ROUNDS = 200;
const QUERIES = ["rectangle", "sticky", "export", "align top", "block 17", "nothing like this"];

const nothing = () => {};
const host: CommandHost = {
  viewOnly: false,
  selectionSize: 2,
  canLabel: () => false,
  layoutTargets: () => 2,
  chooseTool: nothing,
  editAttachedLabel: nothing,
  saveBlock: nothing,
  setElbowRoute: nothing,
  align: nothing,
  distribute: nothing,
  addStarter: nothing,
  fitAll: nothing,
  resetZoom: nothing,
  cycleGrid: nothing,
  toggleTheme: nothing,
  saveSketchFile: nothing,
  openSketchFile: nothing,
  openExport: nothing,
  newScene: nothing,
  openScenes: nothing,
  openHelp: nothing,
};

const commands: CommandRecord[] = buildCommandList(host);
const ownCount = commands.length;
for (let i = 0; i < BLOCKS; i++) {
  commands.push({ id: `block-${i}`, label: `Insert saved block ${i} (flow chart part)`, group: "Starters & sticky notes", icon: "library", run: nothing });
}

// Every prefix of every query is one keystroke.
const keystrokes = QUERIES.flatMap((q) => Array.from({ length: q.length }, (_, i) => q.slice(0, i + 1)));
const times: number[] = [];
let found = 0;
for (let round = 0; round < ROUNDS; round++) {
  for (const query of keystrokes) {
    const start = performance.now();
    found += visibleCommands(commands, query).length;
    times.push(performance.now() - start);
  }
}
times.sort((a, b) => a - b);
const at = (p: number) => times[Math.min(times.length - 1, Math.floor(times.length * p))]!;
console.log(
  `palette search: ${ownCount} commands + ${BLOCKS} saved blocks, ${keystrokes.length} keystrokes x ${ROUNDS}: ` +
    `median ${(at(0.5) * 1000).toFixed(1)} µs, p95 ${(at(0.95) * 1000).toFixed(1)} µs per keystroke (${found} rows in all)`,
);
