// What the rest of the page uses of the exports.
export * from "./print_settings";
