import assert from "node:assert/strict";
import { test } from "node:test";

import { opensAsSceneText } from "./exchange_json";
import { isRecordObject } from "./scene_storage";
import { generatedScene, seededRandom } from "./test_scenes";

test("a text opens as a scene file by its keys up to the list of objects", () => {
  const cases: [string, string, boolean][] = [
    ["the list first", '{"objects":[],"version":"7.4.0"}', true],
    ["after other keys, with blanks", ' \n{ "version" : "7.4.0" ,\t"background":"#fff", "objects" :\r\n[{"type":"Rect"}]}', true],
    ["after a key whose string holds quotes, brackets and backslashes", '{"note":"a \\"}] {[ \\\\","objects":[]}', true],
    ["after nested values holding brackets in strings", '{"meta":{"a":[1,{"b":"]}"}],"c":null},"n":-1.5e3,"t":true,"objects":[]}', true],
    ["a key written with escapes", '{"obj\\u0065cts":[]}', true],
    ["the rest cut short is the reader's to refuse", '{"version":"7.4.0","objects":[{"type":"Rect","left":', true],
    ["an HTML page", "<!doctype html><html></html>", false],
    ["an empty text", "", false],
    ["a byte-order mark first", '\uFEFF{"objects":[]}', false],
    ["a list", '[{"objects":[]}]', false],
    ["no list of objects", '{"version":"7.4.0"}', false],
    ["an empty object", "{}", false],
    ["objects that are no list", '{"objects":{"type":"Rect"}}', false],
    ["objects only inside another key (a sketch file)", '{"name":"A sketch","scene":{"version":"7.4.0","objects":[]}}', false],
    ["objects only as a string's text", '{"note":"\\"objects\\":[","x":1}', false],
    ["cut short before the list", '{"version":"7.4.0","objec', false],
    ["cut short inside an earlier value", '{"meta":{"a":[1,2', false],
    ["a key that is no string", "{objects:[]}", false],
    ["no colon", '{"objects" []}', false],
  ];
  for (const [what, text, expected] of cases) assert.equal(opensAsSceneText(text), expected, what);
});

// A random JSON value, with strings full of the characters the scan steps
// over by hand.
function randomValue(next: () => number, depth: number): unknown {
  const pick = next();
  if (depth > 4 || pick < 0.3) {
    const scalars = [null, true, false, 0, -12.5e-3, 7, "", '"]}', "\\", 'a\\"b', "objects", "[{", "\u2028é"];
    return scalars[Math.floor(next() * scalars.length)];
  }
  const count = Math.floor(next() * 4);
  if (pick < 0.6) return Array.from({ length: count }, () => randomValue(next, depth + 1));
  const keys = ["objects", "version", "scene", '"', "\\", "}", "obj\\ects", "x"];
  const value: Record<string, unknown> = {};
  for (let i = 0; i < count; i++) value[keys[Math.floor(next() * keys.length)]!] = randomValue(next, depth + 1);
  return value;
}

test("for any JSON text, the scan agrees with a whole parse", () => {
  const next = seededRandom(38);
  for (let i = 0; i < 5000; i++) {
    const value = randomValue(next, 0);
    const text = JSON.stringify(value, null, next() < 0.5 ? 0 : 2);
    const parsed = JSON.parse(text) as unknown;
    const expected = isRecordObject(parsed) && Array.isArray(parsed.objects);
    assert.equal(opensAsSceneText(text), expected, text);
  }
  const scene = JSON.stringify(generatedScene(200));
  assert.equal(opensAsSceneText(scene), true);
  assert.equal(opensAsSceneText(JSON.stringify({ name: "A sketch", scene: JSON.parse(scene) as unknown })), false);
});
