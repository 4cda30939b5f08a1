// The export dialog's three actions as the workspace root runs them: a
// file of the drawing, the print window and the frames. Each closes the
// dialog and shows a toast only when its file really was handed over (in
// the desktop program: written where the user chose); a save the user
// cancelled leaves the dialog open and says so; failures reach the dialog
// as errors with the sentence to show.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import {
  FALLBACK_BASE_NAME,
  exportDxf,
  exportFramesPdf,
  exportFramesPng,
  exportFramesPptx,
  exportPage,
  exportPdf,
  exportPng,
  exportSvg,
  fixedRect,
  printDrawing,
  selectionOrDrawing,
  wholeDrawing,
  type ExportFile,
  type FramesFile,
  type Progress,
  type RectOf,
} from "./exports";
import type { ExportArea, PaperWindow, PrintSettings } from "./print_settings";

export type ExportFormat = "pdf" | "png" | "svg" | "dxf";
export type FramesKind = "png" | "pdf" | "pptx";

export const NO_WINDOW = "Choose a window on the canvas first.";
export const EXPORT_SAVE_CANCELLED = "Save cancelled";

export interface ExportHost {
  engine(): DrawingEngine | null;
  // The active scene's name.
  sceneName(): string;
  // The drawing's paper colour.
  paperColour(): string;
  // The qsIds of the selected elements.
  selectionIds(): string[];
  paperWindow(): PaperWindow | null;
  printSettings(): PrintSettings;
  area(): ExportArea;
  closeDialog(): void;
  showToast(message: string): void;
  // Hands the file to the user: true once it is saved, false when the user
  // cancelled; fails with the sentence to show when it could not be written.
  saveFile(file: ExportFile): Promise<boolean>;
  // Learns the sheet a print is laid on, in inches, before it is printed.
  printSheet?(widthIn: number, heightIn: number): Promise<void>;
}

// Hands the file over; a cancelled save says so and ends the action.
async function handOver(host: ExportHost, file: ExportFile): Promise<boolean> {
  if (await host.saveFile(file)) return true;
  host.showToast(EXPORT_SAVE_CANCELLED);
  return false;
}

export function baseNameOf(sceneName: string): string {
  return sceneName === "" ? FALLBACK_BASE_NAME : sceneName;
}

// The rectangle of an area; a custom area without a window fails at once.
export function areaRect(host: ExportHost, area: ExportArea): RectOf {
  if (area === "custom") {
    const window = host.paperWindow();
    if (!window) throw new Error(NO_WINDOW);
    return fixedRect(window);
  }
  if (area === "selection") return selectionOrDrawing(host.selectionIds());
  return wholeDrawing;
}

export async function runExport(host: ExportHost, format: ExportFormat, area: ExportArea, multiplier: number, settings?: PrintSettings, progress?: Progress): Promise<void> {
  const engine = host.engine();
  if (!engine) return;
  const name = baseNameOf(host.sceneName());
  const paper = host.paperColour();
  const rectOf = areaRect(host, format === "dxf" ? "full" : area);
  let file: ExportFile;
  if (settings && (format === "png" || format === "pdf")) {
    file = await exportPage(engine, rectOf, settings, name, format, paper, progress);
  } else if (format === "png") {
    file = await exportPng(engine, rectOf, multiplier, name, paper, progress);
  } else if (format === "svg") {
    file = await exportSvg(engine, rectOf, name, paper, undefined, progress);
  } else if (format === "pdf") {
    file = await exportPdf(engine, rectOf, name, paper, progress);
  } else {
    const dxf = await exportDxf(engine, name, progress);
    if (!(await handOver(host, dxf.file))) return;
    const { exported, skipped } = dxf;
    host.closeDialog();
    host.showToast(`Exported ${exported} shapes to DXF${skipped > 0 ? ` · ${skipped} skipped` : ""}`);
    return;
  }
  if (!(await handOver(host, file))) return;
  host.closeDialog();
  host.showToast(`Exported ${name}.${format}`);
}

// The print window opens before anything else is done, while the click is
// still being handled.
export function runPrint(host: ExportHost, progress?: Progress): Promise<void> {
  const engine = host.engine();
  if (!engine) return Promise.resolve();
  let rectOf: RectOf;
  try {
    rectOf = areaRect(host, host.area());
  } catch (e) {
    return Promise.reject(e);
  }
  return printDrawing(engine, rectOf, host.printSettings(), host.paperColour(), progress, host.printSheet);
}

const FRAME_WORDS: Record<FramesKind, string> = { png: "PNG frames", pdf: "PDF slides", pptx: "PPTX slides" };

export async function runFramesExport(host: ExportHost, kind: FramesKind, multiplier: number, progress?: Progress): Promise<void> {
  const engine = host.engine();
  if (!engine) return;
  const name = baseNameOf(host.sceneName());
  const paper = host.paperColour();
  const made: FramesFile | null =
    kind === "png"
      ? await exportFramesPng(engine, name, multiplier, paper, progress)
      : kind === "pdf"
        ? await exportFramesPdf(engine, name, paper, progress)
        : await exportFramesPptx(engine, name, paper, progress);
  if (!made || !(await handOver(host, made.file))) return;
  host.closeDialog();
  host.showToast(`Exported ${made.count} ${FRAME_WORDS[kind]}`);
}
