// What the rest of the page uses of the exports.
export * from "./print_settings";
export { bytesToBase64 } from "./bytes";
