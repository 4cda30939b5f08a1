// PDF pages as pictures, for the page: loads the PDF reader's script on
// first use (the build gives its address) and reads the chosen pages of a
// file through it.
import type * as PdfReader from "./pdf_reader";
import type { MediaSource } from "./media_source";
import { PDF_UNREADABLE_MESSAGE } from "./pdf_messages";

export type { ReadPdfOptions } from "./pdf_reader";

// The reader's script, relative to the page; set by the build.
declare const QS_PDF_READER: string | undefined;

let loading: Promise<typeof PdfReader> | null = null;

// The reader module, imported once; a failed import is tried again on the
// next call.
export function loadPdfReader(): Promise<typeof PdfReader> {
  if (typeof QS_PDF_READER !== "string" || QS_PDF_READER === "") return Promise.reject(new Error(PDF_UNREADABLE_MESSAGE));
  loading ??= (import(new URL(QS_PDF_READER, document.baseURI).href) as Promise<typeof PdfReader>).catch(() => {
    loading = null;
    throw new Error(PDF_UNREADABLE_MESSAGE);
  });
  return loading;
}

// The pages of the PDF in `bytes` that `selection` ("1, 3-5") chooses, as
// pictures named `name` with their page numbers. Fails with the message to
// show (a protected or unreadable file, a wrong selection, a page that
// cannot be drawn) and then gives no picture at all.
export async function readPdfPages(bytes: ArrayBuffer | Uint8Array, name: string, selection: string, options?: PdfReader.ReadPdfOptions): Promise<MediaSource[]> {
  const reader = await loadPdfReader();
  return reader.readPdfPages(bytes, name, selection, options);
}
