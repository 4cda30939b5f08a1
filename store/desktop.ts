// The desktop bridge: what the workspace asks of the desktop program's
// host. Inside a browser every function here is inert.

// The script bridge object that the desktop shell injects into every page
// it serves.
export const SHELL_BRIDGE = "__quiloraShell";

// Whether the page runs inside the desktop program; evaluated on each call.
export function isDesktopShell(): boolean {
  return typeof window !== "undefined" && (window as unknown as Record<string, unknown>)[SHELL_BRIDGE] != null;
}

// The text of the file the desktop program was started with, once; null
// afterwards. Until the host command is wired: null.
export async function desktopTakeLaunchFile(): Promise<string | null> {
  return null;
}

// Calls `handler` with the text of every sketch file a later start of the
// program forwards; gives the function that ends the subscription. Until
// the host event is wired: nothing arrives.
export function desktopOnOpenSketchFile(_handler: (text: string) => void): () => void {
  return () => {};
}
