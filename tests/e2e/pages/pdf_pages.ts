// A page for the PDF reader's tests: the page's own reading function, and
// a measure of the pictures it gives.
import { loadPdfReader, readPdfPages } from "../../../import/pdf_pages";

export interface Measured {
  name: string;
  page: number | undefined;
  png: boolean;
  width: number;
  height: number;
  // RGBA of a pixel near the top-left corner and near the bottom-right one.
  topLeft: number[];
  bottomRight: number[];
}

async function measure(src: string): Promise<Pick<Measured, "width" | "height" | "topLeft" | "bottomRight">> {
  const image = new Image();
  image.src = src;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext("2d", { willReadFrequently: true })!;
  context.drawImage(image, 0, 0);
  const pixel = (x: number, y: number) => Array.from(context.getImageData(x, y, 1, 1).data);
  const result = {
    width: image.naturalWidth,
    height: image.naturalHeight,
    topLeft: pixel(1, 1),
    bottomRight: pixel(image.naturalWidth - 2, image.naturalHeight - 2),
  };
  canvas.width = 1;
  canvas.height = 1;
  return result;
}

function bytesOf(base64: string): Uint8Array {
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

// Reads `selection` of the PDF in `base64`; gives the measured pictures or
// the failure's message.
async function read(base64: string, name: string, selection: string, longest?: number): Promise<Measured[] | { error: string }> {
  try {
    const sources = await readPdfPages(bytesOf(base64), name, selection, longest === undefined ? {} : { longest });
    const measured: Measured[] = [];
    for (const source of sources) measured.push({ name: source.name, page: source.page, png: source.src.startsWith("data:image/png;base64,"), ...(await measure(source.src)) });
    return measured;
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

declare global {
  interface Window {
    pdfTest: { read: typeof read; readPdfPages: typeof readPdfPages; loadPdfReader: typeof loadPdfReader; bytesOf: typeof bytesOf };
  }
}

window.pdfTest = { read, readPdfPages, loadPdfReader, bytesOf };
document.body.dataset.ready = "true";
