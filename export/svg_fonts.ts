// Embeds the handwriting fonts an SVG export uses: each font file becomes
// one @font-face rule with the file as base64 TrueType, all in one
// definitions block placed where the engine's SVG writer marks it.
import { bytesToBase64 } from "./bytes";

// What the engine's SVG writer gives (ExportScene.svg).
export interface EngineSvg {
  text: string;
  fontInsertAt: number;
  fontFamilies: string[];
}

// Fetches one font file of the page's fonts folder; null when it cannot be
// had.
export type FontFetch = (fileName: string) => Promise<Uint8Array | null>;

// The file of a family in the fonts folder.
export function fontFileName(family: string): string {
  return family === "Patrick Hand" ? "PatrickHand-Regular.ttf" : `${family.replace(/ /g, "")}-Regular.ttf`;
}

export function fontFaceRule(family: string, bytes: Uint8Array): string {
  return (
    `@font-face{font-family:'${family}';src:url(data:font/ttf;base64,${bytesToBase64(bytes)}) ` +
    "format('truetype');font-weight:400;font-style:normal;}"
  );
}

// The SVG text with its fonts; fails with "Could not package font: " and
// the family when a file cannot be fetched. Fonts are fetched all at once.
export async function embedSvgFonts(svg: EngineSvg, fetchFont: FontFetch): Promise<string> {
  if (svg.fontFamilies.length === 0) return svg.text;
  const files = await Promise.all(
    svg.fontFamilies.map(async (family) => {
      let bytes: Uint8Array | null = null;
      try {
        bytes = await fetchFont(fontFileName(family));
      } catch {
        bytes = null;
      }
      return { family, bytes };
    }),
  );
  const rules: string[] = [];
  for (const { family, bytes } of files) {
    if (!bytes) throw new Error(`Could not package font: ${family}`);
    rules.push(fontFaceRule(family, bytes));
  }
  const defs = `<defs><style type="text/css"><![CDATA[${rules.join("\n")}]]></style></defs>`;
  return svg.text.slice(0, svg.fontInsertAt) + defs + svg.text.slice(svg.fontInsertAt);
}

// A font fetch from the page's "./fonts/" folder; a response that is not
// successful counts as missing.
export function pageFontFetch(base = "./fonts/"): FontFetch {
  return async (fileName) => {
    const response = await fetch(base + fileName);
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  };
}
