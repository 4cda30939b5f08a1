// The scene panel: the stored scenes as a narrow list at the left edge of
// the canvas area, collapsed to one button until opened; and the delete
// confirmation that the panel and the home screen share. Both call back
// into the workspace root and keep only their own menu and rename state.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { panelRelativeTime } from "./scene_age";
import type { SceneSummary } from "./scene_storage";
import { ModalDialog, icons } from "../workspace/ui";

// A click on a scene's name waits this long for a second click, which
// starts renaming instead of opening the scene.
export const DOUBLE_CLICK_MS = 300;

// A pending single click on a name, cancelled by the double click.
export function useNameClick(): { later(run: () => void): void; cancel(): void } {
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancel = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => cancel, []);
  return {
    later(run) {
      cancel();
      timer.current = setTimeout(() => {
        timer.current = null;
        run();
      }, DOUBLE_CLICK_MS);
    },
    cancel,
  };
}

export interface NameFieldProps {
  name: string;
  class: string;
  // Enter commits at once; otherwise Enter leaves the field, which commits.
  commitOnEnter: boolean;
  onCommit: (text: string) => void;
  onCancel: () => void;
}

// A scene name being edited: focused at once, its text selected; clicks in
// it stay in it. Committed or cancelled once.
export function NameField({ name, class: className, commitOnEnter, onCommit, onCancel }: NameFieldProps) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const commit = (text: string) => {
    if (done.current) return;
    done.current = true;
    onCommit(text);
  };
  return (
    <input
      ref={ref}
      class={className}
      type="text"
      aria-label="Scene name"
      defaultValue={name}
      onClick={(e) => e.stopPropagation()}
      onDblClick={(e) => e.stopPropagation()}
      onPointerDown={(e) => e.stopPropagation()}
      onBlur={(e) => commit(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          if (commitOnEnter) commit(e.currentTarget.value);
          else e.currentTarget.blur();
        } else if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          done.current = true;
          onCancel();
        }
      }}
    />
  );
}

export interface ScenePanelProps {
  open: boolean;
  scenes: readonly SceneSummary[];
  activeId: string;
  onToggle: () => void;
  onSwitch: (id: string) => void;
  onNew: () => void;
  onDuplicate: (id: string) => void;
  onRename: (id: string, text: string) => void;
  onDelete: (scene: SceneSummary) => void;
  // Epoch milliseconds the ages are counted to; now when absent.
  now?: number;
}

export function ScenePanel(props: ScenePanelProps) {
  const { open, scenes, activeId, onToggle, onNew } = props;
  const [menuId, setMenuId] = useState<string | null>(null);
  const [renamingId, setRenamingId] = useState<string | null>(null);

  if (!open) {
    return (
      <button type="button" class="tool-btn scene-toggle" title="Scenes" aria-label="Scenes" aria-expanded="false" onClick={onToggle}>
        {icons.scenes}
      </button>
    );
  }
  const now = props.now ?? Date.now();
  return (
    <div class="scene-panel" role="region" aria-label="Scenes">
      <div class="scene-panel-head">
        <button type="button" class="tool-btn" title="Collapse" aria-label="Collapse" aria-expanded="true" onClick={onToggle}>
          {icons.scenes}
        </button>
        <span class="scene-panel-title">Scenes</span>
        <button type="button" class="tool-btn" title="New scene" aria-label="New scene" onClick={onNew}>
          {icons.plus}
        </button>
      </div>
      <div class="scene-list" role="list">
        {scenes.map((s) => (
          <SceneRow
            key={s.id}
            scene={s}
            active={s.id === activeId}
            now={now}
            canDelete={scenes.length > 1}
            menuOpen={menuId === s.id}
            renaming={renamingId === s.id}
            onMenu={(open) => setMenuId(open ? s.id : null)}
            onRenameStart={() => {
              setMenuId(null);
              setRenamingId(s.id);
            }}
            onRenameEnd={() => setRenamingId(null)}
            props={props}
          />
        ))}
      </div>
    </div>
  );
}

interface SceneRowProps {
  scene: SceneSummary;
  active: boolean;
  now: number;
  canDelete: boolean;
  menuOpen: boolean;
  renaming: boolean;
  onMenu: (open: boolean) => void;
  onRenameStart: () => void;
  onRenameEnd: () => void;
  props: ScenePanelProps;
}

function SceneRow({ scene, active, now, canDelete, menuOpen, renaming, onMenu, onRenameStart, onRenameEnd, props }: SceneRowProps) {
  const nameClick = useNameClick();
  const menuButton = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const name = scene.name || "Untitled scene";

  useLayoutEffect(() => {
    if (menuOpen) menuRef.current?.querySelector<HTMLButtonElement>("button:not(:disabled)")?.focus();
  }, [menuOpen]);

  const closeMenu = (refocus: boolean) => {
    onMenu(false);
    if (refocus) menuButton.current?.focus();
  };

  return (
    <div
      class={active ? "scene-row active" : "scene-row"}
      role="listitem"
      aria-current={active ? "true" : undefined}
      data-scene-id={scene.id}
      onClick={(e) => {
        if (renaming) return;
        const onName = e.target instanceof Element && e.target.closest(".scene-name") !== null;
        if (onName && e.detail === 1) nameClick.later(() => props.onSwitch(scene.id));
        else if (!onName || e.detail === 0) props.onSwitch(scene.id);
      }}
    >
      <div class="scene-thumb">{scene.thumb ? <img src={scene.thumb} alt="" /> : <div class="scene-thumb-empty" />}</div>
      <div class="scene-row-text">
        {renaming ? (
          <NameField
            name={name}
            class="field scene-name-edit"
            commitOnEnter
            onCommit={(text) => {
              onRenameEnd();
              props.onRename(scene.id, text);
            }}
            onCancel={onRenameEnd}
          />
        ) : (
          <button
            type="button"
            class="scene-name"
            title={`Open ${name}`}
            onDblClick={(e) => {
              e.stopPropagation();
              nameClick.cancel();
              onRenameStart();
            }}
          >
            {name}
          </button>
        )}
        <div class="scene-time">{panelRelativeTime(scene.modified, now)}</div>
      </div>
      <button
        ref={menuButton}
        type="button"
        class="tool-btn scene-menu-btn"
        title="More"
        aria-label={`More actions for ${name}`}
        aria-haspopup="menu"
        aria-expanded={menuOpen ? "true" : "false"}
        onClick={(e) => {
          e.stopPropagation();
          onMenu(!menuOpen);
        }}
      >
        {icons.dots}
      </button>
      {menuOpen && (
        <>
          <div
            class="scene-menu-catcher"
            onClick={(e) => {
              e.stopPropagation();
              closeMenu(false);
            }}
          />
          <div
            ref={menuRef}
            class="scene-menu"
            role="menu"
            aria-label={`Actions for ${name}`}
            onClick={(e) => e.stopPropagation()}
            onKeyDown={(e) => {
              if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                closeMenu(true);
              }
            }}
          >
            <button type="button" role="menuitem" onClick={onRenameStart}>
              Rename
            </button>
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                closeMenu(false);
                props.onDuplicate(scene.id);
              }}
            >
              Duplicate
            </button>
            <button
              type="button"
              role="menuitem"
              class="scene-menu-danger"
              disabled={!canDelete}
              onClick={() => {
                closeMenu(false);
                props.onDelete(scene);
              }}
            >
              Delete
            </button>
          </div>
        </>
      )}
    </div>
  );
}

export interface DeleteSceneDialogProps {
  scene: SceneSummary;
  onCancel: () => void;
  onConfirm: (id: string) => void;
}

// "Delete scene?": Cancel, the close button, the backdrop and Escape keep
// the scene; "Delete scene" deletes it.
export function DeleteSceneDialog({ scene, onCancel, onConfirm }: DeleteSceneDialogProps) {
  const id = scene.id;
  return (
    <ModalDialog title="Delete scene?" width={340} onClose={onCancel}>
      <p class="delete-scene-text">
        {"Delete "}
        <strong>{scene.name || "Untitled scene"}</strong>
        {"? This cannot be undone."}
      </p>
      <div class="dialog-actions">
        <button type="button" class="btn" onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          class="btn btn-primary btn-danger"
          onClick={() => {
            onCancel();
            onConfirm(id);
          }}
        >
          Delete scene
        </button>
      </div>
    </ModalDialog>
  );
}
