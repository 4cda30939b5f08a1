// The root's own small dialogs, each in the one dialog shell: the
// sticky-note editor, the number of sides of the n-gon tool, the
// clear-canvas confirmation and the scale reference.
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";

import { ModalDialog } from "./ui";

export const SIDES_MIN = 3;
export const SIDES_MAX = 24;
export const sidesPresets = [3, 5, 6, 8, 12] as const;
export const NOTE_MAX_LENGTH = 240;

// The number of sides a number stands for: rounded (halves upward), 3 for
// 0 or no number at all, then kept within 3..24.
export function clampSides(x: number): number {
  const n = Math.floor(x + 0.5);
  if (Number.isNaN(n) || n === 0) return SIDES_MIN;
  return Math.min(SIDES_MAX, Math.max(SIDES_MIN, n));
}

// What the SIDES field shows after the user changed its text to `text`.
// A whole number below the minimum that one more digit could still bring
// into range (the "1" of 12) stays as typed; it is clamped when the user
// confirms or leaves the field. Everything else is clamped at once, an
// emptied field included.
export function sidesFieldText(text: string): string {
  const x = Number(text.trim());
  const pending = text.trim() !== "" && Number.isInteger(x) && x >= 1 && x < SIDES_MIN && x * 10 <= SIDES_MAX;
  return pending ? text.trim() : String(clampSides(text.trim() === "" ? NaN : x));
}

// The number the field's text stands for when it is used.
export function sidesOfText(text: string): number {
  return clampSides(text.trim() === "" ? NaN : Number(text));
}

// Width and height of the scale-reference form, or null while either is
// not a number greater than 0.
export function scaleDimensions(width: string, height: string): { width: number; height: number } | null {
  const w = width.trim() === "" ? NaN : Number(width);
  const h = height.trim() === "" ? NaN : Number(height);
  return w > 0 && h > 0 && Number.isFinite(w) && Number.isFinite(h) ? { width: w, height: h } : null;
}

// Caps the note text at 240 UTF-16 code units only where typing lengthened
// it: a longer stored text stays whole until it is saved.
export function noteTextAfterInput(previous: string, typed: string): string {
  if (typed.length <= NOTE_MAX_LENGTH || typed.length <= previous.length) return typed;
  return previous.length >= NOTE_MAX_LENGTH ? previous : cutNoteText(typed);
}

// The first 240 UTF-16 code units of a note text, one fewer when the cut
// would split a surrogate pair (which would leave half a character).
export function cutNoteText(text: string): string {
  if (text.length <= NOTE_MAX_LENGTH) return text;
  const last = text.charCodeAt(NOTE_MAX_LENGTH - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? NOTE_MAX_LENGTH - 1 : NOTE_MAX_LENGTH);
}

const secondaryText = { fontSize: "var(--text-sm)", color: "var(--text-secondary)" };
const caption = { fontSize: "var(--text-xs)", color: "var(--text-tertiary)" };
const buttonRow = { display: "flex", gap: "var(--space-3)", marginTop: "var(--space-5)" };
const rowButton = { flex: "1", height: "30px", justifyContent: "center" };

// Focuses the referenced field once, when the dialog opens.
function useFocusOnOpen<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  useLayoutEffect(() => ref.current?.focus(), []);
  return ref;
}

export interface SidesFormProps {
  initial: number;
  onConfirm: (sides: number) => void;
  onCancel: () => void;
}

export function SidesForm({ initial, onConfirm, onCancel }: SidesFormProps) {
  const [text, setText] = useState(() => String(clampSides(initial)));
  const field = useFocusOnOpen<HTMLInputElement>();
  const sides = sidesOfText(text);
  // The field shows the text the rule leaves, also where the browser's
  // own text differs from it.
  const take = (input: HTMLInputElement) => {
    const next = sidesFieldText(input.value);
    if (input.value !== next) input.value = next;
    setText(next);
  };
  const settle = (input: HTMLInputElement) => {
    const next = String(sidesOfText(input.value));
    input.value = next;
    setText(next);
  };
  return (
    <div>
      <p style={{ ...secondaryText, marginBottom: "var(--space-4)" }}>How many sides? Then click the canvas and drag out from the centre.</p>
      <div style={{ display: "flex", gap: "var(--space-2)", marginBottom: "var(--space-4)" }}>
        {sidesPresets.map((n) => {
          const on = n === sides;
          return (
            <button
              key={n}
              type="button"
              aria-pressed={on ? "true" : "false"}
              style={{
                flex: "1",
                height: "30px",
                borderRadius: "var(--radius-sm)",
                fontFamily: "var(--font-mono)",
                fontSize: "var(--text-sm)",
                color: on ? "var(--accent)" : "var(--text-secondary)",
                background: on ? "var(--accent-subtle)" : "var(--bg-input)",
                border: `1px solid ${on ? "var(--accent-border)" : "var(--border)"}`,
              }}
              onClick={() => setText(String(n))}
            >
              {n}
            </button>
          );
        })}
      </div>
      <label style={{ display: "flex", alignItems: "center", gap: "var(--space-3)" }}>
        <span style={caption}>SIDES</span>
        <input
          ref={field}
          class="field field-mono"
          type="number"
          min={SIDES_MIN}
          max={SIDES_MAX}
          style={{ flex: "1", textAlign: "center" }}
          value={text}
          onInput={(e) => take(e.currentTarget)}
          onBlur={(e) => settle(e.currentTarget)}
          onKeyDown={(e) => {
            if (e.key !== "Enter") return;
            e.preventDefault();
            onConfirm(sidesOfText(e.currentTarget.value));
          }}
        />
      </label>
      <div style={buttonRow}>
        <button type="button" class="btn" style={rowButton} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="btn btn-primary" style={rowButton} onClick={() => onConfirm(sides)}>
          {`Use ${sides} sides`}
        </button>
      </div>
    </div>
  );
}

export interface ScaleReferenceFormProps {
  onConfirm: (width: number, height: number) => void;
  onCancel: () => void;
}

export function ScaleReferenceForm({ onConfirm, onCancel }: ScaleReferenceFormProps) {
  const [width, setWidth] = useState("");
  const [height, setHeight] = useState("");
  const widthField = useFocusOnOpen<HTMLInputElement>();
  const dims = scaleDimensions(width, height);
  const confirm = () => {
    if (dims) onConfirm(dims.width, dims.height);
  };
  const enter = (e: KeyboardEvent) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    confirm();
  };
  const field = (label: string, value: string, set: (v: string) => void, ref?: typeof widthField) => (
    <label style={{ flex: "1", minWidth: "0" }}>
      <span style={caption}>{label}</span>
      <input
        ref={ref}
        class="field field-mono"
        type="number"
        min="0"
        step="any"
        style={{ width: "100%", marginTop: "4px", textAlign: "center" }}
        value={value}
        onInput={(e) => set(e.currentTarget.value)}
        onKeyDown={enter}
      />
    </label>
  );
  return (
    <div>
      <p style={{ ...secondaryText, marginBottom: "var(--space-4)", lineHeight: "1.6" }}>
        Enter this element's real width and height. Other elements then show approximate sizes on hover. No units — these are reference numbers, not
        precise measurements.
      </p>
      <div style={{ display: "flex", gap: "var(--space-3)", marginBottom: "var(--space-4)" }}>
        {field("WIDTH", width, setWidth, widthField)}
        {field("HEIGHT", height, setHeight)}
      </div>
      <div style={buttonRow}>
        <button type="button" class="btn" style={rowButton} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" class="btn btn-primary" style={rowButton} disabled={!dims} onClick={confirm}>
          Set Scale
        </button>
      </div>
    </div>
  );
}

export interface NoteEditorProps {
  initial: string;
  // Absent while the engine cannot change a note's text: the save button
  // is then shown disabled.
  onSave: ((text: string) => void) | null;
  onCancel: () => void;
}

export function NoteEditor({ initial, onSave, onCancel }: NoteEditorProps) {
  const [text, setText] = useState(initial);
  const area = useFocusOnOpen<HTMLTextAreaElement>();
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        onSave?.(cutNoteText(text));
      }}
      // Keys stay inside the form; the dialog shell sees Escape first.
      onKeyDown={(e) => e.stopPropagation()}
    >
      <textarea
        ref={area}
        class="note-editor"
        aria-label="Sticky note text"
        value={text}
        onInput={(e) => {
          const next = noteTextAfterInput(text, e.currentTarget.value);
          if (next !== e.currentTarget.value) e.currentTarget.value = next;
          setText(next);
        }}
      />
      <div class="note-editor-footer">
        <span>{`${text.length}/${NOTE_MAX_LENGTH}`}</span>
        <button type="button" class="btn" onClick={onCancel}>
          Cancel
        </button>
        <button
          type="submit"
          class="btn btn-primary"
          disabled={!onSave}
          title={onSave ? undefined : "Editing sticky notes is not available yet"}
        >
          Save thought
        </button>
      </div>
    </form>
  );
}

export interface ClearCanvasDialogProps {
  onConfirm: () => void;
  onClose: () => void;
}

export function ClearCanvasDialog({ onConfirm, onClose }: ClearCanvasDialogProps) {
  return (
    <ModalDialog title="Clear canvas?" width={320} onClose={onClose}>
      <p style={{ ...secondaryText, lineHeight: "1.6" }}>
        {"This deletes "}
        <b style={{ color: "var(--text-primary)" }}>everything</b>
        {" on the canvas. This can be undone with Ctrl+Z."}
      </p>
      <div style={buttonRow}>
        <button type="button" class="btn" style={rowButton} onClick={onClose}>
          Cancel
        </button>
        <button type="button" class="btn btn-primary" style={{ ...rowButton, background: "var(--c-red, #d9434e)" }} onClick={onConfirm}>
          Clear everything
        </button>
      </div>
    </ModalDialog>
  );
}
