// The user's saved blocks: the list kept under "quilorasketch:blocks" and
// the save, insert, rename, remove and undo operations the workspace root
// hands to the library panel.
//
// Every page of the workspace shares the one stored list. A change reads
// the stored list again just before writing, applies its one change to
// what it read and writes that whole, so a block saved in another window
// meanwhile is kept; the held list changes only once the write went
// through. Changes made in other windows arrive through the storage event
// (takeStoredBlocks).
//
// Two windows writing within moments of each other may each read the list
// before the other's write has reached them, and the later write then
// drops the earlier change. So a window keeps its own changes of the last
// few seconds and, when another window's write arrives, applies them again
// to what is stored now and writes the result when that differs; changes
// written again once are not kept further, so two windows whose changes
// contradict each other settle instead of writing back and forth. Every
// change is written so that applying it twice gives what applying it once
// does.
import { storageKeys, stringStore } from "../store";

// A reusable selection; the stored record has its keys in this order.
export interface SavedBlock {
  id: string;
  name: string;
  created: number;
  objects: Record<string, unknown>[];
  // A PNG data URL; may be missing in stored data.
  preview?: string;
}

// The selection waiting for the save-block dialog.
export interface BlockCapture {
  objects: Record<string, unknown>[];
  preview: string;
}

export const BLOCK_NAME_MAX = 80;
// How long a window's own changes are applied again over other windows'
// writes.
export const OWN_CHANGES_KEPT_MS = 3000;
export const DEFAULT_BLOCK_NAME = "My block";

export const blockTexts = Object.freeze({
  saveRefused: "Could not save block: local storage is full.",
  renameRefused: "Could not save blocks: local storage is full.",
  removeRefused: "Could not update local blocks.",
  saved: (name: string) => `Saved ${name}`,
  inserted: (name: string) => `Inserted ${name}`,
  removed: (name: string) => `Removed \u201c${name}\u201d`,
});

function isBlock(entry: unknown): entry is SavedBlock {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry)) return false;
  const b = entry as Record<string, unknown>;
  return typeof b.id === "string" && typeof b.name === "string" && Array.isArray(b.objects);
}

// The stored block list: the entries with a text `id`, a text `name` and
// a list `objects`, in stored order. A missing key, text that is not JSON
// or JSON that is not a list gives an empty list, and the stored text is
// left as it is. Never fails.
export function loadBlocks(strings: Storage | null = stringStore()): SavedBlock[] {
  try {
    const text = strings?.getItem(storageKeys.blocks) ?? null;
    if (text === null) return [];
    const stored: unknown = JSON.parse(text);
    return Array.isArray(stored) ? stored.filter(isBlock) : [];
  } catch {
    return [];
  }
}

// Writes the whole list; false when the store refuses (full or not there).
export function saveBlocks(list: readonly SavedBlock[], strings: Storage | null = stringStore()): boolean {
  try {
    if (!strings) return false;
    strings.setItem(storageKeys.blocks, JSON.stringify(list));
    return true;
  } catch {
    return false;
  }
}

// Reads the stored list, applies `change` to it and writes the result:
// the list written, or null when the store refused it.
export function changeStoredBlocks(change: (stored: SavedBlock[]) => SavedBlock[], strings: Storage | null = stringStore()): SavedBlock[] | null {
  const next = change(loadBlocks(strings));
  return saveBlocks(next, strings) ? next : null;
}

// A stored preview fit to show: a PNG data URL, else none.
export function shownPreview(block: SavedBlock): string | null {
  const p = block.preview;
  return typeof p === "string" && p.startsWith("data:image/png") ? p : null;
}

// What the engine does for the blocks.
export interface BlockEngine {
  captureSelection(): Record<string, unknown>[];
  selectionPreview(): string;
  // Settles with the number of elements added.
  insertObjects(records: readonly Record<string, unknown>[], offset: "center"): Promise<number>;
}

// The slots of the root the blocks read and change.
export interface BlockSlots {
  blocks: SavedBlock[];
  blockCapture: BlockCapture | null;
  removedBlock: SavedBlock | null;
  libraryOpen: boolean;
}

export interface BlockHost {
  strings: Storage | null;
  slots(): BlockSlots;
  update(change: Partial<BlockSlots>): void;
  engine(): BlockEngine | null;
  showToast(text: string): void;
  newId(): string;
  now(): number;
}

export interface BlockActions {
  // The engine's save handler: holds the selection for the save dialog.
  startSave(): void;
  // The dialog's name: stores the held selection as a new block.
  save(name: string): void;
  // The dialog closed without saving.
  cancelSave(): void;
  insert(block: SavedBlock): Promise<void>;
  rename(id: string, name: string): void;
  remove(id: string): void;
  undoRemove(): void;
  dismissRemoval(): void;
  // Another window changed the stored list.
  takeStoredBlocks(): void;
}

type Edit = (stored: SavedBlock[]) => SavedBlock[];

// The block put first unless the list holds its id already.
const putFirst =
  (block: SavedBlock): Edit =>
  (stored) =>
    stored.some((b) => b.id === block.id) ? stored : [block, ...stored];

export function blockActions(host: BlockHost): BlockActions {
  // This window's changes written lately, oldest first.
  let own: { edit: Edit; at: number }[] = [];
  const change = (edit: Edit) => {
    const list = changeStoredBlocks(edit, host.strings);
    if (list) own.push({ edit, at: host.now() });
    return list;
  };
  return {
    startSave() {
      const engine = host.engine();
      if (!engine) return;
      const objects = engine.captureSelection();
      if (objects.length === 0) return;
      host.update({ blockCapture: { objects, preview: engine.selectionPreview() } });
    },

    save(typed) {
      const capture = host.slots().blockCapture;
      const name = typed.trim();
      if (!capture || name === "") return;
      const record: SavedBlock = { id: host.newId(), name, created: host.now(), objects: capture.objects, preview: capture.preview };
      const list = change(putFirst(record));
      if (!list) {
        host.showToast(blockTexts.saveRefused);
        return;
      }
      host.update({ blocks: list, blockCapture: null, libraryOpen: true });
      host.showToast(blockTexts.saved(name));
    },

    cancelSave() {
      host.update({ blockCapture: null });
    },

    async insert(block) {
      const engine = host.engine();
      if (!engine) return;
      let added = 0;
      try {
        added = await engine.insertObjects(block.objects, "center");
      } catch {
        // Records that cannot be made into elements add nothing.
        return;
      }
      if (added > 0) host.showToast(blockTexts.inserted(block.name));
    },

    rename(id, name) {
      const list = change((stored) => stored.map((b) => (b.id === id ? { ...b, name } : b)));
      if (!list) host.showToast(blockTexts.renameRefused);
      else host.update({ blocks: list });
    },

    remove(id) {
      let removed: SavedBlock | undefined;
      const list = change((stored) => {
        removed = stored.find((b) => b.id === id);
        return stored.filter((b) => b.id !== id);
      });
      if (!list) {
        host.showToast(blockTexts.removeRefused);
        return;
      }
      // Gone from storage already (another window removed it): the record
      // this page showed is the one to bring back.
      removed ??= host.slots().blocks.find((b) => b.id === id);
      host.update(removed ? { blocks: list, removedBlock: removed } : { blocks: list });
    },

    undoRemove() {
      const removed = host.slots().removedBlock;
      if (!removed) return;
      const list = change(putFirst(removed));
      if (list) host.update({ blocks: list, removedBlock: null });
    },

    dismissRemoval() {
      host.update({ removedBlock: null });
    },

    takeStoredBlocks() {
      const now = host.now();
      own = own.filter((c) => now - c.at <= OWN_CHANGES_KEPT_MS);
      const stored = loadBlocks(host.strings);
      const mended = own.reduce((list, c) => c.edit(list), stored);
      const lost = own.length > 0 && JSON.stringify(mended) !== JSON.stringify(stored);
      if (lost && saveBlocks(mended, host.strings)) {
        own = [];
        host.update({ blocks: mended });
      } else {
        host.update({ blocks: stored });
      }
    },
  };
}
