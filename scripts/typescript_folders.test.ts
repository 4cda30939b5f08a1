// Every folder of the repository that holds TypeScript is type-checked,
// and a unit test anywhere outside tests/ is run.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { unitTests } from "./unit-tests.mjs";

// The tests run from their bundle under build/; the repository's root is
// where they are run from.
const root = process.cwd();
const SCRIPT = /\.(ts|tsx|mjs)$/;

function holdsScript(dir: string): boolean {
  return readdirSync(dir, { withFileTypes: true }).some((e) =>
    e.isDirectory() ? !e.name.startsWith(".") && e.name !== "node_modules" && holdsScript(path.join(dir, e.name)) : SCRIPT.test(e.name),
  );
}

test("tsconfig.json checks every top-level folder that holds TypeScript", () => {
  const config = JSON.parse(readFileSync(path.join(root, "tsconfig.json"), "utf8")) as { include: string[] };
  const folders = readdirSync(root, { withFileTypes: true })
    .filter((e) => e.isDirectory() && !e.name.startsWith(".") && !["build", "dist", "node_modules"].includes(e.name))
    .map((e) => e.name)
    .filter((name) => holdsScript(path.join(root, name)));
  assert.ok(folders.includes("commands") && folders.includes("workspace"), `folders found: ${folders.join(", ")}`);
  for (const name of folders) assert.ok(config.include.includes(`${name}/**/*`), `tsconfig.json includes ${name}/`);
});

test("the unit-test run collects tests from every folder but tests/ and what is built", () => {
  const top = mkdtempSync(path.join(tmpdir(), "qs-unit-tests-"));
  try {
    const files = [
      "commands/key_map.test.ts",
      "properties/deep/memory.test.tsx",
      "export/print_settings.ts",
      "tests/e2e/root.e2e.test.ts",
      "tests/desktop/desktop.test.ts",
      "node_modules/pkg/a.test.ts",
      "build/ts-tests/unit/b.test.ts",
      "dist/c.test.ts",
    ];
    for (const file of files) {
      mkdirSync(path.dirname(path.join(top, file)), { recursive: true });
      writeFileSync(path.join(top, file), "");
    }
    assert.deepEqual(unitTests(top), ["commands/key_map.test.ts", "properties/deep/memory.test.tsx"]);
  } finally {
    rmSync(top, { recursive: true, force: true });
  }
});
