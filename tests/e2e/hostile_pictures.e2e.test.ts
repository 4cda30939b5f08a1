// Pictures that are programs of sorts: SVGs that would make the browser's
// decoder build billions of nodes, expand entities without end, claim a
// size beyond any canvas, or reach outside. The check reads each before
// the browser draws it: its verdicts on a table of ordinary and hostile
// SVGs, then each hostile SVG through every road a picture comes by (the
// media intake, a stored scene, a sketch file, a share link), after which
// the page still answers and draws, and nothing it holds is lost.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import * as esbuild from "esbuild";

import { encodeSharePayload } from "../../store/share_link";
import { MAX_SVG_DRAWN, MAX_SVG_ELEMENTS } from "../../workspace/engine/svg_check";
import { ROOT, startHarness, type Harness } from "./harness";
import { fixtureDrawing, nextFrame, openWorkspace, records, seedStoredScenes, shownToasts, storedScene, storedScenes, until, untilSaved, untilToast } from "./workspace";

const DECODE_FAILED = "Could not decode one of these images. Try PNG, JPEG, WebP, or an unlocked PDF.";
const PAGE_DIR = path.join(ROOT, "build/ts-tests/svg-check");

const svg = (body: string, attrs = 'width="100" height="100"') => `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ${attrs}>${body}</svg>`;

// `levels` groups, each holding `fan` uses of the one below it.
function useBomb(levels: number, fan: number, href = "href"): string {
  let defs = `<g id="l0"><rect width="1" height="1"/></g>`;
  for (let i = 1; i <= levels; i++) defs += `<g id="l${i}">${Array.from({ length: fan }, () => `<use ${href}="#l${i - 1}"/>`).join("")}</g>`;
  return svg(`<defs>${defs}</defs><use ${href}="#l${levels}"/>`);
}

// Patterns filled with rectangles painted by the pattern below.
function patternBomb(levels: number, fan: number): string {
  let defs = `<pattern id="p0" width="1" height="1"><rect width="1" height="1"/></pattern>`;
  for (let i = 1; i <= levels; i++) defs += `<pattern id="p${i}" width="1" height="1">${Array.from({ length: fan }, () => `<rect width="1" height="1" fill="url(#p${i - 1})"/>`).join("")}</pattern>`;
  return svg(`<defs>${defs}</defs><rect width="100" height="100" fill="url(#p${levels})"/>`);
}

// Ten entities, each ten of the one before: 10^10 letters.
const LAUGHS = `<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "aaaaaaaaaa">${Array.from({ length: 9 }, (_, i) => `<!ENTITY ${String.fromCharCode(98 + i)} "${`&${String.fromCharCode(97 + i)};`.repeat(10)}">`).join("")}]>${svg('<text y="20">&j;</text>')}`;
const dataUrl = (text: string) => `data:image/svg+xml;base64,${Buffer.from(text).toString("base64")}`;

const ordinary: { what: string; text: string }[] = [
  { what: "a rectangle", text: svg('<rect width="50" height="50" fill="#b4a1ed"/>') },
  { what: "an icon sheet used a few times", text: svg(`<defs><symbol id="dot" viewBox="0 0 2 2"><circle cx="1" cy="1" r="1"/></symbol></defs>${'<use href="#dot" width="10" height="10"/>'.repeat(30)}`) },
  { what: "a drawing program's file: a doctype, plain entities and style-sheet gradients", text: `<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [<!ENTITY ns_svg "http://www.w3.org/2000/svg"><!ENTITY ns_flows "http://ns.adobe.com/Flows/1.0/">]><svg xmlns="&ns_svg;" width="120mm" height="80mm" viewBox="0 0 120 80"><style>.a{fill:url(#g)}</style><defs><linearGradient id="g"><stop offset="0"/><stop offset="1" stop-color="#fff"/></linearGradient></defs>${'<rect class="a" width="10" height="10"/>'.repeat(500)}</svg>` },
  { what: "uses nested nine deep, three each (19,683 copies)", text: useBomb(9, 3) },
  { what: "a picture inside a picture", text: svg(`<image width="100" height="100" href="${dataUrl(svg('<rect width="5" height="5"/>'))}"/>`) },
  { what: "a script and references outside (inert in a picture)", text: svg('<script>document.title = "ran"</script><image href="http://127.0.0.1:9/x.png" width="9" height="9"/><rect width="9" height="9" onload="document.title = \'ran\'"/>') },
  { what: `${MAX_SVG_ELEMENTS - 1} elements`, text: svg('<rect width="1" height="1"/>'.repeat(MAX_SVG_ELEMENTS - 1)) },
];

const hostile: { what: string; text: string }[] = [
  { what: "a use bomb (10 levels of 10)", text: useBomb(10, 10) },
  { what: "a use bomb through xlink:href", text: useBomb(10, 10, "xlink:href") },
  { what: "uses in a circle", text: svg('<g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g>') },
  { what: "a pattern bomb", text: patternBomb(8, 10) },
  { what: "a style-sheet pattern bomb", text: svg(`<style>rect{fill:url(#p)}</style><defs><pattern id="p" width="1" height="1"><g>${"<circle r='1'/>".repeat(20)}</g></pattern></defs>${'<rect width="1" height="1"/>'.repeat(MAX_SVG_DRAWN / 20)}`) },
  { what: "an entity bomb", text: LAUGHS },
  { what: "an external entity", text: `<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>${svg("<text>&x;</text>")}` },
  { what: "a parameter entity", text: `<!DOCTYPE svg [<!ENTITY % p "<!ENTITY q 'x'>"> %p;]>${svg("<text>&q;</text>")}` },
  { what: "one plain entity expanded past its bounds", text: `<!DOCTYPE svg [<!ENTITY a "${"a".repeat(10_000)}">]>${svg(`<text>${"&a;".repeat(200)}</text>`)}` },
  { what: "huge dimensions", text: svg('<rect width="100%" height="100%"/>', 'width="100000000" height="100000000"') },
  { what: "huge dimensions in inches", text: svg("<rect/>", 'width="5000in" height="10in"') },
  { what: "a view box of huge dimensions alone", text: svg("<rect/>", 'viewBox="0 0 1e300 1e300"') },
  { what: "a use bomb inside a picture inside it", text: svg(`<image width="100" height="100" href="${dataUrl(useBomb(10, 10))}"/>`) },
  { what: "pictures nested three deep", text: svg(`<image href="${dataUrl(svg(`<image href="${dataUrl(svg(`<image href="${dataUrl(svg("<rect/>"))}"/>`))}"/>`))}"/>`) },
  { what: `${MAX_SVG_ELEMENTS + 1} elements`, text: svg('<rect width="1" height="1"/>'.repeat(MAX_SVG_ELEMENTS + 1)) },
  { what: "no SVG at all", text: "<html><body>not a picture</body></html>" },
  { what: "a broken file", text: svg("<rect").slice(0, 60) },
];

describe("the vector-picture check", () => {
  let h: Harness;
  before(async () => {
    mkdirSync(PAGE_DIR, { recursive: true });
    await esbuild.build({
      absWorkingDir: ROOT,
      entryPoints: ["tests/e2e/pages/svg_check_page.ts"],
      outfile: path.join(PAGE_DIR, "check.js"),
      bundle: true,
      format: "esm",
      platform: "browser",
      logLevel: "warning",
    });
    writeFileSync(path.join(PAGE_DIR, "index.html"), `<!doctype html><html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"></head><body><script type="module" src="./check.js"></script></body></html>`);
    h = await startHarness({ mounts: { "/svg-check/": PAGE_DIR } });
    await h.page.goto(`${h.origin}/svg-check/`);
    await h.page.waitForFunction(() => "svgCheck" in window);
  });
  after(async () => {
    await h?.close();
  });

  const verdict = (text: string) =>
    h.page.evaluate((t) => (window as unknown as { svgCheck: { svgVerdict(t: string): { ok: boolean; reason?: string } } }).svgCheck.svgVerdict(t), text);

  test("ordinary SVGs pass, and the browser draws them", async () => {
    for (const c of ordinary) {
      assert.deepEqual(await verdict(c.text), { ok: true }, c.what);
      const width = await h.page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return image.naturalWidth;
      }, dataUrl(c.text));
      assert.ok(width > 0, c.what);
    }
    assert.equal(await h.page.title(), "", "no script of a picture ran");
  });

  test("hostile SVGs are refused, each with its reason", async () => {
    for (const c of hostile) {
      const v = await verdict(c.text);
      assert.equal(v.ok, false, c.what);
      assert.ok(v.reason, c.what);
    }
  });

  test("only SVGs are read: other pictures pass as they are, whatever they hold", async () => {
    const may = (source: string, type?: string) =>
      h.page.evaluate(([s, t]) => (window as unknown as { svgCheck: { mayDecodePicture(s: string | Blob, t?: string): Promise<boolean> } }).svgCheck.mayDecodePicture(t === undefined ? s! : new Blob([s!], { type: t }), t), [source, type] as const);
    assert.equal(await may(`data:image/png;base64,${Buffer.from(useBomb(10, 10)).toString("base64")}`), true);
    assert.equal(await may(dataUrl(useBomb(10, 10))), false);
    assert.equal(await may(`data:image/svg+xml,${encodeURIComponent(useBomb(10, 10))}`), false);
    assert.equal(await may(`data:image/svg+xml,${encodeURIComponent(svg("<rect/>"))}`), true);
    assert.equal(await may(useBomb(10, 10), "image/svg+xml"), false);
    assert.equal(await may(svg("<rect/>"), "image/svg+xml; charset=utf-8"), true);
    assert.equal(await may("data:image/svg+xml;base64,%%%"), false);
  });
});

describe("hostile SVGs in the workspace", () => {
  let h: Harness;
  let files: string;
  let crashed = false;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    h.page.on("crash", () => (crashed = true));
    files = mkdtempSync(path.join(tmpdir(), "qs-svg-"));
  });
  after(async () => {
    await h?.close();
    rmSync(files, { recursive: true, force: true });
  });

  // The page answers and draws a frame.
  async function alive(): Promise<void> {
    assert.equal(crashed, false, "the page has not crashed");
    await nextFrame(h.page);
    assert.equal(await h.page.evaluate(() => window.__qs.lastError), "");
  }

  const picture = (text: string) => ({ type: "Image", qsKind: "image", qsId: "picAAAAA", left: 100, top: 100, width: 100, height: 100, src: dataUrl(text) });
  const roads = hostile;

  for (const c of roads) {
    test(`${c.what}: refused by the media intake; the page goes on`, async () => {
      await openWorkspace(h);
      const file = path.join(files, "hostile.svg");
      writeFileSync(file, c.text);
      await h.page.locator('input[type="file"][aria-label="Import images or PDF"]').setInputFiles(file);
      await untilToast(h.page, DECODE_FAILED);
      await alive();
      assert.equal((await records(h.page)).length, 0);
    });
  }

  test("an SVG with a script, event handlers and references outside is inserted and drawn; nothing of it runs or loads", async () => {
    await openWorkspace(h);
    const reached: string[] = [];
    const watch = (request: { url(): string }) => {
      if (/^https?:/.test(request.url()) && !request.url().startsWith(h.origin)) reached.push(request.url());
    };
    h.page.on("request", watch);
    try {
      const file = path.join(files, "inert.svg");
      writeFileSync(
        file,
        svg(
          '<script>document.title = "ran"</script><style>@import url(http://127.0.0.1:9/x.css);</style>' +
            '<image href="http://127.0.0.1:9/x.png" width="9" height="9"/><use href="http://127.0.0.1:9/a.svg#x"/>' +
            '<rect width="50" height="50" fill="#b4a1ed" onload="document.title = \'ran\'"/>',
          'width="100" height="100" onload="document.title = \'ran\'"',
        ),
      );
      const title = await h.page.title();
      await h.page.locator('input[type="file"][aria-label="Import images or PDF"]').setInputFiles(file);
      await untilToast(h.page, "Inserted 1 image");
      await alive();
      await untilSaved(h.page);
      assert.equal((await records(h.page)).length, 1);
      assert.equal(await h.page.title(), title);
      assert.deepEqual(reached, []);
    } finally {
      h.page.off("request", watch);
    }
  });

  test("a stored scene holding a use bomb opens with the picture unshown and kept; the rest is shown and an edit is stored", async () => {
    const shapes = fixtureDrawing("shapes.json");
    const scene = { ...shapes, objects: [...shapes.objects!, picture(useBomb(10, 10))] };
    await seedStoredScenes(h, { entry: [storedScene("bombScene", "Bomb", { scene: scene as never })], strings: { "quilorasketch:activeScene": "bombScene" } });
    await openWorkspace(h, undefined, { keepScenes: true });
    await alive();
    await until(async () => (await shownToasts(h.page)).some((t) => /could not be shown/i.test(t)), "the unshown toast");
    assert.equal((await records(h.page)).length, scene.objects.length);
    await h.page.evaluate(() => window.__qs.app!.setPaperColor("white"));
    await untilSaved(h.page);
    const stored = (await storedScenes(h.page))[0]!;
    assert.equal(stored.scene!.objects!.length, scene.objects.length);
    assert.equal(stored.scene!.objects!.at(-1)!.src, picture(useBomb(10, 10)).src);
  });

  test("a sketch file and a share link holding hostile SVGs open, the pictures unshown, the page alive", async () => {
    await openWorkspace(h);
    const objects = [picture(useBomb(10, 10)), { ...picture(LAUGHS), qsId: "picBBBBB" }, { ...picture(patternBomb(8, 10)), qsId: "picCCCCC" }];
    const file = path.join(files, "hostile.quilorasketch");
    writeFileSync(file, JSON.stringify({ name: "Hostile", scene: { version: "7.4.0", objects } }));
    const choosing = h.page.waitForEvent("filechooser");
    await h.page.evaluate(() => window.__qs.app!.openSketchFile());
    await (await choosing).setFiles(file);
    await untilToast(h.page, "Imported sketch");
    await alive();
    assert.equal((await records(h.page)).length, 3);

    await h.page.goto(`${h.origin}/fixtures/blank.html`);
    await h.page.goto(`${h.origin}/#sketch=${encodeSharePayload({ version: "7.4.0", objects }, true)}`);
    await h.page.waitForFunction(() => typeof window.__qs === "object");
    await h.page.evaluate(() => window.__qs.ready);
    await alive();
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.viewOnly), true);
    assert.equal((await records(h.page)).length, 3);
  });
});
