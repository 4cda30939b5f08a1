// What the rest of the page uses of the property editor.
export * from "./tool_memory";
