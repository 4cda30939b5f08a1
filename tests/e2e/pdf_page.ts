// Builds the PDF reader's test page (tests/e2e/pages/pdf_pages.ts) against
// the built reader in dist/. The page is served under /pdf-test/ but takes
// the web root as its base, as the entry page does, so that ./assets/ and
// ./pdfreader/ resolve there.
import { mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import * as esbuild from "esbuild";

import { DIST, ROOT } from "./harness";

export const PDF_PAGE_DIR = path.join(ROOT, "build/ts-tests/pdf-page");
export const PDF_PAGE_PATH = "/pdf-test/";

// The built reader's script, as the page build names it.
export function builtReader(): string {
  const name = readdirSync(path.join(DIST, "assets")).find((file) => /^pdf-reader-[A-Z0-9]+\.js$/.test(file));
  if (!name) throw new Error("dist/ has no PDF reader: run `npm run build` first");
  return `./assets/${name}`;
}

export async function buildPdfPage(): Promise<void> {
  mkdirSync(PDF_PAGE_DIR, { recursive: true });
  await esbuild.build({
    absWorkingDir: ROOT,
    entryPoints: ["tests/e2e/pages/pdf_pages.ts"],
    outfile: path.join(PDF_PAGE_DIR, "pdf_pages.js"),
    bundle: true,
    format: "esm",
    platform: "browser",
    target: "es2022",
    define: { QS_PDF_READER: JSON.stringify(builtReader()) },
    logLevel: "warning",
  });
  writeFileSync(
    path.join(PDF_PAGE_DIR, "index.html"),
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><base href="/"><link rel="icon" href="data:,"></head>` +
      `<body><script type="module" src="${PDF_PAGE_PATH}pdf_pages.js"></script></body></html>`,
  );
}
