// The page's folders depend one way: a feature folder reaches another only
// through its index.ts, none of them reaches into workspace/ beyond the
// shared interface pieces and the engine's glue, and only the start-up
// imports the workspace root. Within and across folders, imports run one
// way: no file reaches itself again.
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

const root = process.cwd();
const FEATURES = ["store", "commands", "properties", "export", "import"];
// Folders every part of the page may reach into.
const SHARED = ["workspace/ui", "workspace/engine"];

function sources(dir: string): string[] {
  return readdirSync(path.join(root, dir), { withFileTypes: true }).flatMap((e) => {
    const rel = `${dir}/${e.name}`;
    if (e.isDirectory()) return sources(rel);
    return /\.(ts|tsx)$/.test(e.name) ? [rel] : [];
  });
}

// The files a source file imports or re-exports from, as paths from the
// repository's root without their extension.
function importsOf(file: string): string[] {
  const text = readFileSync(path.join(root, file), "utf8");
  const found: string[] = [];
  for (const m of text.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+"(\.[^"]+)"/gms)) {
    found.push(path.posix.normalize(path.posix.join(path.posix.dirname(file), m[1]!)).replace(/\.(ts|tsx|mjs)$/, ""));
  }
  return found;
}

// The top folder of a path, workspace/ui and workspace/engine counted as
// folders of their own.
function folderOf(p: string): string {
  const shared = SHARED.find((s) => p === s || p.startsWith(`${s}/`));
  return shared ?? p.split("/")[0]!;
}

const files = ["workspace", ...FEATURES].flatMap(sources);

test("a feature folder reaches another only through its index.ts, and never into workspace/ beyond ui/ and engine/", () => {
  const wrong: string[] = [];
  for (const file of files) {
    const from = folderOf(file);
    for (const target of importsOf(file)) {
      const to = folderOf(target);
      if (to === from || SHARED.includes(to) || to === "tests") continue;
      if (FEATURES.includes(to) && (target === to || target === `${to}/index`)) {
        if (from === "workspace" || FEATURES.includes(from)) continue;
      }
      // The interface pieces hand on the tool table's names and the font tables.
      if (to === "workspace" && from === "workspace/ui" && (target === "workspace/tools" || target === "workspace/fonts")) continue;
      wrong.push(`${file} → ${target}`);
    }
  }
  assert.deepEqual(wrong, []);
});

test("only the start-up imports the workspace root", () => {
  const importers = files.filter((file) => importsOf(file).includes("workspace/app_root"));
  assert.deepEqual(importers, ["workspace/main.tsx"]);
});

// The source file an import names, or null for one outside the page.
function fileOf(target: string): string | null {
  for (const candidate of [`${target}.ts`, `${target}.tsx`, `${target}/index.ts`]) {
    if (files.includes(candidate)) return candidate;
  }
  return null;
}

test("imports run one way: no file reaches itself again through what it imports", () => {
  const isTest = (file: string) => /\.test\.tsx?$|(^|\/)test_[^/]*$/.test(file);
  const graph = new Map(files.filter((f) => !isTest(f)).map((f) => [f, importsOf(f).map(fileOf).filter((t): t is string => t !== null && !isTest(t))]));
  const circles: string[] = [];
  const done = new Set<string>();
  const path: string[] = [];
  const visit = (file: string) => {
    const at = path.indexOf(file);
    if (at >= 0) {
      circles.push([...path.slice(at), file].join(" → "));
      return;
    }
    if (done.has(file)) return;
    path.push(file);
    for (const next of graph.get(file) ?? []) visit(next);
    path.pop();
    done.add(file);
  };
  for (const file of graph.keys()) visit(file);
  assert.deepEqual(circles, []);
});
