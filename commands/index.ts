// What the rest of the page uses of the commands: the command list, the
// palette and the shortcut help, the key map and the paste event, the starter library and saved blocks, and the starter
// pictures.
export * from "./command_list";
export * from "./command_palette";
export * from "./key_map";
export * from "./library";
export * from "./paste";
export * from "./shortcut_help";
export * from "./starter_preview";
