// The page's export steps that need no browser: the print page, the paper
// note, data URLs, the areas and the toasts of the handlers.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { ExportModule } from "./drawing_copy";
import { paperNote } from "./export_dialog";
import { dataUrlToBlob, printPageHtml } from "./exports";
import { NO_WINDOW, areaRect, baseNameOf, runExport, runFramesExport, type ExportHost } from "./handlers";
import { defaultPrintSettings } from "./print_settings";

function host(over: Partial<ExportHost> = {}): ExportHost & { toasts: string[]; closed: number } {
  const h = {
    toasts: [] as string[],
    closed: 0,
    engine: () => null,
    sceneName: () => "",
    paperColour: () => "#000000",
    selectionIds: () => [],
    paperWindow: () => null,
    printSettings: () => ({ ...defaultPrintSettings }),
    area: () => "full" as const,
    closeDialog: () => {
      h.closed++;
    },
    showToast: (m: string) => h.toasts.push(m),
    saveFile: () => Promise.resolve(true),
    ...over,
  };
  return h;
}

describe("page exports", () => {
  test("the print page asks for the sheet edge to edge at its size", () => {
    assert.equal(
      printPageHtml("data:image/png;base64,AAAA", 11, 8.5),
      "<!doctype html><html><head><title>Quilora Sketch — print</title><style>@page{size:11in 8.5in;margin:0}*{box-sizing:border-box}" +
        "html,body{margin:0;padding:0}img{display:block;width:11in;height:8.5in;max-width:none;print-color-adjust:exact;" +
        "-webkit-print-color-adjust:exact}@media screen{body{background:#ddd;padding:20px}img{box-shadow:0 2px 20px #999;" +
        'max-width:100%;height:auto}}</style></head><body><img alt="Sketch print page" src="data:image/png;base64,AAAA"></body></html>',
    );
  });

  test("the paper note, with and without a lowered resolution", () => {
    const paper = (limited: boolean) =>
      ({
        exportPageGeometry: () => ({ width: 11, height: 8.5, margin: 0.25, innerWidth: 10.5, innerHeight: 8 }),
        exportPagePixelBudget: () => (limited ? { width: 5657, height: 4243, dpi: 117.85, limited } : { width: 1650, height: 1275, dpi: 150, limited }),
      }) as unknown as ExportModule;
    assert.equal(paperNote(paper(false), defaultPrintSettings, "en-US"), "11 × 8.5 inches · 1,650 × 1,275 px. Fits the chosen area to one page.");
    assert.equal(
      paperNote(paper(true), defaultPrintSettings, "en-US"),
      "11 × 8.5 inches · 5,657 × 4,243 px · limited to 117 DPI for this sheet. Fits the chosen area to one page.",
    );
  });

  test("data URLs become objects of their type", async () => {
    const png = dataUrlToBlob("data:image/png;base64,iVBORw==");
    assert.equal(png.type, "image/png");
    assert.deepEqual([...new Uint8Array(await png.arrayBuffer())], [0x89, 0x50, 0x4e, 0x47]);
    const text = dataUrlToBlob("data:text/plain,a%20b");
    assert.equal(text.type, "text/plain");
    assert.equal(await text.text(), "a b");
    assert.equal(dataUrlToBlob("data:,x").type, "application/octet-stream");
  });

  test("areas: a custom area needs its window; the base name falls back", () => {
    assert.throws(() => areaRect(host(), "custom"), { message: NO_WINDOW });
    const window = { left: 1, top: 2, width: 30, height: 40 };
    assert.deepEqual(areaRect(host({ paperWindow: () => window }), "custom"), { kind: "fixed", rect: window });
    assert.deepEqual(areaRect(host({ selectionIds: () => ["a", "b"] }), "selection"), { kind: "selection", ids: ["a", "b"] });
    assert.deepEqual(areaRect(host(), "full"), { kind: "drawing" });
    assert.equal(baseNameOf(""), "Quilora Sketch");
    assert.equal(baseNameOf("Q3 plan"), "Q3 plan");
  });

  test("without an engine nothing happens and nothing is reported", async () => {
    const h = host();
    await runExport(h, "png", "custom", 2);
    await runFramesExport(h, "pptx", 2);
    assert.deepEqual(h.toasts, []);
    assert.equal(h.closed, 0);
    // With an engine, a custom area without a window fails before any work.
    const withEngine = host({ engine: () => ({}) as DrawingEngine });
    await assert.rejects(runExport(withEngine, "svg", "custom", 1), { message: NO_WINDOW });
    assert.deepEqual(withEngine.toasts, []);
  });
});
