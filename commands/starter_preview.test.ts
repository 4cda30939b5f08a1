// The starter thumbnails: one fixed drawing per starter in its colour, the
// sticky note's alone turned, nothing drawn for an unknown id.
import assert from "node:assert/strict";
import { test } from "node:test";

import type { VNode } from "preact";

import { starterTemplates } from "../workspace/engine/starters";
import { StarterPreview } from "./starter_preview";

// The element tree as plain data: element names and attributes.
function tree(node: unknown): unknown {
  if (Array.isArray(node)) return node.map(tree);
  if (node === null || typeof node !== "object") return node ?? null;
  const { type, props } = node as VNode<Record<string, unknown>>;
  const { children, ...attributes } = props;
  return { type, attributes, children: tree(children) };
}

const drawing = (id: string, color: string) => tree(StarterPreview({ id, color }));

test("each starter has a drawing of its own, the same every time, in the colour given", () => {
  const seen = new Set<string>();
  for (const s of starterTemplates) {
    const text = JSON.stringify(drawing(s.id, s.color));
    assert.equal(JSON.stringify(drawing(s.id, s.color)), text, s.id);
    assert.ok(text.includes(s.color), s.id);
    assert.notEqual(JSON.stringify(drawing(s.id, "#123456")), text, `${s.id} follows its colour`);
    assert.equal(text.includes("rotate("), s.id === "note", s.id);
    seen.add(text.replaceAll(s.color, "C"));
  }
  assert.equal(seen.size, starterTemplates.length);
});

test("an unknown id gives an empty 240 x 128 box hidden from assistive technology", () => {
  for (const id of ["nothing", "constructor", ""]) {
    const got = drawing(id, "#b6a0fa") as { type: string; attributes: Record<string, unknown>; children: unknown };
    assert.equal(got.type, "svg");
    assert.equal(got.attributes.viewBox, "0 0 240 128");
    assert.equal(got.attributes["aria-hidden"], "true");
    assert.equal(got.children, null, id);
  }
});
