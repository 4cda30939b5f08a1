// What the rest of the page uses of the property editor.
export * from "./tool_memory";
export { PropertiesPanel, ToolStrip, NoteCard, useEnterExit, type Phase } from "./panel";
export { PropertyControls } from "./controls";
export { ColorPicker } from "./color_picker";
export { PropertyDropdown, VariesBadge } from "./dropdown";
export { placeFloatingPanel, type PanelPlacement } from "./placement";
export { selectionKinds } from "./shown";
export { normalizeHex, valuesVary, stickyColors } from "./tables";
export { selectionSnapshot } from "./snapshot";
