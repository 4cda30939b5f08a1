// The picture drawer: a worker that replays a display list kept by
// captureRaster on an offscreen canvas and encodes it as a PNG data URL,
// so that neither the browser's rasterising of a large list nor its
// encoding runs on the page's thread. The page hands over the list, the
// pictures it draws as bitmaps, and the page's font faces (a worker sees
// none of the page's style sheets).
import { replayParts } from "./renderer";
import { canLoadFaces, loadFontFaces } from "./worker_fonts";
import { partBuffers, type RasterReply, type RasterRequest } from "./sliced_raster";

interface WorkerScope {
  onmessage: ((event: MessageEvent<RasterRequest>) => void) | null;
  postMessage(message: RasterReply, transfer?: Transferable[]): void;
  fonts?: FontFaceSet;
}

const scope = self as unknown as WorkerScope;

async function draw(request: RasterRequest): Promise<string | null> {
  // Without font faces here the texts would take another font: the page
  // draws the list instead.
  if (request.fonts.length > 0 && !canLoadFaces(scope)) return null;
  await loadFontFaces(request.fonts, scope);
  const canvas = new OffscreenCanvas(request.width, request.height);
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  const pictures = new Map(request.pictures.map(([handle, image, scale]) => [handle, scale === 1 ? image : { image, scale }]));
  replayParts(ctx as unknown as CanvasRenderingContext2D, request.parts, request.strings, (handle) => pictures.get(handle));
  const blob = await canvas.convertToBlob({ type: "image/png" });
  return new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("no data URL")));
    reader.onerror = () => reject(reader.error ?? new Error("the picture could not be read"));
    reader.readAsDataURL(blob);
  });
}

scope.onmessage = (event) => {
  const request = event.data;
  void draw(request)
    .catch(() => null)
    .then((png) => {
      for (const [, bitmap] of request.pictures) bitmap.close();
      // A list not drawn goes back to be drawn on the page.
      if (png === null) scope.postMessage({ id: request.id, png, parts: request.parts }, partBuffers(request.parts));
      else scope.postMessage({ id: request.id, png });
    });
};
