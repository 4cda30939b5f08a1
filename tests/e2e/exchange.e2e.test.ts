// Sketch files and share links in the served page: a real download and
// the file chooser, links copied through the clipboard and opened in
// fresh pages, and bad files and links refused with the stored scenes
// left exactly as they were.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import type { Page } from "playwright-core";

import { encodeSharePayload } from "../../store/share_link";
import { startHarness, type Harness } from "./harness";
import {
  fixtureDrawing,
  openWorkspace,
  records,
  sceneStrings,
  seedStoredScenes,
  shownToasts,
  storedScene,
  storedSceneEntry,
  storedScenes,
  until,
  untilSaved,
  untilToast,
  type StoredScene,
} from "./workspace";

const IMPORT_FAILED = "Could not import — not a valid Quilora Sketch file";
const LINK_UNREADABLE = "This share link could not be opened — it is incomplete or damaged.";

const SHAPES = fixtureDrawing("shapes.json");
const STROKES = fixtureDrawing("strokes.json");

// Two stored scenes, the first of them active.
async function seedTwo(h: Harness): Promise<StoredScene[]> {
  const scenes = [
    storedScene("sceneAAAAA", "Floor plan", { scene: SHAPES, gridMode: "line", gridSize: 32, background: "parchment", scale: { rx: 2, ry: 2 } }),
    storedScene("sceneBBBBB", "Strokes", { scene: STROKES, modified: Date.now() - 7_200_000 }),
  ];
  await seedStoredScenes(h, { entry: scenes, strings: { "quilorasketch:activeScene": "sceneAAAAA" } });
  return scenes;
}

// Everything the workspace stores of its scenes.
async function storedWorkspace(page: Page): Promise<unknown> {
  return { entry: await storedSceneEntry(page), strings: await sceneStrings(page) };
}

// Opens the workspace at `address` (path and fragment) on the stored
// scenes and waits for its start.
async function openAt(h: Harness, address: string): Promise<void> {
  await h.page.goto(`${h.origin}${address}`);
  await h.page.waitForFunction(() => typeof window.__qs === "object");
  const error = await h.page.evaluate(async () => {
    await window.__qs.ready;
    return window.__qs.lastError;
  });
  assert.equal(error, "", `the workspace starts (${h.problems.join("; ")})`);
}

function address(page: Page): Promise<string> {
  return page.evaluate(() => location.pathname + location.search + location.hash);
}

describe("sketch files", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
  });
  after(async () => {
    await h?.close();
  });

  test("saved through a download and opened again through the file chooser: a new scene with the same records; extra keys are kept", async () => {
    await seedTwo(h);
    await openWorkspace(h, undefined, { keepScenes: true });
    const shown = await records(h.page);
    const downloading = h.page.waitForEvent("download");
    await h.page.evaluate(() => window.__qs.app!.saveSketchFile());
    const download = await downloading;
    assert.equal(download.suggestedFilename(), "Quilora Sketch.quilorasketch");
    const text = readFileSync(await download.path(), "utf8");
    assert.notEqual(text.charCodeAt(0), 0xfeff);
    const saved = JSON.parse(text) as StoredScene;
    assert.deepEqual(Object.keys(saved), ["id", "name", "created", "modified", "scene", "gridMode", "gridSize", "background", "scale", "thumb"]);
    assert.deepEqual(
      [saved.id, saved.name, saved.gridMode, saved.gridSize, saved.background, saved.scale],
      ["sceneAAAAA", "Floor plan", "line", 32, "parchment", { rx: 2, ry: 2 }],
    );
    assert.deepEqual(saved.scene!.objects, shown);
    assert.match(saved.thumb!, /^data:image\/png;base64,/);
    await untilToast(h.page, "Saved .quilorasketch");

    // Opened again, with a key the workspace does not know.
    const choosing = h.page.waitForEvent("filechooser");
    await h.page.evaluate(() => window.__qs.app!.openSketchFile());
    const chooser = await choosing;
    const withExtra = JSON.stringify({ ...saved, source: { app: "elsewhere", rev: 7 } });
    await chooser.setFiles({ name: "Copy.quilorasketch", mimeType: "application/json", buffer: Buffer.from(withExtra) });
    await untilToast(h.page, "Imported sketch");
    await untilSaved(h.page);
    const list = await storedScenes(h.page);
    assert.deepEqual(
      list.map((s) => s.name),
      ["Floor plan", "Floor plan", "Strokes"],
    );
    const opened = list[0]!;
    assert.notEqual(opened.id, "sceneAAAAA");
    assert.equal(opened.created, saved.created);
    assert.deepEqual(opened.source, { app: "elsewhere", rev: 7 });
    assert.deepEqual(await records(h.page), shown);
    assert.deepEqual(await h.page.evaluate(() => localStorage.getItem("quilorasketch:activeScene")), opened.id);

    // Saved again from the opened scene, the extra key goes with it.
    const again = h.page.waitForEvent("download");
    await h.page.evaluate(() => window.__qs.app!.saveSketchFile());
    const second = JSON.parse(readFileSync(await (await again).path(), "utf8")) as StoredScene;
    assert.deepEqual(second.source, { app: "elsewhere", rev: 7 });
    assert.deepEqual(second.scene!.objects, shown);
    assert.equal(second.id, opened.id);
  });

  test("a broken file shows its toast and leaves every stored scene as it was", async () => {
    await seedTwo(h);
    await openWorkspace(h, undefined, { keepScenes: true });
    const before = await storedWorkspace(h.page);
    const files = [
      { name: "cut.quilorasketch", text: JSON.stringify({ name: "Cut", scene: SHAPES }).slice(0, 200) },
      { name: "bare.json", text: JSON.stringify(SHAPES) },
      { name: "odd.quilorasketch", text: JSON.stringify({ scene: { objects: [{ type: "Rocket" }] } }) },
    ];
    for (const file of files) {
      const choosing = h.page.waitForEvent("filechooser");
      await h.page.evaluate(() => window.__qs.app!.openSketchFile());
      await (await choosing).setFiles({ name: file.name, mimeType: "application/json", buffer: Buffer.from(file.text) });
      await untilToast(h.page, IMPORT_FAILED);
      await h.page.evaluate(() => document.querySelectorAll(".toast").forEach((t) => t.remove()));
    }
    assert.deepEqual(await storedWorkspace(h.page), before);
    assert.equal((await records(h.page)).length, SHAPES.objects!.length);
  });
});

describe("share links", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800 });
    await h.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: h.origin });
  });
  after(async () => {
    await h?.close();
  });

  // The link copied by the Share action of a workspace showing the
  // stored scene "Floor plan".
  async function copiedLink(readonly: boolean): Promise<string> {
    await seedTwo(h);
    await openWorkspace(h, undefined, { keepScenes: true });
    await h.page.evaluate((ro) => navigator.clipboard.writeText("").then(() => window.__qs.app!.copyShareLink(ro)), readonly);
    await untilToast(h.page, readonly ? "Read-only link copied." : "Editable link copied.");
    const link = await h.page.evaluate(() => navigator.clipboard.readText());
    assert.ok(link.startsWith(`${h.origin}/#sketch=`), link.slice(0, 80));
    assert.doesNotMatch(link.slice(link.indexOf("#sketch=") + 8), /[+/=]/);
    return link;
  }

  test("an editable link opens in a fresh workspace as the stored scene Shared sketch; the address is cleaned and a reload keeps it", async () => {
    const link = await copiedLink(false);
    const shown = await records(h.page);
    // A fresh workspace with one scene of its own.
    const own = storedScene("ownSceneAA", "Mine", { scene: STROKES });
    await seedStoredScenes(h, { entry: [own] });
    await openAt(h, link.slice(h.origin.length));
    await untilSaved(h.page);
    assert.equal(await address(h.page), "/");
    const list = await storedScenes(h.page);
    assert.deepEqual(
      list.map((s) => s.name),
      ["Shared sketch", "Mine"],
    );
    assert.deepEqual(list[1], own);
    assert.deepEqual(list[0]!.scene!.objects, shown);
    // The receiver's own grid and paper, no scale reference.
    assert.deepEqual([list[0]!.scale], [null]);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.viewOnly), false);
    assert.deepEqual(await records(h.page), shown);

    await h.page.reload();
    await h.page.evaluate(() => window.__qs.ready);
    assert.deepEqual(await records(h.page), shown);
    assert.equal(await h.page.evaluate(() => localStorage.getItem("quilorasketch:activeScene")), list[0]!.id);
    assert.deepEqual(
      (await storedScenes(h.page)).map((s) => s.name),
      ["Shared sketch", "Mine"],
    );
  });

  test("a read-only link shows the read-only view and stores nothing; a reload starts on the stored scenes", async () => {
    const link = await copiedLink(true);
    const shown = await records(h.page);
    const own = storedScene("ownSceneAA", "Mine", { scene: STROKES });
    await seedStoredScenes(h, { entry: [own], strings: { "quilorasketch:activeScene": "ownSceneAA" } });
    const before = await storedWorkspace(h.page);
    await openAt(h, link.slice(h.origin.length));
    assert.equal(await address(h.page), "/");
    assert.deepEqual(await records(h.page), shown);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.viewOnly), true);
    assert.equal(await h.page.getByText("Read-only — viewing a shared sketch").count(), 1);
    assert.deepEqual(await storedWorkspace(h.page), before);
    await h.page.reload();
    await h.page.evaluate(() => window.__qs.ready);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.viewOnly), false);
    assert.equal((await records(h.page)).length, STROKES.objects!.length);
    assert.deepEqual((await storedScenes(h.page)).map((s) => s.name), ["Mine"]);
  });

  test("a bad link shows its toast, opens the stored scenes and changes nothing stored; the address keeps it", async () => {
    const good = "#sketch=" + encodeSharePayload(SHAPES as Record<string, unknown>, false);
    const bad = [good.slice(0, good.length - 40), "#sketch=bm90IGd6aXA%3D", "#sketch=%%%"];
    for (const hash of bad) {
      await seedTwo(h);
      const before = await storedWorkspace(h.page);
      await openAt(h, `/${hash}`);
      await untilToast(h.page, LINK_UNREADABLE);
      assert.equal(await address(h.page), `/${hash}`);
      assert.equal((await records(h.page)).length, SHAPES.objects!.length, "the active stored scene is shown");
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.viewOnly), false);
      assert.deepEqual(await storedWorkspace(h.page), before, hash);
      assert.deepEqual(await shownToasts(h.page), [LINK_UNREADABLE]);
    }
  });

  test("a link of a large drawing warns when copied and opens whole", async () => {
    await seedTwo(h);
    await openWorkspace(h, undefined, { keepScenes: true });
    await h.page.evaluate(() => {
      const engine = window.__qs.engine!;
      const scene = engine.toSceneJSON();
      const objects = scene.objects as Record<string, unknown>[];
      const more: Record<string, unknown>[] = [];
      for (let i = 0; i < 300; i++) more.push({ ...objects[i % objects.length], qsId: `copy${String(i).padStart(6, "0")}`, left: 10 + (i % 30) * 40, top: 10 + Math.floor(i / 30) * 40 });
      return engine.loadSceneJSON(JSON.stringify({ ...scene, objects: more }));
    });
    const count = (await records(h.page)).length;
    assert.equal(count, 300);
    await h.page.evaluate(() => window.__qs.app!.copyShareLink(false));
    await untilToast(h.page, "Editable link copied.");
    const texts = await shownToasts(h.page);
    assert.ok(texts.includes("Large sketch — the share link may be very long."), texts.join("; "));
    assert.ok(texts.indexOf("Large sketch — the share link may be very long.") < texts.indexOf("Editable link copied."));
    const link = await h.page.evaluate(() => navigator.clipboard.readText());
    await seedStoredScenes(h, { entry: [] });
    await openAt(h, link.slice(h.origin.length));
    await until(async () => (await records(h.page)).length === 300, "the shared drawing");
  });
});
