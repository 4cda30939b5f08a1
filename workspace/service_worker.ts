// The offline worker of the web deployment: registered over https once the
// page has loaded, never inside the desktop program. A failed registration
// is ignored; the workspace then runs from the network.
import { isDesktopShell } from "../store";

// The worker script beside the entry page. (A file without an ending would
// be served by static hosts with a type that browsers refuse for workers.)
export const WORKER_SCRIPT = "./sw.js";

export interface WorkerSetting {
  // Whether the browser offers service workers.
  offered: boolean;
  desktop: boolean;
  protocol: string;
}

export function registersWorker(setting: WorkerSetting): boolean {
  return setting.offered && !setting.desktop && setting.protocol === "https:";
}

function register(): void {
  navigator.serviceWorker.register(WORKER_SCRIPT).catch(() => {});
}

// Arms the registration for the window's load event (at once if the page
// has loaded already).
export function armServiceWorker(): void {
  const setting = { offered: "serviceWorker" in navigator, desktop: isDesktopShell(), protocol: location.protocol };
  if (!registersWorker(setting)) return;
  if (document.readyState === "complete") register();
  else window.addEventListener("load", register, { once: true });
}
