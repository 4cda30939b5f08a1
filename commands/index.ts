// What the rest of the page uses of the commands: the command list, the
// palette and the shortcut help, the key map and the paste event, the
// starter library with its panel, the saved blocks, and the starter
// pictures.
export * from "./blocks";
export * from "./command_list";
export * from "./command_palette";
export * from "./key_map";
export * from "./library";
export * from "./library_panel";
export * from "./paste";
export * from "./save_block";
export * from "./shortcut_help";
export * from "./starter_preview";
