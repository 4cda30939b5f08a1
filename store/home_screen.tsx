// The home screen of the desktop program: a full-window overview with a
// tile per stored scene, shown from the file menu's "All scenes" and, at
// the first start without any scene, in place of the canvas.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { homeRelativeTime } from "./scene_age";
import type { SceneSummary } from "./scene_storage";
import { BrandMark, BrandWordmark, icons } from "../workspace/ui";
import { NameField, useNameClick } from "./scene_panel";

export interface HomeScreenProps {
  scenes: readonly SceneSummary[];
  activeId: string;
  canClose: boolean;
  onOpen: (id: string) => void;
  onNew: () => void;
  onDuplicate: (id: string) => void;
  onRename: (id: string, text: string) => void;
  onDelete: (scene: SceneSummary) => void;
  onImport: () => void;
  onClose: () => void;
  // Epoch milliseconds the ages are counted to; now when absent.
  now?: number;
}

interface TileMenuAt {
  id: string;
  x: number;
  y: number;
}

export function HomeScreen(props: HomeScreenProps) {
  const { scenes, activeId, canClose } = props;
  const [menu, setMenu] = useState<TileMenuAt | null>(null);
  const [renamingId, setRenamingId] = useState<string | null>(null);
  const overlayRef = useRef<HTMLDivElement>(null);
  // The handler below is installed once and reads the latest render.
  const latest = useRef({ menu, renamingId, canClose, onClose: props.onClose });
  latest.current = { menu, renamingId, canClose, onClose: props.onClose };

  useEffect(() => {
    const keyDown = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      // A dialog over the home screen takes its own Escape.
      if (document.querySelector(".modal-backdrop")) return;
      const now = latest.current;
      if (now.menu) {
        setMenu(null);
      } else if (now.renamingId !== null) {
        // The name field cancels the rename itself when it has the focus.
        if (e.target instanceof HTMLInputElement && overlayRef.current?.contains(e.target)) return;
        setRenamingId(null);
      } else if (now.canClose) {
        now.onClose();
      } else {
        return;
      }
      e.preventDefault();
      e.stopPropagation();
    };
    window.addEventListener("keydown", keyDown, true);
    // Keys typed while the home screen is shown belong to it.
    const frame = requestAnimationFrame(() => {
      const overlay = overlayRef.current;
      if (overlay && !overlay.contains(document.activeElement)) overlay.querySelector<HTMLElement>("button")?.focus();
    });
    return () => {
      window.removeEventListener("keydown", keyDown, true);
      cancelAnimationFrame(frame);
    };
  }, []);

  const now = props.now ?? Date.now();
  const menuScene = menu ? scenes.find((s) => s.id === menu.id) : undefined;
  return (
    <div ref={overlayRef} class="home-overlay" role="dialog" aria-modal="true" aria-label="Your scenes" onClick={() => setMenu(null)}>
      <div class="home-content">
        <div class="home-header">
          <BrandMark size={22} />
          <BrandWordmark />
          {canClose && (
            <button type="button" class="btn home-back" title="Back to canvas (Esc)" onClick={props.onClose}>
              ← Back to canvas
            </button>
          )}
        </div>
        {scenes.length === 0 ? (
          <HomeEmptyState onNew={props.onNew} />
        ) : (
          <>
            <div class="home-section-row">
              <span class="home-section-label">Your Scenes</span>
              <button type="button" class="btn btn-primary home-new" onClick={props.onNew}>
                {icons.plus}
                {" New Scene"}
              </button>
            </div>
            <div class="home-scene-grid">
              {scenes.map((s) => (
                <SceneTile
                  key={s.id}
                  scene={s}
                  active={s.id === activeId}
                  editing={renamingId === s.id}
                  now={now}
                  onOpen={() => props.onOpen(s.id)}
                  onMenu={(x, y) => setMenu({ id: s.id, x, y })}
                  onRenameStart={() => setRenamingId(s.id)}
                  onRenameCommit={(text) => {
                    setRenamingId(null);
                    props.onRename(s.id, text);
                  }}
                  onRenameCancel={() => setRenamingId(null)}
                />
              ))}
            </div>
          </>
        )}
        <div class="home-footer">
          <button type="button" class="btn" onClick={props.onImport}>
            {icons.import}
            {" Import .quilorasketch file"}
          </button>
        </div>
      </div>
      {menu && menuScene && (
        <SceneTileMenu
          x={menu.x}
          y={menu.y}
          name={menuScene.name || "Untitled scene"}
          canDelete={scenes.length > 1 && menuScene.id !== activeId}
          onOpen={() => {
            setMenu(null);
            props.onOpen(menuScene.id);
          }}
          onRename={() => {
            setMenu(null);
            setRenamingId(menuScene.id);
          }}
          onDuplicate={() => {
            setMenu(null);
            props.onDuplicate(menuScene.id);
          }}
          onDelete={() => {
            setMenu(null);
            props.onDelete(menuScene);
          }}
        />
      )}
    </div>
  );
}

export interface SceneTileProps {
  scene: SceneSummary;
  active: boolean;
  editing: boolean;
  now: number;
  onOpen: () => void;
  onMenu: (x: number, y: number) => void;
  onRenameStart: () => void;
  onRenameCommit: (text: string) => void;
  onRenameCancel: () => void;
}

export function SceneTile({ scene, active, editing, now, onOpen, onMenu, onRenameStart, onRenameCommit, onRenameCancel }: SceneTileProps) {
  const nameClick = useNameClick();
  const name = scene.name || "Untitled scene";
  return (
    <div
      class={active ? "scene-tile active" : "scene-tile"}
      role={editing ? "group" : "button"}
      tabIndex={editing ? -1 : 0}
      aria-label={editing ? name : `Open ${name}`}
      aria-current={active ? "true" : undefined}
      data-scene-id={scene.id}
      onClick={(e) => {
        e.stopPropagation();
        if (editing) return;
        const onName = e.target instanceof Element && e.target.closest(".scene-tile-name") !== null;
        if (onName && e.detail === 1) nameClick.later(onOpen);
        else if (!onName) onOpen();
      }}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onMenu(e.clientX, e.clientY);
      }}
      onKeyDown={(e) => {
        if (editing || e.target !== e.currentTarget) return;
        if (e.key === "Enter" || e.key === " ") {
          e.preventDefault();
          onOpen();
        } else if (e.key === "ContextMenu" || (e.key === "F10" && e.shiftKey)) {
          e.preventDefault();
          const box = e.currentTarget.getBoundingClientRect();
          onMenu(box.left + box.width / 2, box.top + box.height / 2);
        }
      }}
    >
      <div class="scene-tile-thumb">{scene.thumb ? <img src={scene.thumb} alt="" /> : <BrandMark size={36} opacity={0.2} />}</div>
      <div class="tile-open-hint" aria-hidden="true">
        → Open
      </div>
      <div class="scene-tile-meta">
        {editing ? (
          <TileNameInput name={name} onCommit={onRenameCommit} onCancel={onRenameCancel} />
        ) : (
          <div
            class="scene-tile-name"
            onDblClick={(e) => {
              e.stopPropagation();
              nameClick.cancel();
              onRenameStart();
            }}
          >
            {name}
          </div>
        )}
        <div class="scene-tile-time">
          {active && <span class="scene-tile-active-dot" />}
          {active ? "Active · " : ""}
          {homeRelativeTime(scene.modified, now)}
        </div>
      </div>
    </div>
  );
}

// A tile's name being edited: leaving the field commits its text (once);
// Enter leaves the field; Escape cancels.
export function TileNameInput({ name, onCommit, onCancel }: { name: string; onCommit: (text: string) => void; onCancel: () => void }) {
  return <NameField name={name} class="field" commitOnEnter={false} onCommit={onCommit} onCancel={onCancel} />;
}

export interface SceneTileMenuProps {
  x: number;
  y: number;
  name: string;
  canDelete: boolean;
  onOpen: () => void;
  onRename: () => void;
  onDuplicate: () => void;
  onDelete: () => void;
}

export function SceneTileMenu({ x, y, name, canDelete, onOpen, onRename, onDuplicate, onDelete }: SceneTileMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>("button")?.focus();
  }, []);
  return (
    <div
      ref={ref}
      class="scene-menu home-tile-menu"
      role="menu"
      aria-label={`Actions for ${name}`}
      style={{ position: "fixed", left: `${Math.min(x, window.innerWidth - 180)}px`, top: `${Math.min(y, window.innerHeight - 180)}px`, zIndex: "110" }}
      onClick={(e) => e.stopPropagation()}
    >
      <button type="button" role="menuitem" onClick={onOpen}>
        Open
      </button>
      <div class="scene-menu-sep" role="separator" />
      <button type="button" role="menuitem" onClick={onRename}>
        Rename
      </button>
      <button type="button" role="menuitem" onClick={onDuplicate}>
        Duplicate
      </button>
      <div class="scene-menu-sep" role="separator" />
      <button type="button" role="menuitem" class="scene-menu-danger" disabled={!canDelete} onClick={onDelete}>
        Delete
      </button>
    </div>
  );
}

export function HomeEmptyState({ onNew }: { onNew: () => void }) {
  return (
    <div class="home-empty">
      <BrandMark size={48} opacity={0.9} />
      <div class="home-empty-title">Start sketching</div>
      <button type="button" class="btn btn-primary" style={{ height: "40px" }} onClick={onNew}>
        {icons.plus}
        {" New Scene"}
      </button>
      <div class="home-empty-sub">No scenes yet — create one to get started.</div>
    </div>
  );
}
