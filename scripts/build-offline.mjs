// Two parts of the web root that build-web.mjs makes with this module:
//
// - The PDF reader, loaded by the page on first use: its script and its
//   worker module in assets/ under names that carry a hash of their content,
//   and its character maps, standard fonts and WebAssembly decoders in
//   pdfreader/, copied unchanged from the reader's package with its licence.
// - The offline worker sw.js beside the entry page, with the pre-cache list
//   of the files that the web root holds.
import { copyFileSync, cpSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";

import * as esbuild from "esbuild";

import { precacheList } from "../workspace/offline/precache_list.mjs";

/**
 * @param {string} root
 * @param {esbuild.BuildOptions} options
 * @returns {Promise<string>} the path of the one script written
 */
async function buildScript(root, options) {
  const result = await esbuild.build({
    absWorkingDir: root,
    bundle: true,
    platform: "browser",
    target: "es2022",
    minify: true,
    metafile: true,
    logLevel: "warning",
    ...options,
  });
  const file = Object.keys(result.metafile?.outputs ?? {}).find((name) => name.endsWith(".js"));
  if (!file) throw new Error("build-offline: no script written");
  return path.resolve(root, file);
}

// The reader's package and the files of it that the page's reader loads.
const READER_PACKAGE = "node_modules/pdfjs-dist";
const READER_FOLDERS = ["cmaps", "standard_fonts", "wasm"];

/**
 * Builds the reader's script and worker into `assets` and copies its
 * resources into `dist`/pdfreader/. Gives the reader script's address
 * relative to the entry page.
 *
 * @param {{ root: string, dist: string, assets: string }} where
 * @returns {Promise<string>}
 */
export async function buildPdfReader({ root, dist, assets }) {
  const reader = path.join(root, READER_PACKAGE);
  if (!existsSync(reader)) throw new Error(`build-offline: ${READER_PACKAGE} missing: run npm ci`);
  // Neither script gets a source map: the reader's own would be several
  // megabytes, and the page's code in them is a few lines.
  const worker = await buildScript(root, {
    entryPoints: [{ in: `${READER_PACKAGE}/build/pdf.worker.mjs`, out: "pdf-worker" }],
    outdir: assets,
    entryNames: "[name]-[hash]",
    format: "esm",
  });
  const script = await buildScript(root, {
    entryPoints: [{ in: "import/pdf_reader.ts", out: "pdf-reader" }],
    outdir: assets,
    entryNames: "[name]-[hash]",
    format: "esm",
    // The worker lies beside the reader's script.
    define: { QS_PDF_WORKER: JSON.stringify("./" + path.basename(worker)) },
  });

  const target = path.join(dist, "pdfreader");
  mkdirSync(target, { recursive: true });
  for (const folder of READER_FOLDERS) cpSync(path.join(reader, folder), path.join(target, folder), { recursive: true });
  copyFileSync(path.join(reader, "LICENSE"), path.join(target, "LICENSE"));
  const { name, version } = JSON.parse(readFileSync(path.join(reader, "package.json"), "utf8"));
  writeFileSync(path.join(target, "VERSION"), `${name} ${version}\n`);

  return "./" + path.relative(dist, script).split(path.sep).join("/");
}

/**
 * Writes `dist`/sw.js, to be run after everything else is in `dist`. Every
 * file of the pre-cache list must be in the web root: a missing one would
 * fail every install of the worker (or, on a host that answers missing
 * files with the entry page, be refused as not what its address names), so
 * the build fails instead.
 *
 * @param {{ root: string, dist: string }} where
 */
export async function buildOfflineWorker({ root, dist }) {
  const absent = missingFromWebRoot(precacheList, dist);
  if (absent.length > 0) throw new Error(`build-web: the offline worker's pre-cache list names ${absent.join(", ")}, not in the web root`);
  await buildScript(root, {
    entryPoints: [{ in: "workspace/offline/worker.ts", out: "sw" }],
    outdir: dist,
    format: "iife",
    sourcemap: true,
    define: { QS_PRECACHE: JSON.stringify(precacheList) },
  });
}

/**
 * The addresses of `list` (relative to the web root, queries allowed) that
 * name no file of `dist`; "./" names the entry page.
 *
 * @param {readonly string[]} list
 * @param {string} dist
 * @returns {string[]}
 */
export function missingFromWebRoot(list, dist) {
  return list.filter((url) => {
    let file = decodeURIComponent(new URL(url, "https://root.invalid/").pathname);
    if (file.endsWith("/")) file += "index.html";
    const full = path.join(dist, file);
    return !existsSync(full) || !statSync(full).isFile();
  });
}
