// The workspace's paste: the window's paste event, which Ctrl or Cmd+V
// (and the browser's own paste command) raises. Files on the system
// clipboard go to media intake; otherwise the engine pastes what it copied
// itself, in place while Shift is held. Anything else the system clipboard
// holds (another program's text or data) is not ours: it changes nothing.
import { isKeyFieldTarget } from "./key_map";

export interface PasteHost {
  // True while a dialog or a screen over the workspace is open.
  silenced(): boolean;
  // The engine exists and the scene may be edited.
  editable(): boolean;
  // Pictures and PDF files of the clipboard.
  insertFiles(files: File[]): void;
  // The engine's own clipboard, 16 right and down or in place with Shift.
  paste(): void;
}

// Fields, text being edited in place and dialogs keep their paste.
export function handleWorkspacePaste(event: ClipboardEvent, host: PasteHost): void {
  if (event.defaultPrevented || isKeyFieldTarget(event.target) || host.silenced() || !host.editable()) return;
  event.preventDefault();
  const files = Array.from(event.clipboardData?.files ?? []);
  if (files.length > 0) host.insertFiles(files);
  else host.paste();
}
