// The starter library as the workspace root uses it: inserting a starter
// or a quick sticky, and which blocks and starters the panel shows for its
// tab and search.
import { stickyColors } from "../properties";
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import { starterTemplates, type StarterTemplate } from "../workspace/engine/starters";
import type { ToolId } from "../workspace/ui";
import type { SavedBlock } from "./blocks";

export const libraryTabs = ["All", "My blocks", "Diagram", "Brainstorm", "Planning", "Design"] as const;
export type LibraryTab = (typeof libraryTabs)[number];

// The quick sticky buttons: the five sticky colours with the words of
// their titles.
export const quickStickies: readonly { colour: string; name: string }[] = stickyColors;

export interface LibraryView {
  // The blocks section is on the tabs "All" and "My blocks".
  blocksSection: boolean;
  blocks: SavedBlock[];
  starters: StarterTemplate[];
  // "No starting points found." with its way back.
  empty: boolean;
}

// What the panel shows: on "All" and "My blocks" the blocks whose name
// holds the search text, then the starters of the tab whose name,
// category and description (joined by spaces) hold it; both in list order
// and compared in lower case, the search text as typed.
export function libraryView(blocks: readonly SavedBlock[], tab: LibraryTab, search: string, starters: readonly StarterTemplate[] = starterTemplates): LibraryView {
  const q = search.toLowerCase();
  const blocksSection = tab === "All" || tab === "My blocks";
  const shownBlocks = blocksSection ? blocks.filter((b) => b.name.toLowerCase().includes(q)) : [];
  const shownStarters = starters.filter(
    (s) => (tab === "All" || tab === s.category) && `${s.name} ${s.category} ${s.description}`.toLowerCase().includes(q),
  );
  return {
    blocksSection,
    blocks: shownBlocks,
    starters: shownStarters,
    empty: tab !== "My blocks" && shownBlocks.length === 0 && shownStarters.length === 0,
  };
}

export const STARTER_ADDED = "Starter added \u2014 make it yours";
export const STICKY_ADDED = "Sticky added \u2014 double-click to edit";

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
  host.showToast(id === "note" ? STICKY_ADDED : STARTER_ADDED);
}
