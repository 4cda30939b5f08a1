// What the rest of the page uses of the exports.
export * from "./print_settings";
export { bytesToBase64, crc32 } from "./bytes";
export { ExportDialog, PaperWindowChooser, DIALOG_TITLE, DIALOG_WIDTH } from "./export_dialog";
export { exportModule, type ExportModule, type SceneRect } from "./drawing_copy";
export { copyPng, downloadExport, FILE_KINDS, type ExportFile, type FileKind } from "./exports";
export { EXPORT_SAVE_CANCELLED, runExport, runFramesExport, runPrint, type ExportFormat, type ExportHost, type FramesKind } from "./handlers";
