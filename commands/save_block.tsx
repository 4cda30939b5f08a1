// The save-block dialog's form and the bar that offers to bring back the
// block removed last.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { icons } from "../workspace/ui";
import { BLOCK_NAME_MAX, DEFAULT_BLOCK_NAME, blockTexts, type SavedBlock } from "./blocks";

export const SAVE_BLOCK_TITLE = "Save a reusable block";
export const SAVE_BLOCK_WIDTH = 380;

export interface SaveBlockFormProps {
  onSave: (name: string) => void;
  onCancel: () => void;
}

export function SaveBlockForm({ onSave, onCancel }: SaveBlockFormProps) {
  const [name, setName] = useState(DEFAULT_BLOCK_NAME);
  const field = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => field.current?.focus(), []);
  const trimmed = name.trim();
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        if (trimmed !== "") onSave(trimmed);
      }}
      // Keys stay inside the form; the dialog shell sees Escape first.
      onKeyDown={(e) => e.stopPropagation()}
    >
      <label class="prop-label" for="new-block-name">
        Block name
      </label>
      <input
        ref={field}
        id="new-block-name"
        class="field"
        type="text"
        maxLength={BLOCK_NAME_MAX}
        style={{ width: "100%" }}
        value={name}
        onInput={(e) => setName(e.currentTarget.value)}
      />
      <p class="property-help">Your selection, labels, and connections will be saved in your local library.</p>
      <div class="note-editor-footer">
        <span />
        <button type="button" class="btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" class="btn btn-primary" disabled={trimmed === ""}>
          Save block
        </button>
      </div>
    </form>
  );
}

export interface BlockUndoBarProps {
  block: SavedBlock;
  onUndo: () => void;
  onDismiss: () => void;
}

export function BlockUndoBar({ block, onUndo, onDismiss }: BlockUndoBarProps) {
  return (
    <div class="block-undo" role="status">
      <span>{blockTexts.removed(block.name)}</span>
      <button type="button" class="btn" onClick={onUndo}>
        Undo
      </button>
      <button type="button" class="tool-btn" aria-label="Dismiss block removal" onClick={onDismiss}>
        {icons.close}
      </button>
    </div>
  );
}
