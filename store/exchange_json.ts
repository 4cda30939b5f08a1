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

// Whether `text` opens as a scene file does, read without parsing it: a
// JSON object with a key "objects" whose value begins a list. The keys
// before it are stepped over by their brackets and quotes only; the rest
// of the text is left to the engine's reader, which refuses it whole when
// it is no JSON.
export function opensAsSceneText(text: string): boolean {
  let at = blanksEnd(text, 0);
  if (text.charCodeAt(at) !== OPEN_BRACE) return false;
  for (at = blanksEnd(text, at + 1); ; ) {
    if (text.charCodeAt(at) !== QUOTE) return false;
    const close = stringEnd(text, at);
    if (close < 0) return false;
    let key: unknown;
    try {
      key = JSON.parse(text.slice(at, close + 1));
    } catch {
      return false;
    }
    at = blanksEnd(text, close + 1);
    if (text.charCodeAt(at) !== COLON) return false;
    at = blanksEnd(text, at + 1);
    if (key === "objects") return text.charCodeAt(at) === OPEN_BRACKET;
    at = blanksEnd(text, valueEnd(text, at));
    if (at < 0 || text.charCodeAt(at) !== COMMA) return false;
    at = blanksEnd(text, at + 1);
  }
}

const OPEN_BRACE = 0x7b;
const OPEN_BRACKET = 0x5b;
const QUOTE = 0x22;
const COLON = 0x3a;
const COMMA = 0x2c;
const BACKSLASH = 0x5c;
// What ends a value that is neither a string, an object nor a list.
const SCALAR_END = /[\s,}\]]/g;
const BRACKET_OR_QUOTE = /["[\]{}]/g;

// Past the JSON blanks from `at` (-1 stays -1).
function blanksEnd(text: string, at: number): number {
  if (at < 0) return at;
  for (;;) {
    const c = text.charCodeAt(at);
    if (c !== 0x20 && c !== 0x0a && c !== 0x0d && c !== 0x09) return at;
    at++;
  }
}

// The closing quote of the string that opens at `at`, or -1.
function stringEnd(text: string, at: number): number {
  for (let from = at + 1; ; ) {
    const quote = text.indexOf('"', from);
    if (quote < 0) return -1;
    let slashes = 0;
    while (text.charCodeAt(quote - 1 - slashes) === BACKSLASH) slashes++;
    if (slashes % 2 === 0) return quote;
    from = quote + 1;
  }
}

// Just past the value that begins at `at`, or -1 when the text ends first.
function valueEnd(text: string, at: number): number {
  const first = text.charCodeAt(at);
  if (first === QUOTE) {
    const close = stringEnd(text, at);
    return close < 0 ? -1 : close + 1;
  }
  if (first !== OPEN_BRACE && first !== OPEN_BRACKET) {
    SCALAR_END.lastIndex = at;
    return SCALAR_END.exec(text) ? SCALAR_END.lastIndex - 1 : -1;
  }
  let depth = 0;
  BRACKET_OR_QUOTE.lastIndex = at;
  for (let found = BRACKET_OR_QUOTE.exec(text); found; found = BRACKET_OR_QUOTE.exec(text)) {
    const c = text.charCodeAt(found.index);
    if (c === QUOTE) {
      const close = stringEnd(text, found.index);
      if (close < 0) return -1;
      BRACKET_OR_QUOTE.lastIndex = close + 1;
    } else if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      depth++;
    } else if (--depth === 0) {
      return found.index + 1;
    }
  }
  return -1;
}
