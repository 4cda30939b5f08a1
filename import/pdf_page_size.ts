// The size of a PDF page drawn as a picture.

// The longest side of a placed page, and of the dialog's preview.
export const PLACED_PAGE_SIDE = 3000;
export const PREVIEW_PAGE_SIDE = 480;
// A page is never drawn at more than twice its size in points.
export const MAX_PAGE_SCALE = 2;

export interface PageRaster {
  scale: number;
  width: number;
  height: number;
}

// `width` and `height`: the page's size in points after its rotation;
// `longest`: the longest side wanted, in pixels. The picture is the page at
// min(2, longest / its longer side), rounded up to whole pixels.
export function pageRaster(width: number, height: number, longest: number = PLACED_PAGE_SIDE): PageRaster {
  const scale = Math.min(MAX_PAGE_SCALE, longest / Math.max(width, height));
  // Rounded up, but a side that lands a hair above a whole number through
  // floating-point error (480.00000000000006) is that whole number.
  const side = (points: number) => Math.max(1, Math.ceil(points * scale - 1e-6));
  return { scale, width: side(width), height: side(height) };
}
