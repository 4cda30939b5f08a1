// The shortcut help: a fixed reference card of the workspace's keys and
// gestures in four sections, the same in every theme, setting and platform.
import { ModalDialog } from "../workspace/ui";

export interface ShortcutSection {
  title: string;
  // Pairs of keys text and description.
  rows: readonly (readonly [string, string])[];
}

export const SHORTCUT_HELP_TITLE = "Keyboard shortcuts";

export const shortcutSections: readonly ShortcutSection[] = [
  {
    title: "Tools",
    rows: [
      ["V", "Select"],
      ["P", "Pencil"],
      ["L", "Line"],
      ["S", "Spline"],
      ["A", "Arrow"],
      ["R", "Rectangle"],
      ["C", "Circle"],
      ["T", "Triangle"],
      ["T then X", "Text"],
      ["D", "Diamond"],
      ["Y", "Polygon"],
      ["N", "N-gon"],
      ["I", "Insert image"],
      ["E", "Eraser"],
      ["B", "Paint bucket"],
    ],
  },
  {
    title: "Canvas",
    rows: [
      ["Space + drag", "Pan"],
      ["Scroll", "Zoom"],
      ["G", "Grid cycle"],
      ["M", "Loose point + 45° direction snap"],
      ["Shift while drawing", "Lock to a 45° direction"],
      ["Ctrl / Cmd while drawing", "Temporarily bypass snap"],
    ],
  },
  {
    title: "Edit",
    rows: [
      ["Ctrl + Z", "Undo"],
      ["Ctrl + Shift + Z", "Redo"],
      ["Ctrl + C / V / X", "Copy / Paste / Cut"],
      ["Ctrl + D", "Duplicate"],
      ["Double-click a shape", "Edit attached label"],
      ["Ctrl + K", "Elbow connectors, alignment & saved blocks"],
      ["Ctrl + A", "Select all"],
      ["Delete", "Erase selection"],
    ],
  },
  {
    title: "File & View",
    rows: [
      ["Ctrl + S", "Save"],
      ["Ctrl + K", "Find a tool or action"],
      ["Ctrl + O", "Open"],
      ["Ctrl + Shift + E", "Export"],
      ["?", "This shortcut help"],
    ],
  },
];

// The key cap of the card.
export function Kbd({ children }: { children: string }) {
  return <kbd class="help-kbd">{children}</kbd>;
}

export function ShortcutHelp({ onClose }: { onClose: () => void }) {
  return (
    <ModalDialog title={SHORTCUT_HELP_TITLE} width={560} onClose={onClose}>
      <div class="shortcut-help">
        {shortcutSections.map((section) => (
          <section key={section.title} class="shortcut-section">
            <div class="prop-label">{section.title}</div>
            <div class="shortcut-rows">
              {section.rows.map(([keys, what]) => (
                <div key={`${keys} ${what}`} class="shortcut-row">
                  <span>{what}</span>
                  <Kbd>{keys}</Kbd>
                </div>
              ))}
            </div>
          </section>
        ))}
      </div>
    </ModalDialog>
  );
}
