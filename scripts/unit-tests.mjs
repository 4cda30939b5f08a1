// Runs the page's unit tests: every `*.test.ts` of the repository's
// folders, bundled for node and run by its test runner. tests/ holds the
// browser, desktop and benchmark suites, which run on their own.
//
//   npm run test:unit
import { spawnSync } from "node:child_process";
import { readdirSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as esbuild from "esbuild";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const outdir = path.join(root, "build/ts-tests/unit");
// Folders of the repository that hold no unit tests of the page.
const SKIPPED = new Set(["build", "dist", "node_modules", "tests"]);

// The unit tests of the repository at `top`, as paths from there.
export function unitTests(top = root) {
  /** @type {string[]} */
  const found = [];
  /** @param {string} dir */
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.name.startsWith(".")) continue;
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) {
        if (dir !== top || !SKIPPED.has(entry.name)) walk(full);
      } else if (entry.name.endsWith(".test.ts") || entry.name.endsWith(".test.tsx")) {
        found.push(path.relative(top, full).split(path.sep).join("/"));
      }
    }
  };
  walk(top);
  return found.sort();
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  rmSync(outdir, { recursive: true, force: true });
  await esbuild.build({
    absWorkingDir: root,
    entryPoints: unitTests(),
    bundle: true,
    platform: "node",
    format: "esm",
    target: "node20",
    packages: "external",
    sourcemap: true,
    outbase: ".",
    outdir,
    logLevel: "warning",
  });
  const run = spawnSync(process.execPath, ["--enable-source-maps", "--test", outdir], { stdio: "inherit" });
  process.exit(run.status ?? 1);
}
