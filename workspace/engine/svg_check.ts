// Vector pictures are read before the browser draws them. An SVG is a
// program of sorts: a few kilobytes of nested <use> references, or of
// entities that expand into each other, make the browser's own decoder
// build billions of nodes and take the page down with it. So an SVG is
// parsed here first (as an inert document: nothing in it runs or loads),
// and it is drawn only when what it would make stays within bounds:
// - no entity declarations beyond plain texts, and at most 1 MiB of text
//   from their expansion;
// - at most 50,000 elements, and at most 200,000 drawn in all, counting
//   each copy that a <use>, a pattern, a mask, a marker, a clip path or a
//   filter image makes of what it refers to (references in a circle are
//   refused);
// - pictures inside it that are SVGs are read the same way, two levels
//   deep at most, and count towards the same bounds;
// - a size of at most 100,000 px a side.
// A picture that does not pass is treated as one that cannot be decoded.

export const MAX_SVG_ELEMENTS = 50_000;
export const MAX_SVG_DRAWN = 200_000;
export const MAX_SVG_ENTITY_TEXT = 1024 * 1024;
export const MAX_SVG_SIDE = 100_000;
// Pictures inside pictures.
const MAX_SVG_NESTING = 2;

const SVG_NS = "http://www.w3.org/2000/svg";
const XLINK_NS = "http://www.w3.org/1999/xlink";

// What refers to other elements and draws them where it is used.
const URL_REFERENCE = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/g;

export type SvgVerdict = { ok: true } | { ok: false; reason: string };

const refused = (reason: string): SvgVerdict => ({ ok: false, reason });

// Whether a data URL's media type or a file's type is SVG.
export function isSvgType(type: string): boolean {
  return /^image\/svg\+xml\b/i.test(type.trim());
}

// The text of an SVG data URL, or null when it is none or is damaged.
export function svgTextOfDataUrl(url: string): string | null {
  const comma = url.indexOf(",");
  if (!/^data:/i.test(url) || comma < 0) return null;
  const head = url.slice(5, comma);
  if (!isSvgType(head.split(";")[0] ?? "")) return null;
  try {
    if (/;base64$/i.test(head)) {
      const binary = atob(url.slice(comma + 1));
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return new TextDecoder().decode(bytes);
    }
    return decodeURIComponent(url.slice(comma + 1));
  } catch {
    return null;
  }
}

// Entity declarations: plain texts only, and their expansion bounded.
function entitiesVerdict(text: string): SvgVerdict {
  if (!/<!ENTITY/i.test(text)) return { ok: true };
  const declared = new Map<string, number>();
  const declaration = /<!ENTITY\s+(%\s*)?([^\s"'>]+)\s+(?:"([^"]*)"|'([^']*)'|(\S+))/gi;
  let match: RegExpExecArray | null;
  while ((match = declaration.exec(text))) {
    if (match[1]) return refused("a parameter entity");
    const value = match[3] ?? match[4];
    if (value === undefined) return refused("an external entity");
    if (/[&<%]/.test(value)) return refused("an entity built of others");
    declared.set(match[2]!, value.length);
  }
  let expanded = 0;
  const reference = /&([A-Za-z_:][\w.:-]*);/g;
  while ((match = reference.exec(text))) {
    expanded += declared.get(match[1]!) ?? 0;
    if (expanded > MAX_SVG_ENTITY_TEXT) return refused("entities that expand too far");
  }
  return { ok: true };
}

const UNIT_PX: Record<string, number> = { "": 1, px: 1, pt: 4 / 3, pc: 16, mm: 96 / 25.4, cm: 96 / 2.54, in: 96, em: 16, ex: 8, rem: 16 };

// A length of the root in pixels; null for none or a percentage.
function lengthPx(value: string | null): number | null {
  if (value === null) return null;
  const m = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*([a-z]*)\s*$/i.exec(value);
  if (!m) return null;
  const unit = UNIT_PX[m[2]!.toLowerCase()];
  return unit === undefined ? null : Number(m[1]) * unit;
}

function sizeVerdict(root: Element): SvgVerdict {
  for (const side of [lengthPx(root.getAttribute("width")), lengthPx(root.getAttribute("height"))]) {
    if (side !== null && !(Math.abs(side) <= MAX_SVG_SIDE)) return refused("a size past its bounds");
  }
  const box = root.getAttribute("viewBox");
  if (box !== null && (root.getAttribute("width") === null || root.getAttribute("height") === null)) {
    const numbers = box.trim().split(/[\s,]+/).map(Number);
    if (numbers.length === 4 && numbers.some((n) => !Number.isFinite(n) || Math.abs(n) > MAX_SVG_SIDE * 1000)) return refused("a view box past its bounds");
  }
  return { ok: true };
}

// The element a reference names within the document, if any.
function referenceOf(element: Element): string | null {
  const href = element.getAttribute("href") ?? element.getAttributeNS(XLINK_NS, "href");
  return href && href.startsWith("#") ? href.slice(1) : null;
}

function urlReferences(value: string | null): string[] {
  if (!value || !value.includes("url(")) return [];
  return [...value.matchAll(URL_REFERENCE)].map((m) => m[1]!);
}

// The elements drawn for `root` and everything it refers to, counting
// each copy; nested SVG pictures are read as well. Refuses references in
// a circle and anything past the bounds.
function drawnVerdict(doc: Document, depth: number, budget: { drawn: number }): SvgVerdict {
  const all = Array.from(doc.getElementsByTagName("*"));
  if (all.length > MAX_SVG_ELEMENTS) return refused("too many elements");
  const byId = new Map<string, Element>();
  for (const element of all) {
    const id = element.getAttribute("id");
    if (id && !byId.has(id)) byId.set(id, element);
  }
  // Style sheets apply their references to every element their selector
  // names.
  const sheetCopies = new Map<Element, string[]>();
  for (const style of all.filter((e) => e.localName === "style")) {
    const css = style.textContent ?? "";
    if (!css.includes("url(")) continue;
    for (const rule of css.matchAll(/([^{}]+)\{([^}]*)\}/g)) {
      const targets = urlReferences(rule[2]!);
      if (targets.length === 0) continue;
      let named: Element[];
      try {
        named = Array.from(doc.querySelectorAll(rule[1]!.trim()));
      } catch {
        continue;
      }
      for (const element of named) sheetCopies.set(element, [...(sheetCopies.get(element) ?? []), ...targets]);
    }
  }
  const refs = (element: Element): Element[] => {
    const out: Element[] = [];
    const id = element.localName === "use" || element.localName === "feImage" || element.localName === "tref" ? referenceOf(element) : null;
    if (id !== null) {
      const target = byId.get(id);
      if (target) out.push(target);
    }
    for (const attr of Array.from(element.attributes)) {
      for (const name of urlReferences(attr.value)) {
        const target = byId.get(name);
        if (target) out.push(target);
      }
    }
    for (const name of sheetCopies.get(element) ?? []) {
      const target = byId.get(name);
      if (target) out.push(target);
    }
    return out;
  };
  // Post-order over the tree and its references, with a stack of its own.
  const cost = new Map<Element, number>();
  const open = new Set<Element>();
  const stack: { element: Element; expanded: boolean }[] = [{ element: doc.documentElement, expanded: false }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    if (cost.has(top.element)) {
      stack.pop();
      continue;
    }
    const next = [...Array.from(top.element.children), ...refs(top.element)];
    if (!top.expanded) {
      top.expanded = true;
      open.add(top.element);
      for (const child of next) {
        if (open.has(child)) return refused("references in a circle");
        if (!cost.has(child)) stack.push({ element: child, expanded: false });
      }
      continue;
    }
    stack.pop();
    open.delete(top.element);
    let total = 1;
    for (const child of next) total += cost.get(child) ?? 0;
    if (total > MAX_SVG_DRAWN) return refused("too many elements drawn");
    cost.set(top.element, total);
  }
  budget.drawn += cost.get(doc.documentElement) ?? 0;
  if (budget.drawn > MAX_SVG_DRAWN) return refused("too many elements drawn");
  // Pictures inside: SVGs among them are read the same way.
  for (const element of all) {
    if (element.localName !== "image" && element.localName !== "feImage") continue;
    const href = element.getAttribute("href") ?? element.getAttributeNS(XLINK_NS, "href") ?? "";
    if (!/^\s*data:image\/svg\+xml/i.test(href)) continue;
    if (depth >= MAX_SVG_NESTING) return refused("pictures nested too deep");
    const inner = svgTextOfDataUrl(href.trim());
    if (inner === null) continue;
    const verdict = svgVerdictAt(inner, depth + 1, budget);
    if (!verdict.ok) return verdict;
  }
  return { ok: true };
}

function svgVerdictAt(text: string, depth: number, budget: { drawn: number }): SvgVerdict {
  const entities = entitiesVerdict(text);
  if (!entities.ok) return entities;
  if (typeof DOMParser !== "function") return refused("no parser to read it");
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const root = doc.documentElement;
  if (!root || doc.getElementsByTagName("parsererror").length > 0) return refused("not well-formed");
  if (root.localName !== "svg" || root.namespaceURI !== SVG_NS) return refused("no SVG");
  const size = sizeVerdict(root);
  if (!size.ok) return size;
  return drawnVerdict(doc, depth, budget);
}

// Whether the browser may draw this SVG text.
export function svgVerdict(text: string): SvgVerdict {
  return svgVerdictAt(text, 0, { drawn: 0 });
}

// Whether a picture may be decoded: anything but SVG may; an SVG only when
// its text passes. `source` is the picture's file or data, `type` its media
// type.
export async function mayDecodePicture(source: Blob | string, type: string = typeof source === "string" ? (/^data:([^;,]*)/i.exec(source)?.[1] ?? "") : source.type): Promise<boolean> {
  if (!isSvgType(type)) return true;
  try {
    const text = typeof source === "string" ? svgTextOfDataUrl(source) : await source.text();
    return text !== null && svgVerdict(text).ok;
  } catch {
    return false;
  }
}
