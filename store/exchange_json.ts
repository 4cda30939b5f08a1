// JSON that comes from outside the workspace: sketch files and share links.
//
// What such a text holds is read into fresh values and checked whole
// before anything is made of it:
// - a leading byte-order mark is dropped;
// - nesting deeper than the engine's own reader allows is refused, so that
//   no value reaches the stored list that the page cannot copy or write
//   again (both recurse);
// - keys named "__proto__" are left out at every level, so that no later
//   copy by assignment can give a live object a prototype from a file.
import { isRecordObject } from "./scene_storage";

// The engine's reader refuses the same depth.
export const MAX_JSON_DEPTH = 1000;

// The record types of SceneJSON; the engine also takes them lower-cased.
export const SCENE_RECORD_TYPES: readonly string[] = [
  "Rect",
  "Ellipse",
  "Circle",
  "Triangle",
  "Line",
  "Polyline",
  "Polygon",
  "Path",
  "IText",
  "Textbox",
  "Group",
  "Image",
];
const recordTypeNames = new Set([...SCENE_RECORD_TYPES, ...SCENE_RECORD_TYPES.map((t) => t.toLowerCase())]);

const BYTE_ORDER_MARK = "\uFEFF";
const PROTO_KEY = "__proto__";

// The value of a JSON text, or undefined when the text is no JSON or is
// nested too deeply.
export function parseOutsideJson(text: string): unknown {
  const body = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    return undefined;
  }
  if (!nestedWithin(body, MAX_JSON_DEPTH)) return undefined;
  // A key "__proto__" is written as such or with \u escapes in it.
  if (body.includes(PROTO_KEY) || body.includes("\\u")) dropProtoKeys(value);
  return value;
}

// Whether the arrays and objects of a JSON text nest at most `max` deep.
function nestedWithin(json: string, max: number): boolean {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < json.length; i++) {
    const c = json.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) {
      if (++depth > max) return false;
    } else if (c === 0x5d || c === 0x7d) depth--;
  }
  return true;
}

// Deletes every own "__proto__" key of a parsed value, without recursion.
function dropProtoKeys(root: unknown): void {
  const stack: unknown[] = [root];
  while (stack.length > 0) {
    const value = stack.pop();
    if (typeof value !== "object" || value === null) continue;
    if (Array.isArray(value)) {
      for (const item of value) if (typeof item === "object" && item !== null) stack.push(item);
      continue;
    }
    const record = value as Record<string, unknown>;
    if (Object.hasOwn(record, PROTO_KEY)) delete record[PROTO_KEY];
    for (const key in record) {
      const item = record[key];
      if (typeof item === "object" && item !== null) stack.push(item);
    }
  }
}

// Whether a value can be loaded as a SceneJSON: an object whose `objects`,
// when present, is a list of element records each of a known record type.
// (The engine refuses everything else as a whole; records that fail one by
// one, such as undecodable pictures, it leaves out by itself.)
export function isLoadableScene(value: unknown): value is Record<string, unknown> {
  if (!isRecordObject(value)) return false;
  if (!Object.hasOwn(value, "objects")) return true;
  const { objects } = value;
  if (!Array.isArray(objects)) return false;
  for (const record of objects) {
    if (!isRecordObject(record) || typeof record.type !== "string" || !recordTypeNames.has(record.type)) return false;
  }
  return true;
}
