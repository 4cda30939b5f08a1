// The workspace database of a page's origin ("quilora-sketch", store
// "workspace"), written from inside the page for the tests and benchmarks
// that start the workspace on stored scenes.
import type { Page } from "playwright-core";

// What goes under `scenes`: a value handed to the page, or the name of a
// global of the page that holds it (for lists too large to hand over).
export type SceneEntry = { value: unknown } | { global: string };

// Puts the entry under `scenes` in the workspace database of the page's
// origin, making the database when there is none.
export async function putSceneEntry(page: Page, entry: SceneEntry): Promise<void> {
  await page.evaluate(async (given) => {
    const value = "global" in given ? (window as unknown as Record<string, unknown>)[given.global] : given.value;
    await new Promise<void>((resolve, reject) => {
      const open = indexedDB.open("quilora-sketch", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("workspace");
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const tx = db.transaction("workspace", "readwrite");
        tx.objectStore("workspace").put(value, "scenes");
        tx.oncomplete = () => {
          db.close();
          resolve();
        };
        tx.onabort = () => reject(tx.error);
      };
    });
  }, entry);
}
