// Inputs around the sizes the workspace takes: a sketch file, a share link,
// a picture and a pasted text each at its size are stored and kept after a
// reload; each just past it is refused with the message that names the
// size, and the stored workspace stays exactly as it was. A link is made
// only up to the length that opens quickly.
//
// While an input past its size is tried the page's clock stands, so that no
// autosave or 30-second flush can write meanwhile: a refusal is made before
// anything would wait for a timer.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { after, afterEach, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { MAX_PICTURE_FILE_BYTES, MAX_SCENE_BYTES, PICTURE_TOO_LARGE, SKETCH_FILE_TOO_LARGE, sceneSize } from "../../store/limits";
import { MAX_SKETCH_FILE_BYTES } from "../../store/sketch_file";
import { LINK_TOO_LONG, MAX_MADE_LINK_CHARS, encodeSharePayload } from "../../store/share_link";
import { generatedScene, noiseBytes } from "../../store/test_scenes";
import { MAX_TEXT_CHARS, TEXT_TOO_LONG } from "../../workspace/engine/text_field";
import { startHarness, type Harness } from "./harness";
import {
  canvasMouse,
  fixtureDrawing,
  openWorkspace,
  pauseClockSoon,
  records,
  sceneStrings,
  seedStoredScenes,
  storedScene,
  storedSceneEntry,
  storedSceneSizes,
  storedScenes,
  toastTexts,
  until,
  untilSaved,
  untilToast,
  watchSceneWrites,
} from "./workspace";

const IMPORTED = "Imported sketch";
const HUGE_FILE = "huge.quilorasketch is larger than 256 MB, the most a sketch file may hold";

// Everything the workspace stores of its scenes.
async function storedWorkspace(page: Page): Promise<unknown> {
  return { entry: await storedSceneEntry(page), strings: await sceneStrings(page) };
}

// A PNG of exactly `bytes` bytes: a picture of 2 × 2 pixels and a text
// chunk that fills the rest.
function pngOfSize(bytes: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body) >>> 0);
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(2, 0);
  header.writeUInt32BE(2, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = Buffer.from([0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 0]);
  const head = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows))]);
  const end = chunk("IEND", Buffer.alloc(0));
  const keyword = Buffer.from("Comment\0", "latin1");
  const fill = bytes - head.length - end.length - 12 - keyword.length;
  return Buffer.concat([head, chunk("tEXt", Buffer.concat([keyword, Buffer.alloc(fill, 0x61)])), end]);
}

// The text of a sketch file whose scene counts `size` as the workspace
// counts it once opened (the file's own id and times have the length of
// those the opened scene gets).
function sketchOfSize(size: number): string {
  const base = { id: "0123456789", name: "Large", created: 1_700_000_000_000, modified: 1_700_000_000_000, scene: { objects: [] }, pad: "" };
  const fill = size - sceneSize(base);
  assert.ok(fill >= 0);
  const text = JSON.stringify({ ...base, pad: "a".repeat(fill) });
  assert.equal(sceneSize(JSON.parse(text)), size);
  return text;
}

// The encoded text of an editable link of exactly `chars` characters, and
// the number of elements it holds: a generated drawing whose link is a
// little shorter, and encoded blanks ("%20", which reading passes over)
// after it.
function linkOfLength(chars: number): { encoded: string; elements: number } {
  const perElement = encodeSharePayload(generatedScene(200), false, 1_700_000_000_000).length / 200;
  for (let elements = Math.floor(chars / perElement) + 2; elements > 0; elements--) {
    const encoded = encodeSharePayload(generatedScene(elements), false, 1_700_000_000_000);
    const rest = chars - encoded.length;
    if (rest >= 0 && rest % 3 === 0) return { encoded: encoded + "%20".repeat(rest / 3), elements };
  }
  throw new Error(`no link of ${chars} characters`);
}

async function openLink(h: Harness, encoded: string): Promise<void> {
  await h.page.goto(`${h.origin}/fixtures/blank.html`);
  await h.page.goto(`${h.origin}/#sketch=${encoded}`, { timeout: 300_000 });
  await h.page.waitForFunction(() => typeof window.__qs === "object", null, { timeout: 300_000 });
  await h.page.evaluate(() => window.__qs.ready);
}

interface Row {
  what: string;
  // Makes the input; gives the toast that says it went in, or the
  // refusal's message.
  give(h: Harness, files: string): Promise<void>;
  // Below or at the size: what a reload must show of it.
  kept?: (h: Harness) => Promise<void>;
  // Past the size: the message.
  refused?: string;
  expect: string;
}

async function chooseSketchFile(h: Harness, file: string): Promise<void> {
  const choosing = h.page.waitForEvent("filechooser");
  await h.page.evaluate(() => window.__qs.app!.openSketchFile());
  await (await choosing).setFiles(file);
}

async function choosePicture(h: Harness, file: string): Promise<void> {
  await h.page.locator('input[type="file"][aria-label="Import images or PDF"]').setInputFiles(file);
}

// Pastes `length` characters into a new text on the canvas.
async function pasteText(h: Harness, length: number): Promise<void> {
  await h.page.evaluate((n) => navigator.clipboard.writeText("word ".repeat(Math.ceil(n / 5)).slice(0, n)), length);
  await h.page.evaluate(() => window.__qs.engine!.setTool("text"));
  await canvasMouse(h.page).click(300, 300);
  await h.page.waitForFunction(() => document.activeElement?.classList.contains("text-field") ?? false);
  await h.page.keyboard.press("Control+V");
}

let linkElements = 0;

const rows: Row[] = [
  {
    what: "a sketch file whose scene is at its size",
    give: async (h, files) => {
      const file = path.join(files, "at.quilorasketch");
      writeFileSync(file, sketchOfSize(MAX_SCENE_BYTES));
      await chooseSketchFile(h, file);
    },
    expect: IMPORTED,
    kept: async (h) => {
      const list = await storedSceneSizes(h.page);
      assert.deepEqual(
        list.map((s) => [s.name, s.pad]),
        [
          ["Large", MAX_SCENE_BYTES - sceneSize({ id: "0123456789", name: "Large", created: 1_700_000_000_000, modified: 1_700_000_000_000, scene: { objects: [] }, pad: "" })],
          ["Kept", null],
        ],
      );
      assert.equal(await h.page.getByLabel("Scene name").inputValue(), "Large");
    },
  },
  {
    what: "a sketch file whose scene is one byte past its size",
    give: async (h, files) => {
      const file = path.join(files, "past.quilorasketch");
      writeFileSync(file, sketchOfSize(MAX_SCENE_BYTES + 1));
      await chooseSketchFile(h, file);
    },
    expect: SKETCH_FILE_TOO_LARGE,
    refused: SKETCH_FILE_TOO_LARGE,
  },
  {
    what: "a sketch file one byte past a file's size (not read)",
    give: async (h, files) => {
      const file = path.join(files, "huge.quilorasketch");
      writeFileSync(file, Buffer.alloc(MAX_SKETCH_FILE_BYTES + 1, 0x20));
      await chooseSketchFile(h, file);
    },
    expect: HUGE_FILE,
    refused: HUGE_FILE,
  },
  {
    // (A link longer than browsers carry cannot be opened in Chromium at
    // all; its refusal is tested by the unit tests of the reader.)
    what: "a share link of the longest length links are made to",
    give: async (h) => {
      const { encoded, elements } = linkOfLength(MAX_MADE_LINK_CHARS - `${h.origin}/#sketch=`.length);
      linkElements = elements;
      await openLink(h, encoded);
    },
    expect: "",
    kept: async (h) => {
      const list = await storedScenes(h.page);
      assert.deepEqual(
        list.map((s) => [s.name, s.scene?.objects?.length ?? 0]),
        [
          ["Shared sketch", linkElements],
          ["Kept", fixtureDrawing("shapes.json").objects!.length],
        ],
      );
      assert.equal((await records(h.page)).length, linkElements);
      assert.equal(await h.page.evaluate(() => location.hash), "");
    },
  },
  {
    what: "a picture at its size",
    give: async (h, files) => {
      const file = path.join(files, "at.png");
      writeFileSync(file, pngOfSize(MAX_PICTURE_FILE_BYTES));
      await choosePicture(h, file);
    },
    expect: "Inserted 1 image",
    kept: async (h) => {
      const pictures = (await records(h.page)).filter((r) => r.type === "Image");
      assert.equal(pictures.length, 1);
      const stored = (await storedSceneSizes(h.page))[0]!.pictures;
      assert.deepEqual(stored, ["data:image/png;base64,".length + 4 * Math.ceil(MAX_PICTURE_FILE_BYTES / 3)]);
    },
  },
  {
    what: "a picture one byte past its size",
    give: async (h, files) => {
      const file = path.join(files, "past.png");
      writeFileSync(file, pngOfSize(MAX_PICTURE_FILE_BYTES + 1));
      await choosePicture(h, file);
    },
    expect: PICTURE_TOO_LARGE,
    refused: PICTURE_TOO_LARGE,
  },
  {
    what: "a pasted text at its size",
    give: (h) => pasteText(h, MAX_TEXT_CHARS),
    expect: "",
    kept: async (h) => {
      const texts = (await records(h.page)).filter((r) => r.qsKind === "text");
      assert.deepEqual(
        texts.map((t) => (t.text as string).length),
        [MAX_TEXT_CHARS],
      );
    },
  },
  {
    what: "a pasted text one character past its size",
    give: (h) => pasteText(h, MAX_TEXT_CHARS + 1),
    expect: TEXT_TOO_LONG,
    refused: TEXT_TOO_LONG,
  },
];

describe("inputs around the sizes the workspace takes", () => {
  let h: Harness;
  let files: string;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
    await watchSceneWrites(h);
    await h.page.clock.install();
    files = mkdtempSync(path.join(tmpdir(), "qs-limits-"));
  });
  afterEach(async () => {
    await h.page.clock.resume();
    rmSync(files, { recursive: true, force: true });
    files = mkdtempSync(path.join(tmpdir(), "qs-limits-"));
  });
  after(async () => {
    await h?.close();
    rmSync(files, { recursive: true, force: true });
  });

  for (const row of rows) {
    // Inputs of hundreds of megabytes take minutes on a busy machine: the
    // bounds only fail a test that hangs.
    test(`${row.what}: ${row.refused ? "refused, nothing stored" : "stored and kept after a reload"}`, { timeout: 1_800_000 }, async () => {
      const kept = storedScene("keptScene", "Kept", { scene: fixtureDrawing("shapes.json") });
      await seedStoredScenes(h, { entry: [kept], strings: { "quilorasketch:activeScene": "keptScene" } });
      await openWorkspace(h, undefined, { keepScenes: true });
      await untilSaved(h.page);
      if (row.refused) {
        const before = await storedWorkspace(h.page);
        await pauseClockSoon(h.page, 100);
        await row.give(h, files);
        await until(async () => (await toastTexts(h.page)).includes(row.refused!), `the toast "${row.refused}"`, 900_000);
        assert.deepEqual(await toastTexts(h.page), [row.refused]);
        assert.deepEqual(await storedWorkspace(h.page), before);
        return;
      }
      await row.give(h, files);
      if (row.expect) await untilToast(h.page, row.expect, 900_000);
      // A text goes in once its editing ends.
      await h.page.keyboard.press("Escape");
      await until(() => row.kept!(h).then(() => true, () => false), "the input in the drawing", 900_000);
      // The reload reads what was written: the write is waited for here,
      // not left to the page's last write as it goes (the store's own
      // tests take that one).
      await untilSaved(h.page);
      await openWorkspace(h, undefined, { keepScenes: true });
      await row.kept!(h);
    });
  }
});

describe("links made around the length that opens quickly", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
  });
  after(async () => {
    await h?.close();
  });

  // A drawing of one picture of noise, whose link is about `chars` long.
  async function drawingWithLinkOf(chars: number): Promise<void> {
    // Noise does not compress: base64, then percent-encoding, make a link
    // about 1.42 times as long as the noise.
    const src = `data:image/png;base64,${Buffer.from(noiseBytes(Math.round(chars / 1.42))).toString("base64")}`;
    await h.page.evaluate((s) => window.__qs.engine!.loadSceneJSON(JSON.stringify({ version: "7.4.0", objects: [{ type: "Image", left: 0, top: 0, width: 10, height: 10, src: s }] })), src);
  }

  const made: { what: string; chars: number; copied: boolean }[] = [
    { what: "a little shorter than links are made: copied", chars: MAX_MADE_LINK_CHARS - 12_000, copied: true },
    { what: "a little longer than links are made: refused, nothing copied", chars: MAX_MADE_LINK_CHARS + 12_000, copied: false },
  ];
  for (const m of made) {
    test(`the link of a drawing ${m.what}`, async () => {
      await seedStoredScenes(h, { entry: [storedScene("keptScene", "Kept", { scene: fixtureDrawing("shapes.json") })] });
      await openWorkspace(h, undefined, { keepScenes: true });
      await drawingWithLinkOf(m.chars);
      // The drawing is written back first, so that nothing is written while
      // the link is made.
      await untilSaved(h.page);
      await h.page.evaluate(() => navigator.clipboard.writeText("before"));
      const before = await storedWorkspace(h.page);
      await h.page.evaluate(() => window.__qs.app!.copyShareLink(false));
      const toast = m.copied ? "Editable link copied." : LINK_TOO_LONG;
      await untilToast(h.page, toast);
      const clipboard = await h.page.evaluate(() => navigator.clipboard.readText());
      if (m.copied) {
        assert.ok(clipboard.startsWith(`${h.origin}/#sketch=`));
        assert.ok(clipboard.length <= MAX_MADE_LINK_CHARS && clipboard.length > MAX_MADE_LINK_CHARS - 30_000, String(clipboard.length));
      } else {
        assert.equal(clipboard, "before");
        assert.deepEqual(await storedWorkspace(h.page), before);
      }
    });
  }
});
