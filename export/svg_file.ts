// The SVG file of an export, made the same wherever the export runs: the
// engine's text with the handwriting fonts it uses embedded (svg_fonts.ts)
// and every picture it names by its key given its data URL, in parts of a
// binary object, so that large pictures are not copied into one text again.
import { embedSvgFonts, type EngineSvg, type FontFetch } from "./svg_fonts";

// A picture named by its key in the engine's text (the page's picture
// store keys: the data URL's header with a tag and a counter).
const PICTURE_KEY = /data:[^"';,]*;qs-picture=[0-9a-f]+-\d+,/g;

// By key, the data URL of each picture asked for; a key given back as it is
// names a picture the page does not hold, which stays as it was.
export type PictureUrls = (keys: string[]) => Promise<string[]>;

// The characters XML attribute values escape, as the SVG writer escapes
// the addresses of pictures.
const XML_ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;", "\t": " ", "\n": " ", "\r": " " };

// The picture keys the text names, each once, in order.
export function svgPictureKeys(text: string): string[] {
  const keys = new Set<string>();
  for (const match of text.matchAll(PICTURE_KEY)) keys.add(match[0]);
  return [...keys];
}

// The text in parts, every picture named by its key given its data URL
// (escaped for the attribute it stands in).
export function svgWithPictures(text: string, urlOf: (key: string) => string): BlobPart[] {
  const parts: BlobPart[] = [];
  let copied = 0;
  for (const match of text.matchAll(PICTURE_KEY)) {
    const url = urlOf(match[0]);
    if (url === match[0]) continue;
    parts.push(text.slice(copied, match.index), url.replace(/[&<>"'\t\n\r]/g, (c) => XML_ESCAPES[c]!));
    copied = match.index + match[0].length;
  }
  parts.push(copied === 0 ? text : text.slice(copied));
  return parts;
}

// The SVG file; fails as embedSvgFonts does when a font cannot be had.
export async function svgFile(svg: EngineSvg, fetchFont: FontFetch, pictureUrls: PictureUrls): Promise<Blob> {
  const text = await embedSvgFonts(svg, fetchFont);
  const keys = svgPictureKeys(text);
  const urls = new Map<string, string>();
  if (keys.length > 0) {
    const found = await pictureUrls(keys);
    keys.forEach((key, i) => urls.set(key, found[i] ?? key));
  }
  return new Blob(svgWithPictures(text, (key) => urls.get(key) ?? key), { type: "image/svg+xml" });
}
