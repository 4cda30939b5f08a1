// The per-tool style memory and the recent colours. Until the property
// editor is built, a tool switch remembers no style and no colour is kept.
import type { DrawingEngine } from "../workspace/engine/drawing_engine";
import type { ToolId } from "../workspace/ui";

// Switches the engine's tool.
export function selectTool(engine: DrawingEngine | null, id: ToolId): void {
  engine?.setTool(id);
}

// The engine reports a colour the user drew with.
export function rememberColour(_colour: string): void {}
