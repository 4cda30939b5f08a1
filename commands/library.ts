// The starter library and the saved blocks, as the workspace root uses
// them.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { storageKeys, stringStore } from "../store";
import type { ToolId } from "../workspace/ui";

// A reusable selection kept in "quilorasketch:blocks".
export interface SavedBlock {
  id: string;
  name: string;
  created: number;
  objects: Record<string, unknown>[];
  preview: string;
}

// The selection waiting for the save-block dialog.
export interface BlockCapture {
  objects: Record<string, unknown>[];
  preview: string;
}

// The stored saved blocks: the entries with a text `id`, a text `name`
// and a list `objects`; an empty list when absent or unreadable.
export function loadBlocks(store: Storage | null = stringStore()): SavedBlock[] {
  try {
    const text = store?.getItem(storageKeys.blocks) ?? null;
    if (text === null) return [];
    const stored: unknown = JSON.parse(text);
    if (!Array.isArray(stored)) return [];
    return stored.filter(
      (b): b is SavedBlock => typeof b === "object" && b !== null && typeof b.id === "string" && typeof b.name === "string" && Array.isArray(b.objects),
    );
  } catch {
    return [];
  }
}

// What addStarter works with.
export interface StarterHost {
  engine: DrawingEngine | null;
  viewOnly: boolean;
  selectTool(id: ToolId): void;
  closeLibrary(): void;
  showToast(msg: string): void;
}

// Inserts a starter: picks the select tool, has the engine insert it in
// the middle of the view, closes the library and tells of it.
export function addStarter(host: StarterHost, id: string, noteColour?: string): void {
  if (host.viewOnly || !host.engine || host.engine.viewOnly) return;
  host.selectTool("select");
  host.engine.insertStarter(id, noteColour);
  host.closeLibrary();
  host.showToast(id === "note" ? "Sticky added \u2014 double-click to edit" : "Starter added \u2014 make it yours");
}
