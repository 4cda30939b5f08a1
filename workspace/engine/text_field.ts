// The page's text field for a text being typed into on the canvas. It lies
// over the text with the viewport's and the text's own transform, in the
// text's font, so the caret and the selection fall where the letters are;
// its own letters are transparent, and the engine draws the text, lettered
// again at every change, underneath. Keys typed here stay here: they never
// reach the workspace's shortcuts.
import type { TextEditView } from "./types";

// The most characters a text holds. A paste, a drop or a key that would
// make the text longer is refused whole and said so; the text stays as it
// was.
export const MAX_TEXT_CHARS = 100_000;
export const TEXT_TOO_LONG = `A text can hold at most ${MAX_TEXT_CHARS.toLocaleString("en-US")} characters, so this was not added.`;

// The characters an input adds to the field, as far as it tells before
// it is made.
function addedText(e: InputEvent): string {
  if (e.inputType === "insertLineBreak" || e.inputType === "insertParagraph") return "\n";
  return e.data ?? e.dataTransfer?.getData("text/plain") ?? "";
}

export interface TextFieldEngine {
  textEditView(): TextEditView | null;
  setEditedText(text: string): void;
  endTextEditing(): void;
}

export class TextField {
  readonly element: HTMLTextAreaElement;
  private session = -1;
  private closing = false;
  // Takes away the listener on the drawing area's host at dispose.
  private readonly controller = new AbortController();

  constructor(
    host: HTMLElement,
    private readonly engine: () => TextFieldEngine | null,
    // Told the message when an input is refused for the text's length.
    private readonly refused: (message: string) => void = () => {},
  ) {
    const doc = host.ownerDocument;
    const field = doc.createElement("textarea");
    field.className = "text-field";
    field.setAttribute("aria-label", "Text");
    field.spellcheck = false;
    field.wrap = "soft";
    field.hidden = true;
    const s = field.style;
    s.position = "absolute";
    s.left = "0";
    s.top = "0";
    s.margin = "0";
    s.padding = "0";
    s.border = "none";
    s.outline = "none";
    s.background = "transparent";
    s.color = "transparent";
    s.resize = "none";
    s.overflow = "hidden";
    s.transformOrigin = "0 0";
    s.boxSizing = "content-box";
    s.zIndex = "2";
    s.setProperty("-webkit-text-fill-color", "transparent");
    host.appendChild(field);
    this.element = field;

    field.addEventListener("beforeinput", (e) => {
      if (!e.inputType.startsWith("insert") || e.isComposing) return;
      const added = addedText(e);
      const replaced = Math.abs(field.selectionEnd - field.selectionStart);
      if (field.value.length - replaced + added.length <= MAX_TEXT_CHARS) return;
      e.preventDefault();
      this.refused(TEXT_TOO_LONG);
    });
    field.addEventListener("input", () => this.engine()?.setEditedText(field.value));
    field.addEventListener("keydown", (e) => {
      e.stopPropagation();
      if (e.isComposing) return;
      if (e.key === "Escape" || e.key === "Tab") {
        e.preventDefault();
        this.end();
      }
    });
    field.addEventListener("keyup", (e) => e.stopPropagation());
    field.addEventListener("keypress", (e) => e.stopPropagation());
    field.addEventListener("pointerdown", (e) => e.stopPropagation());
    field.addEventListener("dblclick", (e) => e.stopPropagation());
    field.addEventListener("wheel", (e) => e.stopPropagation(), { passive: true });
    // Focus moving elsewhere in the page (a button, a panel) ends the
    // editing; the window losing focus does not.
    // The press that opened the field would move the focus away again as
    // it goes on: while the field is open, presses on the drawing area
    // leave the focus where it is.
    host.addEventListener(
      "mousedown",
      (e) => {
        if (!field.hidden && e.target !== field) e.preventDefault();
      },
      { capture: true, signal: this.controller.signal },
    );
    field.addEventListener("blur", () => {
      if (this.closing) return;
      setTimeout(() => {
        if (!field.hidden && doc.activeElement !== field && doc.hasFocus()) this.end();
      }, 0);
    });
  }

  // Follows the engine: opens on a new editing session, keeps the field on
  // the text as it grows, moves or the view changes, closes when editing
  // ends.
  sync(): void {
    const view = this.engine()?.textEditView() ?? null;
    const field = this.element;
    if (!view) {
      if (!field.hidden) this.close();
      return;
    }
    const [a, b, c, d, e, f] = view.matrix;
    const s = field.style;
    // Room for the caret after the last letter of a growing text.
    const room = view.wraps ? 0 : Math.max(2, view.fontSize * 0.6);
    s.width = `${Math.max(view.width, 1) + room}px`;
    s.height = `${Math.max(view.height, view.lineHeight)}px`;
    s.font = view.font;
    s.lineHeight = `${view.lineHeight}px`;
    s.textAlign = view.align === "center" || view.align === "right" ? view.align : "left";
    s.whiteSpace = view.wraps ? "pre-wrap" : "pre";
    s.wordBreak = view.breakAnywhere ? "break-all" : "normal";
    s.caretColor = view.colour || "currentColor";
    s.transform = `matrix(${a}, ${b}, ${c}, ${d}, ${e}, ${f}) translate(${-view.width / 2}px, ${-view.height / 2}px)`;
    if (view.session !== this.session) {
      this.session = view.session;
      field.value = view.text;
      field.hidden = false;
      const place = () => {
        if (field.hidden || this.session !== view.session) return;
        field.focus({ preventScroll: true });
        if (view.selectAll) field.select();
        else field.setSelectionRange(field.value.length, field.value.length);
      };
      place();
      setTimeout(() => {
        if (field.ownerDocument.activeElement !== field) place();
      }, 0);
    } else if (field.value !== view.text && document.activeElement !== field) {
      field.value = view.text;
    }
  }

  // Ends the editing (Escape, Tab, focus elsewhere).
  end(): void {
    if (this.element.hidden) return;
    this.engine()?.endTextEditing();
    this.sync();
  }

  private close(): void {
    this.closing = true;
    const field = this.element;
    const hadFocus = field.ownerDocument.activeElement === field;
    field.hidden = true;
    field.value = "";
    if (hadFocus) field.blur();
    this.closing = false;
    this.session = -1;
  }

  dispose(): void {
    this.controller.abort();
    this.element.remove();
  }
}
