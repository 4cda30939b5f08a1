// The PDF page dialog: opens the file of the request it shows, previews
// page 1, and turns the chosen pages into pictures placed by `onInsert`.
import { useEffect, useRef, useState } from "preact/hooks";

import { ModalDialog } from "../workspace/ui";
import type { PdfImportRequest } from "./media";
import { parsePageRanges } from "./page_ranges";
import { PDF_IMPORT_MESSAGE, pdfOpenMessage } from "./pdf_messages";
import { PLACED_PAGE_SIDE, PREVIEW_PAGE_SIDE } from "./pdf_page_size";
import { loadPdfReader } from "./pdf_pages";
import type { PdfDocument } from "./pdf_reader";

export const PDF_DIALOG_TITLE = "Import PDF pages";

export interface PdfImportDialogProps {
  request: PdfImportRequest;
  onClose(): void;
  // Places the page pictures; may fail with a message to show.
  onInsert(pictures: string[], pages: number[]): Promise<void>;
}

function messageOf(error: unknown): string {
  return error instanceof Error && error.message ? error.message : PDF_IMPORT_MESSAGE;
}

export function PdfImportDialog({ request, onClose, onInsert }: PdfImportDialogProps) {
  const [pageCount, setPageCount] = useState<number | null>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [selection, setSelection] = useState("1");
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState<string | null>(null);
  const docRef = useRef<PdfDocument | null>(null);
  const shown = useRef(true);
  const running = useRef(false);

  // The document lives exactly as long as the dialog.
  useEffect(() => {
    shown.current = true;
    void (async () => {
      let doc: PdfDocument;
      let reader: Awaited<ReturnType<typeof loadPdfReader>>;
      try {
        reader = await loadPdfReader();
        doc = await reader.openPDF(await request.file.arrayBuffer());
      } catch (error) {
        if (shown.current) setAlert(pdfOpenMessage(error));
        return;
      }
      if (!shown.current) {
        void doc.loadingTask.destroy().catch(() => {});
        return;
      }
      docRef.current = doc;
      setPageCount(doc.numPages);
      try {
        const src = await reader.renderPDFPage(doc, 1, PREVIEW_PAGE_SIDE);
        if (shown.current) setPreview(src);
      } catch (error) {
        if (shown.current) setAlert(pdfOpenMessage(error));
      }
    })();
    return () => {
      shown.current = false;
      const doc = docRef.current;
      docRef.current = null;
      if (doc) void doc.loadingTask.destroy().catch(() => {});
    };
  }, []);

  const close = (): void => {
    if (!running.current) onClose();
  };

  const place = async (): Promise<void> => {
    const doc = docRef.current;
    if (!doc || running.current) return;
    let pages: number[];
    try {
      pages = parsePageRanges(selection, doc.numPages);
    } catch (error) {
      setAlert(messageOf(error));
      return;
    }
    running.current = true;
    setImporting(true);
    setAlert(null);
    try {
      const reader = await loadPdfReader();
      const pictures: string[] = [];
      for (const [i, page] of pages.entries()) {
        if (!shown.current) return;
        setProgress(`Rendering page ${page} (${i + 1}/${pages.length})…`);
        pictures.push(await reader.renderPDFPage(doc, page, PLACED_PAGE_SIDE));
      }
      // A dialog rebuilt meanwhile places nothing.
      if (!shown.current) return;
      setProgress("Placing pages…");
      await onInsert(pictures, pages);
      running.current = false;
      onClose();
    } catch (error) {
      if (shown.current) setAlert(messageOf(error));
    } finally {
      running.current = false;
      if (shown.current) {
        setImporting(false);
        setProgress(null);
      }
    }
  };

  const pagesText = pageCount === null ? "" : ` · ${pageCount} ${pageCount === 1 ? "page" : "pages"}`;
  return (
    <ModalDialog title={PDF_DIALOG_TITLE} width={440} onClose={close}>
      <div class="media-import-dialog">
        <p class="paper-description">{request.file.name + pagesText}</p>
        {preview !== null && <img class="pdf-preview" src={preview} alt="Preview of PDF page 1" />}
        {pageCount === null && alert === null && <p role="status">Reading PDF…</p>}
        {pageCount !== null && (
          <>
            <label>
              <span>Pages</span>
              <input
                aria-label="PDF pages"
                placeholder="1, 3-5"
                value={selection}
                readOnly={importing}
                onInput={(e) => setSelection(e.currentTarget.value)}
              />
            </label>
            <p class="paper-description">Use numbers and ranges, for example 1, 3-5. Pages are image sheets you can move, resize, border, and sketch over.</p>
          </>
        )}
        {alert !== null && (
          <div class="paper-error" role="alert">
            {alert}
          </div>
        )}
        {progress !== null && <p role="status">{progress}</p>}
        <div class="paper-actions">
          <button type="button" class="btn" disabled={importing} onClick={close}>
            Cancel
          </button>
          <button type="button" class="btn btn-primary" disabled={pageCount === null || importing} onClick={() => void place()}>
            {importing ? "Importing…" : "Place pages"}
          </button>
        </div>
      </div>
    </ModalDialog>
  );
}
