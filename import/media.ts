// Media intake: pictures from the picker, read as data URLs and handed to
// the engine, which decodes them in the page and adds them in rows.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { isDesktopShell } from "../store";

export const mediaAccept = "image/png,image/jpeg,image/gif,image/webp,image/svg+xml,image/avif,application/pdf,.pdf";

// One PDF waiting for its page dialog.
export interface PdfImportRequest {
  file: File;
  sceneId: string;
  point: { x: number; y: number } | null;
}

export interface MediaHost {
  engine: DrawingEngine | null;
  viewOnly: boolean;
  mediaInput: HTMLInputElement | null;
  // The id of the scene shown now: a batch read while it changed is dropped.
  activeScene?(): string;
  selectTool?(id: "select"): void;
  showToast?(text: string): void;
}

const READ_ERROR = "Could not import these files.";

// Whether a file is a picture the intake reads (by its type, else its name).
export function isPictureFile(file: { type: string; name: string }): boolean {
  if (/^image\/(png|jpeg|gif|webp|svg\+xml|avif)$/i.test(file.type)) return true;
  return file.type === "" && /\.(png|jpe?g|gif|webp|svg|avif)$/i.test(file.name);
}

// The toast after pictures were added.
export function insertedText(count: number): string {
  return `Inserted ${count} ${count === 1 ? "image" : "images"}`;
}

function readDataUrl(file: Blob): Promise<string> {
  return new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error(READ_ERROR)));
    reader.onerror = () => reject(reader.error ?? new Error(READ_ERROR));
    reader.readAsDataURL(file);
  });
}

// Opens the picture and PDF picker: in a browser the hidden media input.
// The desktop program's own open dialog comes with the desktop bridge.
export function pickMedia(host: MediaHost): void {
  if (!host.engine || host.viewOnly) return;
  if (isDesktopShell()) return;
  host.mediaInput?.click();
}

// Inserts the picture files at `point` (scene units, the block's top-left)
// or in the middle of the view. PDF files wait for the PDF page dialog,
// which is not part of the intake yet: they are left out.
export async function insertMedia(host: MediaHost, files: readonly File[], point: { x: number; y: number } | null = null): Promise<void> {
  const engine = host.engine;
  if (!engine || host.viewOnly || engine.viewOnly || files.length === 0) return;
  const pictures = files.filter(isPictureFile);
  if (pictures.length === 0) return;
  const scene = host.activeScene?.();
  try {
    const sources = await Promise.all(pictures.map(async (file) => ({ src: await readDataUrl(file), name: file.name })));
    if (host.activeScene && host.activeScene() !== scene) return;
    const count = await engine.addImages(sources, point);
    if (count > 0) {
      host.selectTool?.("select");
      host.showToast?.(insertedText(count));
    }
  } catch (e) {
    const message = e instanceof Error && e.message ? e.message : READ_ERROR;
    host.showToast?.(message);
  }
}

// The hidden media input's choice goes to insertMedia; the input is
// cleared so that the same file can be chosen again.
export function takeChosenMedia(host: MediaHost, input: HTMLInputElement): void {
  void insertMedia(host, Array.from(input.files ?? []));
  input.value = "";
}
