// Inputs around the sizes the workspace takes: a sketch file, a picture and
// a pasted text each at its size are stored and kept after a reload; each
// just past it is refused with the message that names the size, and the
// stored workspace stays exactly as it was.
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
  storedScenes,
  toastTexts,
  until,
  untilSaved,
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
      const list = await storedScenes(h.page);
      assert.deepEqual(
        list.map((s) => [s.name, typeof s.pad === "string" ? s.pad.length : null]),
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
      const stored = (await storedScenes(h.page))[0]!.scene!.objects!.find((r) => r.type === "Image")!;
      assert.equal((stored.src as string).length, "data:image/png;base64,".length + 4 * Math.ceil(MAX_PICTURE_FILE_BYTES / 3));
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
    test(`${row.what}: ${row.refused ? "refused, nothing stored" : "stored and kept after a reload"}`, { timeout: 300_000 }, async () => {
      const kept = storedScene("keptScene", "Kept", { scene: fixtureDrawing("shapes.json") });
      await seedStoredScenes(h, { entry: [kept], strings: { "quilorasketch:activeScene": "keptScene" } });
      await openWorkspace(h, undefined, { keepScenes: true });
      await untilSaved(h.page);
      if (row.refused) {
        const before = await storedWorkspace(h.page);
        await pauseClockSoon(h.page, 100);
        await row.give(h, files);
        await until(async () => (await toastTexts(h.page)).includes(row.refused!), `the toast "${row.refused}"`, 120_000);
        assert.deepEqual(await toastTexts(h.page), [row.refused]);
        assert.deepEqual(await storedWorkspace(h.page), before);
        return;
      }
      await row.give(h, files);
      if (row.expect) await until(async () => (await toastTexts(h.page)).includes(row.expect), `the toast "${row.expect}"`, 120_000);
      // A text goes in once its editing ends.
      await h.page.keyboard.press("Escape");
      await until(() => row.kept!(h).then(() => true, () => false), "the input stored", 60_000);
      await untilSaved(h.page);
      await openWorkspace(h, undefined, { keepScenes: true });
      await row.kept!(h);
    });
  }
});
