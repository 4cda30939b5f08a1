// Builds the browser benchmarks in tests/bench and runs each in turn (all of
// them, or those named on the command line, such as `pan large`). The
// share-link benchmark runs in Node.js alone, from scripts/bench.sh; the
// photographs' benchmark and the opening of long links are long and run
// only when named (`pictures`, `link_open`).
import { execFileSync } from "node:child_process";
import { readdirSync, rmSync } from "node:fs";
import path from "node:path";

const out = "build/ts-tests/bench";
rmSync(out, { recursive: true, force: true });
execFileSync(
  "npx",
  ["esbuild", "tests/bench/**/*.bench.ts", "--bundle", "--platform=node", "--format=esm", "--target=node20",
    "--packages=external", "--sourcemap", "--outbase=tests/bench", `--outdir=${out}`, "--log-level=warning"],
  { stdio: "inherit" },
);
const byNameOnly = new Set(["share_link.bench.js", "pictures.bench.js", "link_open.bench.js"]);
const wanted = process.argv.slice(2);
const benches = readdirSync(out)
  .filter((name) => name.endsWith(".bench.js"))
  .filter((name) => (wanted.length === 0 ? !byNameOnly.has(name) : wanted.includes(name.replace(/\.bench\.js$/, ""))))
  .sort();
for (const name of benches) {
  execFileSync(process.execPath, ["--enable-source-maps", path.join(out, name)], { stdio: "inherit" });
}
