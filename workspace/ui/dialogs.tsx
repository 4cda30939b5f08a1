// The workspace's modal dialog shell: a dimmed backdrop over the whole
// window and a centred panel with a header (title and close button) over
// the body its caller gives. The shell owns the focus, Escape, the Tab
// cycle and closing by a click outside the panel.
import type { ComponentChildren } from "preact";
import { useLayoutEffect, useRef } from "preact/hooks";

import { icons } from "./icons";

export interface ModalDialogProps {
  title: string;
  // Panel width in pixels.
  width?: number;
  onClose: () => void;
  children: ComponentChildren;
}

const FOCUSABLE = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex="0"]';

// The panel's controls in document order that are enabled and rendered.
function cycleOf(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.getClientRects().length > 0);
}

export function ModalDialog({ title, width = 300, onClose, children }: ModalDialogProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // Taken before any control of the dialog can take the focus.
  const openerRef = useRef<Element | null>(typeof document === "undefined" ? null : document.activeElement);

  useLayoutEffect(() => {
    const opener = openerRef.current;
    const frame = requestAnimationFrame(() => {
      const panel = panelRef.current;
      if (!panel || panel.contains(document.activeElement)) return;
      panel.querySelector<HTMLElement>("button, input, select, textarea")?.focus();
    });
    return () => {
      cancelAnimationFrame(frame);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);

  // Listening from the render that shows the dialog: a key pressed right
  // after the one that opened it already reaches the dialog.
  useLayoutEffect(() => {
    const keyDown = (e: KeyboardEvent) => {
      const panel = panelRef.current;
      if (!panel) return;
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopImmediatePropagation();
        closeRef.current();
        return;
      }
      if (e.key !== "Tab") return;
      const cycle = cycleOf(panel);
      if (cycle.length === 0) return;
      const first = cycle[0]!;
      const last = cycle[cycle.length - 1]!;
      const active = document.activeElement;
      const outside = !(active instanceof Node && panel.contains(active));
      if (e.shiftKey && (active === first || outside)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && (active === last || outside)) {
        e.preventDefault();
        first.focus();
      }
    };
    // Before every other handler of the window.
    window.addEventListener("keydown", keyDown, true);
    return () => window.removeEventListener("keydown", keyDown, true);
  }, []);

  return (
    <div
      class="modal-backdrop"
      style={{
        position: "fixed",
        inset: "0",
        background: "rgba(0,0,0,.6)",
        zIndex: "9000",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
      }}
      onClick={() => closeRef.current()}
    >
      <div
        ref={panelRef}
        class="fade-in"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        style={{
          width: `${width}px`,
          maxWidth: "calc(100vw - 24px)",
          maxHeight: "calc(100vh - 40px)",
          overflowY: "auto",
          background: "var(--bg-surface)",
          border: "1px solid var(--border-strong)",
          borderRadius: "var(--radius-lg)",
        }}
        onClick={(e) => e.stopPropagation()}
      >
        <div
          style={{
            display: "flex",
            alignItems: "center",
            padding: "var(--space-4) var(--space-5)",
            borderBottom: "1px solid var(--border)",
          }}
        >
          <span style={{ flex: "1", fontWeight: "bold", fontSize: "var(--text-md)" }}>{title}</span>
          <button
            type="button"
            class="tool-btn"
            style={{ width: "22px", height: "22px" }}
            aria-label={`Close ${title}`}
            onClick={() => closeRef.current()}
          >
            {icons.close}
          </button>
        </div>
        <div style={{ padding: "var(--space-5)" }}>{children}</div>
      </div>
    </div>
  );
}
