// The command palette: a modal search box over the whole workspace that
// finds the commands of the command list by name or group and runs the one
// picked with the arrow keys and Enter or with the pointer. Every key press
// made in it stays in it.
import { useLayoutEffect, useRef, useState } from "preact/hooks";

import { icons } from "../workspace/ui";
import { visibleCommands, type CommandRecord } from "./command_list";

export interface CommandMenuProps {
  commands: readonly CommandRecord[];
  onClose: () => void;
}

export const PALETTE_TITLE = "Find a tool or action";
export const PALETTE_PLACEHOLDER = "What would you like to do?";
export const EMPTY_HINT = "Try “rectangle”, “sticky”, or “export”.";

// The position after a step of the arrow keys, wrapping at both ends.
export function steppedIndex(active: number, step: 1 | -1, n: number): number {
  return n === 0 ? 0 : (active + step + n) % n;
}

export function CommandMenu({ commands, onClose }: CommandMenuProps) {
  const [query, setQuery] = useState("");
  const [activeIndex, setActiveIndex] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const resultsRef = useRef<HTMLDivElement>(null);
  // Taken at the first render, before the input takes the focus.
  const openerRef = useRef<Element | null>(typeof document === "undefined" ? null : document.activeElement);

  const shown = visibleCommands(commands, query);
  const n = shown.length;
  const active = Math.max(0, Math.min(activeIndex, n - 1));
  const activeCommand = n > 0 ? shown[active] : undefined;

  useLayoutEffect(() => {
    const opener = openerRef.current;
    inputRef.current?.focus();
    return () => {
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);

  // The active row scrolled into view by the least amount that shows it.
  useLayoutEffect(() => {
    if (!activeCommand) return;
    const row = resultsRef.current?.querySelector<HTMLElement>(`[data-command-index="${active}"]`);
    row?.scrollIntoView({ block: "nearest" });
  }, [active, activeCommand?.id]);

  const runCommand = (c: CommandRecord) => {
    onClose();
    c.run();
  };

  const keyDown = (e: KeyboardEvent) => {
    e.stopPropagation();
    // Opening it again while it is open starts it afresh, as every
    // opening does: an empty query, the first row active.
    if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k") {
      e.preventDefault();
      setQuery("");
      setActiveIndex(0);
      inputRef.current?.focus();
      return;
    }
    switch (e.key) {
      case "Escape":
        e.preventDefault();
        onClose();
        break;
      case "ArrowDown":
        e.preventDefault();
        setActiveIndex(steppedIndex(active, 1, n));
        break;
      case "ArrowUp":
        e.preventDefault();
        setActiveIndex(steppedIndex(active, -1, n));
        break;
      case "Enter":
        if (activeCommand) {
          e.preventDefault();
          runCommand(activeCommand);
        }
        break;
      case "Tab":
        e.preventDefault();
        inputRef.current?.focus();
        break;
    }
  };

  const rows = [];
  let group: string | null = null;
  for (let i = 0; i < n; i++) {
    const c = shown[i]!;
    if (c.group !== group) {
      group = c.group;
      rows.push(
        <div key={`group-${i}`} class="command-group" role="presentation">
          {c.group}
        </div>,
      );
    }
    const isActive = i === active;
    rows.push(
      <button
        key={c.id}
        type="button"
        id={`command-${c.id}`}
        role="option"
        aria-selected={isActive}
        data-command-index={i}
        class={isActive ? "active" : undefined}
        onMouseMove={() => {
          if (i !== active) setActiveIndex(i);
        }}
        onClick={() => runCommand(c)}
      >
        {icons[c.icon]}
        <span>{c.label}</span>
        {c.shortcut ? <kbd>{c.shortcut}</kbd> : null}
      </button>,
    );
  }

  return (
    <div
      class="command-backdrop"
      onPointerDown={(e) => {
        e.stopPropagation();
        if (e.target === e.currentTarget) onClose();
      }}
      onKeyDown={keyDown}
    >
      <div class="command-menu" role="dialog" aria-modal="true" aria-label={PALETTE_TITLE}>
        <div class="command-search">
          {icons.search}
          <input
            ref={inputRef}
            type="text"
            placeholder={PALETTE_PLACEHOLDER}
            aria-label="Search commands"
            aria-controls="command-results"
            aria-activedescendant={activeCommand ? `command-${activeCommand.id}` : undefined}
            autocomplete="off"
            spellcheck={false}
            value={query}
            onInput={(e) => {
              setQuery(e.currentTarget.value);
              setActiveIndex(0);
            }}
          />
          <button type="button" class="command-close" aria-label="Close commands" onClick={onClose}>
            <kbd>Esc</kbd>
          </button>
        </div>
        <div ref={resultsRef} class="command-results" id="command-results" role="listbox">
          {n > 0 ? (
            rows
          ) : (
            <div class="command-empty">
              {"No actions found for “"}
              {query}
              {"”."}
              <span>{EMPTY_HINT}</span>
            </div>
          )}
        </div>
        <div class="command-footer">
          <span>
            <kbd>↑</kbd>
            <kbd>↓</kbd>
            {" to navigate"}
          </span>
          <span>
            <kbd>↵</kbd>
            {" to run"}
          </span>
          <span>Make something good.</span>
        </div>
      </div>
    </div>
  );
}
