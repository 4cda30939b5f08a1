// The page selection of a PDF import: page numbers and ranges such as
// "1, 3-5", read strictly. A selection that is not in that form is refused
// with a message for the user, never guessed at.

// At most this many pages per import, for one range and for the whole
// selection.
export const PDF_PAGE_LIMIT = 50;

export const PAGE_FORM_MESSAGE = "Use page numbers or ranges, such as 1, 3-5.";
export const PAGE_LIMIT_MESSAGE = "Import up to 50 pages at a time.";
export function pageBoundsMessage(pageCount: number): string {
  return `Choose pages from 1 to ${pageCount}.`;
}

// One item, trimmed: a page number, or two joined by "-" with spaces
// allowed around it. Only the digits 0 to 9 count as digits.
const ITEM = /^([0-9]+)(?:\s*-\s*([0-9]+))?$/;

// The chosen page numbers of `text` in a document of `pageCount` pages,
// distinct and in ascending order. Fails with the message to show.
export function parsePageRanges(text: string, pageCount: number): number[] {
  const chosen = new Set<number>();
  for (const raw of text.split(",")) {
    const match = ITEM.exec(raw.trim());
    if (!match) throw new Error(PAGE_FORM_MESSAGE);
    // Digits only, so the numbers are whole; very long ones are merely
    // out of bounds.
    const first = Number(match[1]);
    const last = match[2] === undefined ? first : Number(match[2]);
    if (first < 1 || last < first || last > pageCount) throw new Error(pageBoundsMessage(pageCount));
    if (last - first > PDF_PAGE_LIMIT - 1) throw new Error(PAGE_LIMIT_MESSAGE);
    for (let page = first; page <= last; page++) chosen.add(page);
    if (chosen.size > PDF_PAGE_LIMIT) throw new Error(PAGE_LIMIT_MESSAGE);
  }
  return [...chosen].sort((a, b) => a - b);
}
