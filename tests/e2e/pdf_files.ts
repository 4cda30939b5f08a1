// Small PDF files written by the tests themselves: pages of given sizes,
// each with a red block in its top-left corner (as the page is shown, after
// its rotation) and lines of text in a standard font, and optionally
// Chinese text in a font that names a predefined character map.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export interface PdfPage {
  // The media box, in points.
  width: number;
  height: number;
  rotate?: 0 | 90 | 180 | 270;
  lines?: readonly string[];
  fontSize?: number;
  // Adds a line of Chinese text (the reader then needs a character map).
  chinese?: boolean;
}

function escapeText(text: string): string {
  return text.replace(/[\\()]/g, (c) => "\\" + c);
}

// The content of one page. The red block covers the top-left tenth of the
// page as shown: for a rotated page that corner lies elsewhere in the
// media box.
function pageContent(page: PdfPage): string {
  const { width: w, height: h } = page;
  const bw = w / 10;
  const bh = h / 10;
  // The corner of the media box that is shown top left, for each rotation.
  const corner: Record<number, [number, number]> = { 0: [0, h - bh], 90: [0, 0], 180: [w - bw, 0], 270: [w - bw, h - bh] };
  const [x, y] = corner[page.rotate ?? 0]!;
  const parts = [`1 0 0 rg ${x.toFixed(2)} ${y.toFixed(2)} ${bw.toFixed(2)} ${bh.toFixed(2)} re f`, "0 g"];
  const size = page.fontSize ?? 10;
  const lines = page.lines ?? [];
  if (lines.length > 0) {
    parts.push(`BT /F1 ${size} Tf ${size * 1.2} TL ${(w * 0.12).toFixed(2)} ${(h * 0.85).toFixed(2)} Td`);
    for (const line of lines) parts.push(`(${escapeText(line)}) '`);
    parts.push("ET");
  }
  if (page.chinese) parts.push(`BT /F2 24 Tf ${(w * 0.12).toFixed(2)} ${(h * 0.2).toFixed(2)} Td <4E2D658765875B57> Tj ET`);
  return parts.join("\n") + "\n";
}

// The bytes of a PDF of `pages`, with a correct cross-reference table.
export function writePdf(pages: readonly PdfPage[]): Buffer {
  const objects: string[] = [];
  // Gives the object's number.
  const add = (body: string) => objects.push(body);
  const catalog = add("");
  const tree = add("");
  const times = add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  const descriptor = add("<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>");
  const cid = add(`<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> /FontDescriptor ${descriptor} 0 R >>`);
  const song = add(`<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [${cid} 0 R] >>`);
  const kids: number[] = [];
  for (const page of pages) {
    const content = pageContent(page);
    const stream = add(`<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}endstream`);
    const rotate = page.rotate ? ` /Rotate ${page.rotate}` : "";
    kids.push(
      add(
        `<< /Type /Page /Parent ${tree} 0 R /MediaBox [0 0 ${page.width} ${page.height}]${rotate} ` +
          `/Resources << /Font << /F1 ${times} 0 R /F2 ${song} 0 R >> >> /Contents ${stream} 0 R >>`,
      ),
    );
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${tree} 0 R >>`;
  objects[tree - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`;

  let out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  const offsets: number[] = [];
  objects.forEach((body, i) => {
    offsets.push(Buffer.byteLength(out, "latin1"));
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, "latin1");
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

// `pdf` encrypted by qpdf (AES-256) with a user password, so that it cannot
// be opened without one.
export function encryptPdf(pdf: Buffer): Buffer {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-pdf-"));
  try {
    const plain = path.join(dir, "plain.pdf");
    const locked = path.join(dir, "locked.pdf");
    writeFileSync(plain, pdf);
    execFileSync("qpdf", ["--encrypt", "user-secret", "owner-secret", "256", "--", plain, locked]);
    return readFileSync(locked);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Checks a written PDF with qpdf; throws when qpdf finds a fault.
export function checkPdf(pdf: Buffer): void {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-pdf-"));
  try {
    const file = path.join(dir, "check.pdf");
    writeFileSync(file, pdf);
    execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Lines of ordinary prose, for text-heavy pages.
export function proseLines(count: number, seed: number): string[] {
  const words = "the quick brown fox jumps over a lazy dog while seven wizards box and quilt sketches of hand drawn diagrams on paper".split(" ");
  let x = seed >>> 0 || 1;
  const next = () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) / 4294967296;
  };
  return Array.from({ length: count }, () => {
    let line = "";
    while (line.length < 96) line += (line ? " " : "") + words[Math.floor(next() * words.length)];
    return line;
  });
}
