// What a failed PDF import tells the user.

export const PDF_PASSWORD_MESSAGE = "This PDF is password protected. Import an unlocked copy.";
export const PDF_UNREADABLE_MESSAGE = "Could not read this PDF. Try an unprotected PDF file.";
// A failure on the way that has no message of its own.
export const PDF_IMPORT_MESSAGE = "Could not import PDF.";

// The message for a document that could not be opened: the reader tells a
// password protection apart by the name of its failure.
export function pdfOpenMessage(error: unknown): string {
  const name = typeof error === "object" && error !== null ? (error as { name?: unknown }).name : undefined;
  return name === "PasswordException" ? PDF_PASSWORD_MESSAGE : PDF_UNREADABLE_MESSAGE;
}
