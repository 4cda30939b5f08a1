// The connector path geometry of the WebAssembly engine against the same
// reference table the native tests read
// (engine/connectors/testdata/connector_goldens.json, made in JavaScript by
// make_connector_goldens.mjs with the numbers as JavaScript writes them):
// wobbled line paths, spline paths with their two-decimal numbers, and the
// points of each route. Every case must give the same text exactly.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { before, describe, test } from "node:test";

import { engineMissingReason, loadEngineInNode } from "./node_module";

interface ConnectorModule {
  connectorCase(argsJson: string): string;
}

interface GoldenCase {
  name: string;
  args: Record<string, unknown>;
  expected: string;
}

const GOLDENS = path.resolve(process.cwd(), "engine/connectors/testdata/connector_goldens.json");

const skip = engineMissingReason() || false;

describe("connector geometry in WebAssembly", () => {
  let engine: ConnectorModule;
  let cases: GoldenCase[];
  before(async () => {
    cases = (JSON.parse(readFileSync(GOLDENS, "utf8")) as { cases: GoldenCase[] }).cases;
    if (!skip) engine = (await loadEngineInNode()) as unknown as ConnectorModule;
  });

  test("every case of the reference table gives its text", { skip }, () => {
    assert.ok(cases.length >= 100, `only ${cases.length} cases`);
    const failures = cases
      .map((c) => ({ c, got: engine.connectorCase(JSON.stringify(c.args)) }))
      .filter(({ c, got }) => got !== c.expected)
      .map(({ c, got }) => `${c.name}: got ${got}, wanted ${c.expected}`);
    assert.deepEqual(failures, []);
  });

  test("a record that is not a case gives nothing", { skip }, () => {
    assert.equal(engine.connectorCase("not json"), "");
    assert.equal(engine.connectorCase(JSON.stringify({ fn: "noSuchCase" })), "");
  });
});
