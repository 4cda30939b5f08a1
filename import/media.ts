// Media intake: pictures and PDF pages from the picker, drops and paste.
// Until the engine can add pictures, chosen files are not inserted.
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
}

// Opens the picture and PDF picker: in a browser the hidden media input.
// The desktop program's own open dialog comes with the desktop bridge.
export function pickMedia(host: MediaHost): void {
  if (!host.engine || host.viewOnly) return;
  if (isDesktopShell()) return;
  host.mediaInput?.click();
}

// Inserts pictures and queues PDFs. Nothing is inserted yet.
export function insertMedia(_host: MediaHost, _files: readonly File[]): void {}

// The hidden media input's choice goes to insertMedia; the input is
// cleared so that the same file can be chosen again.
export function takeChosenMedia(host: MediaHost, input: HTMLInputElement): void {
  insertMedia(host, Array.from(input.files ?? []));
  input.value = "";
}
