// What the rest of the page uses of the commands: the key map and the
// paste event, the starter library and saved blocks, and the starter
// pictures.
export * from "./key_map";
export * from "./library";
export * from "./paste";
export * from "./starter_preview";
