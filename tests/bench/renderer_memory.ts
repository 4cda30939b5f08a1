// The memory of the browser a benchmark started, read from /proc.
import { readFileSync, readdirSync } from "node:fs";

// The parent of a process, or 0.
function parentOf(pid: number): number {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return 0;
  }
}

// The largest renderer process this benchmark started, with its private
// memory in bytes (its private clean and dirty pages as the kernel counts
// them); null when there is none.
export function rendererProcess(): { pid: number; privateBytes: number } | null {
  let largest: { pid: number; privateBytes: number } | null = null;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let args: string;
    try {
      // Chromium rewrites its command line into one text.
      args = readFileSync(`/proc/${entry}/cmdline`, "utf8");
    } catch {
      continue;
    }
    if (!/(^|[\s\0])--type=renderer([\s\0]|$)/.test(args)) continue;
    let up = Number(entry);
    while (up > 1 && up !== process.pid) up = parentOf(up);
    if (up !== process.pid) continue;
    try {
      const rollup = readFileSync(`/proc/${entry}/smaps_rollup`, "utf8");
      let bytes = 0;
      for (const m of rollup.matchAll(/^Private_(?:Clean|Dirty):\s+(\d+) kB/gm)) bytes += Number(m[1]) * 1024;
      if (!largest || bytes > largest.privateBytes) largest = { pid: Number(entry), privateBytes: bytes };
    } catch {
      // Gone meanwhile.
    }
  }
  return largest;
}

// The private memory of the largest renderer process this benchmark
// started, in bytes.
export function rendererMemory(): number {
  return rendererProcess()?.privateBytes ?? 0;
}
