// The hand-drawn generators of the WebAssembly engine against the same
// reference table the native tests read (engine/ink/testdata/ink_goldens.json,
// made by engine/ink/testdata/make_goldens.mjs in JavaScript). Every case must
// give the same text exactly; only where a sine or cosine enters (the ellipse
// points, the drift of the rough second trace) may a number differ in its
// last digits from what another system's library gives, and there numbers
// are compared within 1e-12 of their size.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { before, describe, test } from "node:test";

import { engineMissingReason, loadEngineInNode } from "./node_module";

interface InkModule {
  inkCase(argsJson: string): string;
}

interface GoldenCase {
  name: string;
  args: Record<string, unknown>;
  expected: string;
  trig: boolean;
}

const GOLDENS = path.resolve(process.cwd(), "engine/ink/testdata/ink_goldens.json");

function tokens(text: string): string[] {
  return text.split(/[ ,]+/).filter((t) => t !== "");
}

// The same letters in the same places and every number within 1e-12 of the
// wanted one, relative to its size (at least 1).
function closeEnough(got: string, want: string): boolean {
  const a = tokens(got);
  const b = tokens(want);
  if (a.length !== b.length) return false;
  return a.every((t, i) => {
    const x = Number(t);
    const y = Number(b[i]);
    if (Number.isNaN(x) || Number.isNaN(y) || t === "" || b[i] === "") return t === b[i];
    return Math.abs(x - y) <= 1e-12 * Math.max(1, Math.abs(y));
  });
}

const skip = engineMissingReason() || false;

describe("hand-drawn ink in WebAssembly", () => {
  let ink: InkModule;
  let cases: GoldenCase[];
  before(async () => {
    cases = (JSON.parse(readFileSync(GOLDENS, "utf8")) as { cases: GoldenCase[] }).cases;
    if (!skip) ink = (await loadEngineInNode()) as unknown as InkModule;
  });

  test("the tolerance sees a wrong number and a wrong letter", () => {
    assert.ok(closeEnough("M 1 2.0000000000000004 Z", "M 1 2 Z"));
    assert.ok(!closeEnough("M 1 2.000001 Z", "M 1 2 Z"));
    assert.ok(!closeEnough("M 1 2 C", "M 1 2 Z"));
    assert.ok(!closeEnough("M 1 2", "M 1 2 Z"));
  });

  test("every case of the reference table gives its text", { skip }, () => {
    assert.ok(cases.length >= 100, `only ${cases.length} cases`);
    const failures: string[] = [];
    let trig = 0;
    let trigExact = 0;
    for (const c of cases) {
      const got = ink.inkCase(JSON.stringify(c.args));
      if (/NaN|Infinity/.test(got)) failures.push(`${c.name}: a number that is not finite in ${got}`);
      if (!c.trig) {
        if (got !== c.expected) failures.push(`${c.name}:\n got  ${got}\n want ${c.expected}`);
        continue;
      }
      trig++;
      if (got === c.expected) trigExact++;
      else if (!closeEnough(got, c.expected)) failures.push(`${c.name} (beyond the last digits):\n got  ${got}\n want ${c.expected}`);
    }
    if (failures.length) assert.fail(`${failures.length} of ${cases.length} cases differ:\n${failures.slice(0, 8).join("\n")}`);
    console.log(`ink goldens: ${trigExact} of ${trig} cases with sines and cosines match exactly`);
  });

  test("the worked example, and records that name no generator", { skip }, () => {
    const args = { fn: "roughPolygonPath", points: [[0, 0], [100, 0], [100, 60], [0, 60]], level: 1, seed: 12345 };
    assert.equal(
      ink.inkCase(JSON.stringify(args)),
      "M0 0 C25.127534603383392 -0.2884913344541565, 51.34883241130039 -0.21357415212783964, 100 0 L100 0 " +
        "C99.8240248771524 22.51452334513888, 99.9214402856445 43.27321196151898, 100 60 L100 60 " +
        "C67.0771996039711 60.21347822102253, 35.926406360100955 59.251078031980434, 0 60 L0 60 " +
        "C-0.011905777945183188 44.38767846113071, -0.2549064957043156 30.628291577529158, 0 0 Z",
    );
    assert.equal(ink.inkCase("not json"), "");
    assert.equal(ink.inkCase(JSON.stringify({ fn: "noSuchGenerator" })), "");
  });
});
