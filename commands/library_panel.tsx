// The starter library: a side panel over the right of the canvas with the
// user's saved blocks, the starters with their thumbnails, and sticky
// notes in the five colours. It exists only while open, so every opening
// starts on "All" with an empty search.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { icons } from "../workspace/ui";
import { shownPreview, type SavedBlock } from "./blocks";
import { libraryTabs, libraryView, quickStickies, type LibraryTab } from "./library";
import { StarterPreview } from "./starter_preview";

export interface LibraryPanelProps {
  // A starter, or a sticky note of the given colour.
  onInsert: (id: string, colour?: string) => void;
  onClose: () => void;
  // Newest first.
  blocks: readonly SavedBlock[];
  canSave: boolean;
  onSaveSelection: () => void;
  onInsertBlock: (block: SavedBlock) => void;
  onRenameBlock: (id: string, name: string) => void;
  onRemoveBlock: (id: string) => void;
}

export function LibraryPanel(props: LibraryPanelProps) {
  const { onInsert, onClose, blocks, canSave, onSaveSelection, onInsertBlock, onRenameBlock, onRemoveBlock } = props;
  const [tab, setTab] = useState<LibraryTab>("All");
  const [search, setSearch] = useState("");
  const [renaming, setRenaming] = useState<string | null>(null);
  const view = libraryView(blocks, tab, search);

  return (
    <aside
      class="library-panel"
      aria-label="Starter library"
      onKeyDown={(e) => {
        if (e.key !== "Escape") return;
        e.stopPropagation();
        onClose();
      }}
    >
      <div class="library-heading">
        <div>
          <span class="eyebrow">A HEAD START</span>
          <h2>Your next idea starts here.</h2>
        </div>
        <button type="button" class="tool-btn" aria-label="Close library" onClick={onClose}>
          {icons.close}
        </button>
      </div>
      <p class="library-intro">
        A few starting points. Endless possibilities.
        <br />
        Everything is yours to change.
      </p>
      <label class="library-search">
        {icons.search}
        <input type="text" aria-label="Search library" placeholder="Find a starting point…" value={search} onInput={(e) => setSearch(e.currentTarget.value)} />
      </label>
      <div class="library-tabs">
        {libraryTabs.map((t) => (
          <button key={t} type="button" class={t === tab ? "active" : undefined} onClick={() => setTab(t)}>
            {t}
          </button>
        ))}
      </div>
      {view.blocksSection && (
        <section class="saved-blocks" aria-label="Your reusable blocks">
          <div class="blocks-heading">
            <strong>Made by you</strong>
            <button type="button" class="btn" disabled={!canSave} onClick={onSaveSelection}>
              {icons.plus} Save selection
            </button>
          </div>
          {view.blocks.length === 0 ? (
            <p class="property-help">Select a few elements and save them here. Labels and connections come along.</p>
          ) : (
            <div class="library-grid">
              {view.blocks.map((b) => (
                <BlockCard
                  key={b.id}
                  block={b}
                  renaming={renaming === b.id}
                  onInsert={() => onInsertBlock(b)}
                  onStartRename={() => setRenaming(b.id)}
                  onEndRename={(name) => {
                    if (name !== null) onRenameBlock(b.id, name);
                    setRenaming((now) => (now === b.id ? null : now));
                  }}
                  onRemove={() => onRemoveBlock(b.id)}
                />
              ))}
            </div>
          )}
        </section>
      )}
      {view.starters.length > 0 && (
        <div class="library-grid">
          {view.starters.map((s) => (
            <button key={s.id} type="button" class="template-card" aria-label={`Insert ${s.name}`} data-starter={s.id} onClick={() => onInsert(s.id)}>
              <span class="template-preview">
                <StarterPreview id={s.id} color={s.color} />
                <span class="template-add">{icons.plus}</span>
              </span>
              <span class="template-category">{s.category}</span>
              <strong>{s.name}</strong>
              <span class="template-description">{s.description}</span>
            </button>
          ))}
        </div>
      )}
      {view.empty && (
        <div class="library-empty">
          No starting points found.
          <br />
          <button
            type="button"
            onClick={() => {
              setSearch("");
              setTab("All");
            }}
          >
            Show everything
          </button>
        </div>
      )}
      <div class="sticky-quick">
        <strong>Just a quick thought?</strong>
        <span>Drop a sticky onto your canvas.</span>
        <div class="sticky-colors">
          {quickStickies.map((s) => (
            <button key={s.colour} type="button" title={`Add ${s.name} sticky note`} style={{ background: s.colour }} onClick={() => onInsert("note", s.colour)} />
          ))}
        </div>
      </div>
      <div class="library-footer">
        {icons.select}
        <span>Click a starter to add it to your canvas.</span>
      </div>
    </aside>
  );
}

interface BlockCardProps {
  block: SavedBlock;
  renaming: boolean;
  onInsert: () => void;
  onStartRename: () => void;
  // The trimmed new name, or null when renaming ends without one.
  onEndRename: (name: string | null) => void;
  onRemove: () => void;
}

function BlockCard({ block, renaming, onInsert, onStartRename, onEndRename, onRemove }: BlockCardProps) {
  const preview = shownPreview(block);
  return (
    <div class="saved-block">
      <button type="button" class="block-preview" aria-label={`Insert block ${block.name}`} onClick={onInsert}>
        {preview ? <img src={preview} alt="" decoding="async" /> : icons.library}
      </button>
      {renaming ? <NameField initial={block.name} onEnd={onEndRename} /> : <strong>{block.name}</strong>}
      <div class="block-actions">
        <button type="button" aria-label={`Rename block ${block.name}`} onClick={onStartRename}>
          Rename
        </button>
        <button type="button" aria-label={`Remove block ${block.name}`} onClick={onRemove}>
          Remove
        </button>
      </div>
    </div>
  );
}

// The name field of a block being renamed: losing the focus commits a
// non-blank name, Escape leaves the old one; its keys go no further.
function NameField({ initial, onEnd }: { initial: string; onEnd: (name: string | null) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  const ended = useRef(false);
  useLayoutEffect(() => ref.current?.focus(), []);
  const end = (name: string | null) => {
    if (ended.current) return;
    ended.current = true;
    onEnd(name);
  };
  return (
    <input
      ref={ref}
      type="text"
      class="field"
      aria-label="Block name"
      defaultValue={initial}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          e.preventDefault();
          e.currentTarget.blur();
        } else if (e.key === "Escape") {
          e.preventDefault();
          end(null);
        }
      }}
      onBlur={(e) => {
        const name = e.currentTarget.value.trim();
        end(name === "" ? null : name);
      }}
    />
  );
}
