// Builds the page into dist/: the app bundle, the HTML and the engine.
// The engine module is not bundled; the page imports it at run time from
// dist/assets/qsengine.mjs.
import { copyFileSync, existsSync, mkdirSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as esbuild from "esbuild";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const dist = path.join(root, "dist");
const assets = path.join(dist, "assets");
// QS_ENGINE_DIR takes the engine from another build.
const engineDir = path.resolve(root, process.env.QS_ENGINE_DIR ?? "build/wasm");
const engineFiles = ["qsengine.mjs", "qsengine.wasm"].map((name) => path.join(engineDir, name));

const missing = engineFiles.filter((file) => !existsSync(file));
if (missing.length > 0) {
  const names = missing.map((file) => path.relative(root, file)).join(", ");
  console.error(`build-web: ${names} missing: build the engine first: scripts/build-wasm.sh`);
  process.exit(1);
}

rmSync(dist, { recursive: true, force: true });
mkdirSync(assets, { recursive: true });

try {
  await esbuild.build({
    absWorkingDir: root,
    entryPoints: ["workspace/main.tsx"],
    outfile: path.join(assets, "app.js"),
    bundle: true,
    format: "esm",
    platform: "browser",
    target: "es2022",
    minify: true,
    sourcemap: true,
    jsx: "automatic",
    jsxImportSource: "preact",
    external: ["./assets/qsengine.mjs", "./qsengine.mjs"],
    logLevel: "warning",
  });
} catch {
  // esbuild has printed the errors.
  process.exit(1);
}

copyFileSync(path.join(root, "web/index.html"), path.join(dist, "index.html"));
for (const file of engineFiles) copyFileSync(file, path.join(assets, path.basename(file)));

console.log(`build-web: ${path.relative(root, dist)}/ ready`);
