// Builds the web root in dist/: the entry page, the lettering page, the
// web-app manifest, the static-host rule and the images from web/; the
// page's script and style sheet in assets/ under names that carry a hash of
// their content; the engine; and the handwriting fonts in fonts/. The engine
// module is not bundled; the page imports it at run time from
// dist/assets/qsengine.mjs.
import { execFileSync } from "node:child_process";
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import * as esbuild from "esbuild";

import { buildOfflineWorker, buildPdfReader } from "./build-offline.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const web = path.join(root, "web");
const dist = path.join(root, "dist");
const assets = path.join(dist, "assets");
// QS_ENGINE_DIR takes the engine from another build.
const engineDir = path.resolve(root, process.env.QS_ENGINE_DIR ?? "build/wasm");
// The page's engine, and the same engine with the exports' writers that the
// exports' worker loads.
const engineFiles = ["qsengine.mjs", "qsengine.wasm", "qsexport.mjs", "qsexport.wasm"].map((name) => path.join(engineDir, name));
// The nine own fonts are drawn by the native font builder from the stroke
// skeletons (QS_FONT_BUILDER takes the builder from another build).
const fontBuilder = path.resolve(root, process.env.QS_FONT_BUILDER ?? "build/native/scripts/build_fonts/build_fonts");
const fontSkeletons = path.join(root, "scripts/build_fonts/skeletons");
// The fallback font ships unchanged from its package, with its licence.
const fallbackFont = path.join(root, "node_modules/@expo-google-fonts/patrick-hand");
/** @type {[string, string][]} */
const FALLBACK_FILES = [
  ["400Regular/PatrickHand_400Regular.ttf", "PatrickHand-Regular.ttf"],
  ["LICENSE_FONT", "PatrickHand-OFL.txt"],
];

// The entry page names these; the build puts the hashed names in their place.
const SCRIPT_URL = "./assets/app.js";
const STYLE_URL = "./assets/app.css";
// Files of web/ copied as they are, beside the entry page.
const STATIC_FILES = ["manifest.json", "_redirects", "lettering.html"];
const IMAGE_EXTENSIONS = [".svg", ".png"];
// Folders of web/ copied whole when they exist.
const STATIC_FOLDERS = ["fonts"];

const missing = engineFiles.filter((file) => !existsSync(file));
if (missing.length > 0) {
  const names = missing.map((file) => path.relative(root, file)).join(", ");
  console.error(`build-web: ${names} missing: build the engine first: scripts/build-wasm.sh`);
  process.exit(1);
}
if (!existsSync(fontBuilder)) {
  console.error(`build-web: ${path.relative(root, fontBuilder)} missing: build it first: cmake --build build/native --target build_fonts`);
  process.exit(1);
}
if (!existsSync(fallbackFont)) {
  console.error(`build-web: ${path.relative(root, fallbackFont)} missing: run npm ci`);
  process.exit(1);
}

rmSync(dist, { recursive: true, force: true });
mkdirSync(assets, { recursive: true });

// The style sheet names the font files by URLs relative to assets/, which
// stay as they are. (Not an external pattern: esbuild resolves a relative
// pattern against the working folder as well, so "../fonts/*" would take
// every module of a checkout that lies in a folder named "fonts".)
/** @type {esbuild.Plugin} */
const fontsBesideAssets = {
  name: "fonts-beside-assets",
  setup(build) {
    build.onResolve({ filter: /^\.\.\/fonts\// }, (args) => (args.kind === "url-token" ? { path: args.path, external: true } : undefined));
  },
};

/** @type {esbuild.Metafile["outputs"]} */
let outputs;
// A worker of its own script, bundled with a hashed name; gives the
// page's address of that script.
// A module worker (`module`) may import the engine beside it at run time.
/** @param {string} entry @param {string} out @param {boolean} [module] */
async function buildWorker(entry, out, module = false) {
  const worker = await esbuild.build({
    absWorkingDir: root,
    entryPoints: [{ in: entry, out }],
    outdir: assets,
    entryNames: "[name]-[hash]",
    bundle: true,
    format: module ? "esm" : "iife",
    platform: "browser",
    target: "es2022",
    minify: true,
    sourcemap: true,
    metafile: true,
    logLevel: "warning",
  });
  const file = Object.keys(worker.metafile.outputs).find((name) => name.endsWith(".js")) ?? "";
  return "./" + path.relative(dist, path.resolve(root, file)).split(path.sep).join("/");
}
// The scene-list writer, the thumbnail drawer and the picture reader run as
// workers; the page learns their scripts' hashed names from the build.
let sceneWorkerUrl;
let rasterWorkerUrl;
let exportWorkerUrl;
let pictureWorkerUrl;
try {
  sceneWorkerUrl = await buildWorker("store/scene_worker.ts", "scene-worker");
  rasterWorkerUrl = await buildWorker("workspace/engine/raster_worker.ts", "raster-worker");
  // The picture reader, which reads and decodes pictures' files for the page.
  pictureWorkerUrl = await buildWorker("workspace/engine/picture_worker.ts", "picture-worker");
  // The exports' worker, started with the first export.
  exportWorkerUrl = await buildWorker("export/export_worker.ts", "export-worker", true);
} catch {
  process.exit(1);
}
// The PDF reader, loaded on first use; the page learns its script's name.
let pdfReaderUrl;
try {
  pdfReaderUrl = await buildPdfReader({ root, dist, assets });
} catch (e) {
  console.error(e instanceof Error ? e.message : e);
  process.exit(1);
}
try {
  const result = await esbuild.build({
    absWorkingDir: root,
    entryPoints: [
      { in: "workspace/main.tsx", out: "app" },
      { in: "web/styles/workspace.css", out: "app" },
    ],
    outdir: assets,
    entryNames: "[name]-[hash]",
    // What the page loads on first use (the share links' codec, the
    // exports' writers where they run on the page) goes into pieces of its
    // own.
    splitting: true,
    chunkNames: "[name]-[hash]",
    bundle: true,
    format: "esm",
    platform: "browser",
    target: "es2022",
    minify: true,
    sourcemap: true,
    metafile: true,
    jsx: "automatic",
    jsxImportSource: "preact",
    define: {
      QS_SCENE_WORKER: JSON.stringify(sceneWorkerUrl),
      QS_RASTER_WORKER: JSON.stringify(rasterWorkerUrl),
      QS_PICTURE_WORKER: JSON.stringify(pictureWorkerUrl),
      QS_EXPORT_WORKER: JSON.stringify(exportWorkerUrl),
      QS_PDF_READER: JSON.stringify(pdfReaderUrl),
    },
    // The engine is loaded at run time; the fonts lie beside assets/.
    external: ["./assets/qsengine.mjs", "./qsengine.mjs"],
    plugins: [fontsBesideAssets],
    logLevel: "warning",
  });
  outputs = result.metafile.outputs;
} catch {
  // esbuild has printed the errors.
  process.exit(1);
}

// The output file made from an entry point, as a URL relative to the page.
/** @param {string} entryPoint */
function builtUrl(entryPoint) {
  const found = Object.entries(outputs).find(([, output]) => output.entryPoint === entryPoint);
  if (!found) throw new Error(`build-web: no output for ${entryPoint}`);
  return "./" + path.relative(dist, path.resolve(root, found[0])).split(path.sep).join("/");
}

const urls = new Map([
  [SCRIPT_URL, builtUrl("workspace/main.tsx")],
  [STYLE_URL, builtUrl("web/styles/workspace.css")],
]);
let page = readFileSync(path.join(web, "index.html"), "utf8");
for (const [name, url] of urls) {
  const uses = page.split(`"${name}"`).length - 1;
  if (uses !== 1) {
    console.error(`build-web: web/index.html must name ${name} once (found ${uses})`);
    process.exit(1);
  }
  page = page.replace(`"${name}"`, `"${url}"`);
}
writeFileSync(path.join(dist, "index.html"), page);

for (const name of STATIC_FILES) copyFileSync(path.join(web, name), path.join(dist, name));
for (const name of readdirSync(web)) {
  if (IMAGE_EXTENSIONS.includes(path.extname(name))) copyFileSync(path.join(web, name), path.join(dist, name));
}
for (const name of STATIC_FOLDERS) {
  const folder = path.join(web, name);
  if (existsSync(folder)) cpSync(folder, path.join(dist, name), { recursive: true });
}
for (const file of engineFiles) copyFileSync(file, path.join(assets, path.basename(file)));

const fonts = path.join(dist, "fonts");
mkdirSync(fonts, { recursive: true });
try {
  execFileSync(fontBuilder, [fontSkeletons, fonts], { stdio: "inherit" });
} catch {
  // The builder has said what went wrong.
  process.exit(1);
}
for (const [from, to] of FALLBACK_FILES) copyFileSync(path.join(fallbackFont, from), path.join(fonts, to));

// Last, when the web root is complete: the offline worker and its list.
try {
  await buildOfflineWorker({ root, dist });
} catch (e) {
  console.error(e instanceof Error ? e.message : e);
  process.exit(1);
}

console.log(`build-web: ${path.relative(root, dist)}/ ready`);
