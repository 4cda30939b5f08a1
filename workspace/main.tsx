// The page's start-up: the stored theme first, then the ten handwriting
// fonts and the engine module together; once every font has loaded or
// failed and the module is ready, the workspace root renders once into
// the element `root`, in place of the entry page's static splash.
//
// `?scene=<url>` is a test and development hook: that SceneJSON file loads
// in place of the stored scenes. window.__qs is the page's handle for tests
// (page_hook.ts).
import { render } from "preact";

import { AppRoot } from "./app_root";
import { loadEngineModule } from "./engine/module";
import { preloadFonts, styleSheetsSettled } from "./fonts";
import { engineAborted, page, reportError, settleReady } from "./page_hook";
import { armServiceWorker } from "./service_worker";
import { applyStoredTheme } from "./theme";

window.__qs = page;

// 1. Before anything is drawn.
applyStoredTheme();

// 2. The font faces are known once the style sheet is applied.
const fontsSettled = styleSheetsSettled().then(() => preloadFonts(document.fonts));

// 3.
armServiceWorker();

const moduleReady = loadEngineModule({ onAbort: engineAborted }).then((module) => {
  page.module = module;
  return module;
});

// 4, 5. If the module cannot be loaded the static splash stays.
async function start(): Promise<void> {
  try {
    const [module] = await Promise.all([moduleReady, fontsSettled]);
    const root = document.getElementById("root");
    if (!root) throw new Error("The page has no element root.");
    root.replaceChildren();
    render(<AppRoot module={module} />, root);
  } catch (e) {
    reportError(e);
    settleReady();
  }
}

void start();
