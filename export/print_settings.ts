// Print settings of the export dialog. Only the defaults are here so far:
// the paper table, the page layout and the dialog come with the export
// subsystem.
export type PaperOrientation = "portrait" | "landscape";

export interface PrintSettings {
  // An id of the paper-size table.
  size: string;
  orientation: PaperOrientation;
  // Inches.
  margin: number;
  dpi: number;
  background: string;
}

export const defaultPrintSettings: Readonly<PrintSettings> = Object.freeze({
  size: "letter",
  orientation: "landscape",
  margin: 0.25,
  dpi: 150,
  background: "white",
});

// The area the export dialog exports or prints.
export type ExportArea = "full" | "selection" | "custom";

// Which tab the export dialog opens on.
export type ExportMode = "export" | "print";

// A scene rectangle chosen with the paper-window chooser.
export interface PaperWindow {
  left: number;
  top: number;
  width: number;
  height: number;
}
