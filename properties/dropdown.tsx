// The collapsible property row and the "varies" mark.
import type { ComponentChildren, VNode } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";

export function VariesBadge({ on }: { on: boolean }) {
  if (!on) return null;
  return (
    <span
      class="varies-badge"
      style={{
        marginLeft: "var(--space-2)",
        fontSize: "9px",
        letterSpacing: "0.04em",
        color: "var(--text-tertiary)",
        border: "1px solid var(--border-strong)",
        borderRadius: "3px",
        padding: "0 4px",
        textTransform: "none",
      }}
    >
      varies
    </span>
  );
}

export interface PropertyDropdownProps {
  label: string;
  varies?: boolean;
  preview?: VNode | null;
  children: (close: () => void) => ComponentChildren;
}

export function PropertyDropdown({ label, varies = false, preview = null, children }: PropertyDropdownProps) {
  const [open, setOpen] = useState(false);
  const rowRef = useRef<HTMLDivElement>(null);
  // In place as the popup is drawn: an Escape or a press right after the
  // click that opened it closes it, where an effect run after the frame
  // left that key to the workspace (which went back to the select tool).
  useLayoutEffect(() => {
    if (!open) return;
    const doc = rowRef.current?.ownerDocument ?? document;
    const down = (e: MouseEvent) => {
      const row = rowRef.current;
      if (row && e.target instanceof Node && row.contains(e.target)) return;
      setOpen(false);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopImmediatePropagation();
      e.stopPropagation();
      e.preventDefault();
      setOpen(false);
    };
    doc.addEventListener("mousedown", down, true);
    doc.addEventListener("keydown", key, true);
    return () => {
      doc.removeEventListener("mousedown", down, true);
      doc.removeEventListener("keydown", key, true);
    };
  }, [open]);
  // A tool strip that scrolls sideways (in narrow windows) would cut the
  // popup off at its lower edge: there the popup is placed on the window,
  // under its row, and follows the strip's scrolling.
  const popupRef = useRef<HTMLDivElement>(null);
  const [onWindow, setOnWindow] = useState<{ top: number; left: number; minWidth: number } | null>(null);
  useLayoutEffect(() => {
    const row = rowRef.current;
    const strip = row?.closest<HTMLElement>(".tool-strip");
    if (!open || !row || !strip) {
      setOnWindow(null);
      return;
    }
    const place = () => {
      const cs = getComputedStyle(strip);
      if (cs.overflowX === "visible" && cs.overflowY === "visible") {
        setOnWindow(null);
        return;
      }
      const box = row.getBoundingClientRect();
      const width = Math.max(box.width, popupRef.current?.getBoundingClientRect().width ?? 0);
      const room = (row.ownerDocument.documentElement.clientWidth || window.innerWidth) - 8;
      const left = Math.max(8, Math.min(box.left, room - width));
      setOnWindow((was) => (was && was.top === box.bottom + 4 && was.left === left && was.minWidth === box.width ? was : { top: box.bottom + 4, left, minWidth: box.width }));
    };
    place();
    strip.addEventListener("scroll", place);
    window.addEventListener("resize", place);
    return () => {
      strip.removeEventListener("scroll", place);
      window.removeEventListener("resize", place);
    };
  }, [open, onWindow === null]);
  const close = () => setOpen(false);
  return (
    <div class="prop-row prop-dropdown" ref={rowRef} style={{ position: "relative" }}>
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        style={{
          display: "flex",
          alignItems: "center",
          gap: "var(--space-3)",
          width: "100%",
          height: "30px",
          padding: "0 var(--space-3)",
          borderRadius: "var(--radius-sm)",
          background: "var(--bg-input)",
          border: `1px solid ${open ? "var(--accent-border)" : "var(--border)"}`,
          color: "var(--text-secondary)",
        }}
      >
        <span
          style={{
            fontSize: "var(--text-xs)",
            textTransform: "uppercase",
            letterSpacing: "0.06em",
            fontWeight: 600,
            color: "var(--text-tertiary)",
            flexShrink: 0,
          }}
        >
          {label}
        </span>
        {varies && (
          <span
            class="varies-badge"
            style={{ fontSize: "9px", color: "var(--text-tertiary)", border: "1px solid var(--border-strong)", borderRadius: "3px", padding: "0 4px", textTransform: "none" }}
          >
            varies
          </span>
        )}
        <span style={{ marginLeft: "auto", display: "flex", alignItems: "center", justifyContent: "center" }}>{preview}</span>
        <span style={{ fontSize: "9px", color: "var(--text-tertiary)" }}>{open ? "▲" : "▼"}</span>
      </button>
      {open && (
        <div
          ref={popupRef}
          class="prop-popup"
          onClick={(e) => e.stopPropagation()}
          style={{
            ...(onWindow
              ? { position: "fixed", top: `${onWindow.top}px`, left: `${onWindow.left}px` }
              : { position: "absolute", top: "calc(100% + 4px)", left: 0, right: 0 }),
            // At least as wide as what it holds (the colour picker is wider
            // than a row of the tool strip).
            width: onWindow ? "max-content" : undefined,
            minWidth: onWindow ? `${onWindow.minWidth}px` : "max-content",
            zIndex: 200,
            background: "#18181e",
            border: "1px solid #ffffff22",
            borderRadius: "8px",
            boxShadow: "0 6px 18px #00000070",
            padding: "var(--space-3)",
          }}
        >
          {children(close)}
        </div>
      )}
    </div>
  );
}
