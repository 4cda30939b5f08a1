// The root's own overlays: the start-up splash, the read-only banner and
// the welcome overlay on an empty canvas. The toast stack is one of the
// shared interface pieces (ui/toasts.tsx).
import { StarterPreview } from "../commands";
import { starterTemplates, type StarterTemplate } from "./engine/starters";
import { icons } from "./ui";

// Looks the same as the entry page's static splash, which it replaces at
// the first render; fades once the engine is ready. Never takes input.
export function StartupSplash({ engineReady }: { engineReady: boolean }) {
  return (
    <div
      class="startup-splash"
      style={{
        position: "fixed",
        inset: "0",
        zIndex: "99999",
        background: "#000000",
        display: "flex",
        alignItems: "center",
        justifyContent: "center",
        opacity: engineReady ? "0" : "1",
        transition: "opacity 360ms var(--ease)",
        pointerEvents: "none",
      }}
    >
      <img src="./splash.svg" alt="Quilora Sketch" style={{ width: "100%", height: "100%", objectFit: "contain" }} />
    </div>
  );
}

// The read-only banner stands 10 px under the header, or under the drawing
// dock where the chrome has published the dock's lower edge: over the dock
// it would cover the tools' upper edge.
export function ReadOnlyBanner() {
  return (
    <div
      class="read-only-banner"
      style={{
        pointerEvents: "none",
        position: "fixed",
        top: "calc(max(var(--toolbar-h), var(--dock-bottom, 0px)) + 10px)",
        whiteSpace: "nowrap",
        left: "50%",
        transform: "translateX(-50%)",
        zIndex: "200",
        background: "var(--accent)",
        color: "#fff",
        fontSize: "var(--text-sm)",
        padding: "5px 14px",
        borderRadius: "var(--radius-pill)",
        boxShadow: "0 4px 12px #00000050",
      }}
    >
      Read-only — viewing a shared sketch
    </div>
  );
}

// The text of a welcome starter card, by the starter's category.
export function starterCardText(category: string): string {
  if (category === "Planning") return "Plan a project";
  if (category === "Diagram") return "Map it out";
  return "Explore an idea";
}

export interface WelcomeOverlayProps {
  libraryOpen: boolean;
  onStarter: (id: string) => void;
  onPencil: () => void;
  // The command palette, from the key cap of the hint.
  onCommands?: () => void;
  starters?: readonly StarterTemplate[];
}

// The first-run invitation. Input passes through it to the canvas
// everywhere but on its buttons.
export function WelcomeOverlay({ libraryOpen, onStarter, onPencil, onCommands, starters = starterTemplates }: WelcomeOverlayProps) {
  return (
    <div class={libraryOpen ? "canvas-welcome with-library" : "canvas-welcome"}>
      <span class="welcome-kicker">
        <span />
        {" A LITTLE SPACE FOR BIG IDEAS"}
      </span>
      <h1>
        Make room for
        <br />
        <em>what’s on your mind.</em>
      </h1>
      <p>
        A sketch, a plan, a beautifully messy thought.
        <br />
        Start anywhere. See where it goes.
      </p>
      <div class="welcome-starters">
        {starters.slice(0, 3).map((s) => (
          <button key={s.id} type="button" data-starter={s.id} onClick={() => onStarter(s.id)}>
            <StarterPreview id={s.id} color={s.color} />
            <span>{starterCardText(s.category)}</span>
            <span class="starter-arrow" aria-hidden="true">
              ↗
            </span>
          </button>
        ))}
      </div>
      <button type="button" class="welcome-freehand" onClick={onPencil}>
        {icons.pencil}
        <span class="welcome-freehand-text">
          {" "}
          <span class="welcome-freehand-lead">Or just </span>
          {"pick up a pencil "}
        </span>
        <span aria-hidden="true">↗</span>
      </button>
      <span class="welcome-shortcut">
        {"A blank canvas. A world of possibilities. "}
        {onCommands ? (
          <button type="button" aria-label="Find a tool or action" onClick={onCommands}>
            <kbd>Ctrl K</kbd>
          </button>
        ) : (
          <kbd>Ctrl K</kbd>
        )}
        {" to explore."}
      </span>
    </div>
  );
}
