// The programs that read the export formats judge the files the desktop
// program wrote, as they judge the browser's downloads: pngcheck, qpdf and
// pdfinfo, xmllint, unzip and ezdxf. Each check throws when the file is not
// sound and gives what the tests compare.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { unzipSync } from "fflate";

// pngcheck reads the file through: every chunk, its CRC and the data.
export function judgePng(file: string): { width: number; height: number; chunks: string[]; dpi: number | null } {
  const text = execFileSync("pngcheck", ["-v", file], { encoding: "utf8" });
  const size = /(\d+) x (\d+) image/.exec(text);
  const dpi = /pixels\/meter \((\d+) dpi\)/.exec(text);
  return {
    width: Number(size?.[1]),
    height: Number(size?.[2]),
    chunks: [...text.matchAll(/chunk (\w{4}) at offset/g)].map((m) => m[1]!),
    dpi: dpi ? Number(dpi[1]) : null,
  };
}

export function judgePdf(file: string): { pages: number; sizes: string[] } {
  execFileSync("qpdf", ["--check", file], { stdio: "pipe" });
  const text = execFileSync("pdfinfo", ["-f", "1", "-l", "100", file], { encoding: "utf8" });
  return {
    pages: Number(/^Pages:\s+(\d+)/m.exec(text)?.[1]),
    sizes: [...text.matchAll(/^Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts/gm)].map((m) => m[1]!),
  };
}

export function judgeSvg(file: string): { fonts: number } {
  execFileSync("xmllint", ["--noout", file], { stdio: "pipe" });
  return { fonts: (readFileSync(file, "utf8").match(/@font-face/g) ?? []).length };
}

// unzip tests every entry's data and CRC; the entries' names in order.
export function judgeZip(file: string): { entries: string[]; data: Record<string, Uint8Array> } {
  execFileSync("unzip", ["-tq", file], { stdio: "pipe" });
  const data = unzipSync(new Uint8Array(readFileSync(file)));
  return { entries: Object.keys(data), data };
}

// The frames' pictures of an archive, each through pngcheck.
export function judgeFramePictures(data: Record<string, Uint8Array>): number {
  const dir = mkdtempSync(path.join(tmpdir(), "qs-frames-"));
  try {
    Object.values(data).forEach((bytes, i) => {
      const file = path.join(dir, `${i}.png`);
      writeFileSync(file, bytes);
      judgePng(file);
    });
    return Object.keys(data).length;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// ezdxf reads the drawing strictly and audits it; gives its version and
// the layers that hold entities.
export function judgeDxf(file: string): { version: string; layers: string[]; errors: number } {
  const script = [
    "import json, sys, ezdxf",
    "doc = ezdxf.readfile(sys.argv[1])",
    "auditor = doc.audit()",
    "layers = sorted({e.dxf.layer for e in doc.modelspace()})",
    "print(json.dumps({'version': doc.dxfversion, 'layers': layers, 'errors': len(auditor.errors)}))",
  ].join("\n");
  return JSON.parse(execFileSync("/usr/bin/python3", ["-c", script, file], { encoding: "utf8" })) as { version: string; layers: string[]; errors: number };
}
