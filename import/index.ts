// What the rest of the page uses of the media intake.
export * from "./media";
export { PdfImportDialog, type PdfImportDialogProps } from "./pdf_dialog";
