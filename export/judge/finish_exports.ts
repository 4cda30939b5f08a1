// The page's half of the fixture's exports, run in Node against the built
// WebAssembly engine: the frames archive, the page and frame PDFs, the
// presentation, the page PNG's resolution chunk and the SVG's fonts.
// Usage: node finish_exports.js OUT_DIR FONTS_DIR PATRICK_HAND_TTF
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";

import { loadEngineInNode } from "../../workspace/engine/node_module";
import { embedSvgFonts } from "../svg_fonts";
import { pngToPdfImage } from "../pdf_images";
import { framesArchive, presentationPackage } from "../zip_archive";

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Any = any;

const [outDir, fontsDir, patrickHand] = process.argv.slice(2) as [string, string, string];
const read = (name: string) => new Uint8Array(readFileSync(path.join(outDir, name)));
const now = Date.UTC(2025, 0, 1);

const engine: Any = await loadEngineInNode(true);

// The fixture read through the export entry point, on a platform of fixed
// measures.
const platform = {
  now: () => now,
  monotonicMs: () => 0,
  randomBytes: (n: number) => new Uint8Array(n),
  measureText: (font: string, text: string) => Number(/(\d+(?:\.\d+)?)px/.exec(font)?.[1] ?? 16) * 0.55 * [...text].length,
  graphemes: (text: string) => [...new Intl.Segmenter().segment(text)].map((s) => s.segment),
  decodePicture: (id: number, url: string) => {
    const bytes = Buffer.from(url.slice(url.indexOf(",") + 1), "base64");
    const ok = bytes.length > 24 && bytes.toString("latin1", 12, 16) === "IHDR";
    setTimeout(() => engine.pictureDecoded(id, ok ? id : -1, ok ? bytes.readUInt32BE(16) : 0, ok ? bytes.readUInt32BE(20) : 0));
  },
  releasePicture: () => {},
};
const scene = new engine.ExportScene(platform);
await new Promise<void>((resolve, reject) =>
  scene.load(readFileSync(path.join(outDir, "fixture.json"), "utf8"), (error: string) => (error ? reject(new Error(error)) : resolve())),
);
const frames: Any[] = scene.frames("Q3 plan");

// The SVG with its fonts.
const bounds = scene.drawingBounds(1000, 800);
const svg = scene.svg(bounds, "#ffffff", 1, false);
if (svg.error) throw new Error(svg.error);
const fontFile = (file: string) => readFileSync(file === "PatrickHand-Regular.ttf" ? patrickHand : path.join(fontsDir, file));
writeFileSync(path.join(outDir, "drawing-fonts.svg"), await embedSvgFonts(svg, async (file) => new Uint8Array(fontFile(file))));
writeFileSync(path.join(outDir, "drawing-wasm.dxf"), scene.dxf().text);

// The page PNG with its resolution chunk, and the page PDF (Letter
// landscape: 11 x 8.5 in).
const sheet = engine.exportSetPngDpi(read("sheet.png"), engine.exportPagePixelBudget({ size: "letter", orientation: "landscape", margin: 0.25, dpi: 150, background: "white" }).dpi);
if (!sheet) throw new Error("the sheet is no PNG");
writeFileSync(path.join(outDir, "sheet-150.png"), sheet);
const geometry = engine.exportPageGeometry({ size: "letter", orientation: "landscape", margin: 0.25, dpi: 150, background: "white" });
const pagePdf = engine.exportImagePdf([{ width: geometry.width * 72, height: geometry.height * 72, image: pngToPdfImage(sheet) }], now);
if (pagePdf.error) throw new Error(pagePdf.error);
writeFileSync(path.join(outDir, "page.pdf"), pagePdf.bytes);

// Frame pictures, in slide order.
const pngs = frames.map((_: Any, i: number) => read(`frame-${i + 1}.png`));
writeFileSync(path.join(outDir, "Q3 plan-frames.zip"), framesArchive(frames.map((f: Any, i: number) => ({ entryName: f.entryName, png: pngs[i]! })), new Date(now)));
const slidesPdf = engine.exportImagePdf(
  frames.map((f: Any, i: number) => ({ width: f.width, height: f.height, image: pngToPdfImage(pngs[i]!) })),
  now,
);
if (slidesPdf.error) throw new Error(slidesPdf.error);
writeFileSync(path.join(outDir, "Q3 plan-slides.pdf"), slidesPdf.bytes);
const parts = engine.exportPptxParts(
  frames.map((f: Any) => ({ frameWidth: f.width, frameHeight: f.height, name: f.name })),
  "#ffffff",
  now,
);
writeFileSync(
  path.join(outDir, "Q3 plan-slides.pptx"),
  presentationPackage(parts, pngs, (i) => engine.exportPptxMediaPath(i), new Date(now)),
);
writeFileSync(path.join(outDir, "frames-wasm.json"), JSON.stringify(frames));
console.log(`finished: ${frames.length} frames, fonts ${svg.fontFamilies.join(", ")}`);
