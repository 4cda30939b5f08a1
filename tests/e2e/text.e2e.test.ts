// Texts under real mouse and keyboard input with the real fonts: the text
// tool and typing in place, editing again, composition, pasting, undo and
// redo, labels on a rectangle and on an arrow, callouts, and a reload.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { canvasMouse, drag, hostOrigin, nextFrame, openWorkspace, records, type SceneRecord } from "./workspace";

function setTool(h: Harness, id: string): Promise<void> {
  return h.page.evaluate((t) => window.__qs.engine!.setTool(t), id);
}

function setStyle(h: Harness, partial: Record<string, unknown>): Promise<void> {
  return h.page.evaluate((p) => window.__qs.engine!.setStyle(p), partial);
}

function editing(h: Harness): Promise<string | null> {
  return h.page.evaluate(() => window.__qs.engine!.textEditView()?.text ?? null);
}

function fieldFocused(h: Harness): Promise<boolean> {
  return h.page.evaluate(() => document.activeElement?.classList.contains("text-field") ?? false);
}

async function dblclick(h: Harness, x: number, y: number): Promise<void> {
  const [left, top] = await hostOrigin(h.page);
  await h.page.mouse.dblclick(left + x, top + y);
}

async function texts(h: Harness): Promise<SceneRecord[]> {
  return (await records(h.page)).filter((r) => r.qsKind === "text");
}

// An arrow from (200, 400) to (500, 400), as the arrow tool leaves one.
const ARROW = {
  type: "Group",
  qsId: "arrowAAA",
  qsKind: "arrow",
  originX: "center",
  originY: "center",
  left: 350,
  top: 400,
  width: 300,
  height: 12,
  qsArrow: {
    x1: 200, y1: 400, x2: 500, y2: 400, startCap: "none", endCap: "closed", route: "straight", sloppiness: 0, seed: 17,
    localStart: { x: -150, y: 0 }, localEnd: { x: 150, y: 0 }, localRoute: [{ x: -150, y: 0 }, { x: 150, y: 0 }],
  },
  objects: [
    { type: "Line", originX: "center", originY: "center", left: -6, top: 0, x1: -144, y1: 0, x2: 144, y2: 0, width: 288, height: 0, stroke: "#f0f0f4", strokeWidth: 3 },
  ],
};

describe("texts under real input", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  test("the text tool places a text that takes typing, composition and pasting in place", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 2, font: "field", fontSize: 24 });
    await h.page.keyboard.press("t");
    await h.page.keyboard.press("x");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.state().tool), "text");
    // Below the tool strip, which covers the top of the canvas.
    await canvasMouse(h.page).click(200, 350);
    await nextFrame(h.page);
    assert.equal(await editing(h), "", "typing starts at once");
    assert.ok(await fieldFocused(h));
    const before = (await texts(h)).length;
    // Letters that are tool keys elsewhere (r, e, v) go into the text.
    await h.page.keyboard.type("Never ");
    const cdp = await h.page.context().newCDPSession(h.page);
    await cdp.send("Input.insertText", { text: "日本" });
    await h.page.evaluate(() => navigator.clipboard?.writeText?.("x").catch(() => {}));
    // Pasting: a paste event with text carried by the field itself.
    await h.page.evaluate(() => {
      const field = document.querySelector<HTMLTextAreaElement>(".text-field")!;
      const data = new DataTransfer();
      data.setData("text/plain", " pasted");
      const e = new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
      if (field.dispatchEvent(e)) {
        field.setRangeText(" pasted", field.selectionStart, field.selectionEnd, "end");
        field.dispatchEvent(new InputEvent("input", { inputType: "insertFromPaste", bubbles: true }));
      }
    });
    assert.equal(await editing(h), "Never 日本 pasted");
    const all = await texts(h);
    assert.equal(all.length, before);
    const t = all[all.length - 1]!;
    assert.equal(t.text, "Never 日本 pasted");
    assert.equal(t.qsTextRoughness, 2);
    assert.ok(Array.isArray(t.styles) && (t.styles as unknown[]).length > 10, "every glyph is lettered");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.state().tool), "text", "no tool key was taken");
    await h.page.keyboard.press("Escape");
    assert.equal(await editing(h), null);
    assert.equal((await texts(h)).length, 1);
  });

  test("a text is edited again by a double click, all selected, and undo and redo step through the edit", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 1, fontSize: 30 });
    await setTool(h, "text");
    await canvasMouse(h.page).click(300, 400);
    await h.page.keyboard.type("first");
    await h.page.keyboard.press("Tab");
    assert.equal(await editing(h), null, "Tab ends the editing");
    await setTool(h, "select");
    await dblclick(h, 320, 415);
    assert.equal(await editing(h), "first");
    await h.page.keyboard.type("second");
    assert.equal(await editing(h), "second", "typing replaces the selected text");
    await canvasMouse(h.page).click(900, 600);
    assert.equal(await editing(h), null, "a click elsewhere ends the editing");
    assert.equal((await texts(h))[0]!.text, "second");
    await h.page.evaluate(() => window.__qs.engine!.undo());
    assert.equal((await texts(h))[0]!.text, "first");
    await h.page.evaluate(() => window.__qs.engine!.redo());
    assert.equal((await texts(h))[0]!.text, "second");
    // Back past the first characters: no empty text stays behind.
    await h.page.evaluate(async () => {
      await window.__qs.engine!.undo();
      await window.__qs.engine!.undo();
    });
    assert.equal((await texts(h)).length, 0);
  });

  test("a text left empty disappears; one of a space stays", async () => {
    await openWorkspace(h);
    await setTool(h, "text");
    await canvasMouse(h.page).click(300, 400);
    await h.page.keyboard.press("Escape");
    assert.equal((await texts(h)).length, 0);
    await canvasMouse(h.page).click(300, 500);
    await h.page.keyboard.type(" ");
    await h.page.keyboard.press("Escape");
    assert.equal((await texts(h)).length, 1);
  });

  test("a label on a rectangle is fitted inside it and shrinks to fit", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0, fontSize: 20 });
    await setTool(h, "rect");
    await drag(h.page, [100, 100], [300, 200]);
    await setTool(h, "select");
    await dblclick(h, 200, 150);
    assert.equal(await editing(h), "Label");
    await h.page.keyboard.type("Inside the box with a great many words to fit");
    await h.page.keyboard.press("Escape");
    const label = (await texts(h))[0]!;
    const rect = (await records(h.page)).find((r) => r.qsKind === "rect")!;
    assert.equal((label.qsLabel as { targetId: string }).targetId, rect.qsId);
    assert.equal(label.text, "Inside the box with a great many words to fit");
    assert.ok((label.fontSize as number) < 20, `shrunk to ${label.fontSize}`);
    assert.ok((label.height as number) <= 0.72 * ((rect.height as number)) + 1e-9);
    assert.ok(Math.abs((label.width as number) - 0.78 * (rect.width as number)) < 1e-6);
  });

  test("a label on an arrow follows the arrow when it is moved", async () => {
    await openWorkspace(h);
    await h.page.evaluate((arrow) => window.__qs.engine!.loadSceneJSON(JSON.stringify({ objects: [arrow] })), ARROW);
    await setTool(h, "select");
    await dblclick(h, 350, 400);
    assert.equal(await editing(h), "Label");
    await h.page.keyboard.type("flows");
    await h.page.keyboard.press("Escape");
    let label = (await texts(h))[0]!;
    assert.equal(label.text, "flows");
    const centre = () => h.page.evaluate(() => {
      const all = window.__qs.engine!.toSceneJSON().objects as { qsKind?: string; left: number; top: number }[];
      const t = all.find((r) => r.qsKind === "text")!;
      return [t.left, t.top];
    });
    const [x0, y0] = await centre();
    assert.ok(Math.abs(x0! - 350) < 1e-6 && Math.abs(y0! - 400) < 1e-6, `${x0}, ${y0}`);
    await canvasMouse(h.page).click(250, 400);
    await drag(h.page, [250, 400], [350, 500]);
    const [x1, y1] = await centre();
    assert.ok(Math.abs(x1! - 450) < 1e-6 && Math.abs(y1! - 500) < 1e-6, `${x1}, ${y1}`);
    label = (await texts(h))[0]!;
    assert.equal(label.backgroundColor, "#000000", "the paper hides the line behind the label");
  });

  test("a callout is drawn with two clicks and typed into on the canvas", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 0, textFrame: true, calloutShape: "rectangle" });
    await setTool(h, "callout");
    const mouse = canvasMouse(h.page);
    await mouse.click(200, 500);
    await mouse.move(400, 450, { steps: 3 });
    await mouse.click(400, 450);
    assert.equal(await editing(h), "");
    await h.page.keyboard.type("Look here");
    await h.page.keyboard.press("Enter");
    await h.page.keyboard.type("and here");
    await h.page.keyboard.press("Escape");
    const all = await records(h.page);
    assert.equal(all.length, 1);
    const callout = all[0]!;
    assert.equal(callout.qsKind, "callout");
    const members = callout.objects as SceneRecord[];
    const text = members.find((m) => m.type === "Textbox")!;
    assert.equal(text.text, "Look here\nand here");
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.state().tool), "select");
  });

  test("texts saved and loaded again give identical records", async () => {
    await openWorkspace(h);
    await setStyle(h, { sloppiness: 2, textFrame: true, textMask: true });
    await setTool(h, "text");
    await canvasMouse(h.page).click(200, 350);
    await h.page.keyboard.type("Hand made");
    await h.page.keyboard.press("Escape");
    await setTool(h, "callout");
    await canvasMouse(h.page).click(200, 600);
    await canvasMouse(h.page).click(400, 550);
    await h.page.keyboard.type("note");
    await h.page.keyboard.press("Escape");
    const saved = await h.page.evaluate(() => window.__qs.engine!.serialize());
    await h.page.evaluate((text) => window.__qs.engine!.loadSceneJSON(text), saved);
    await nextFrame(h.page);
    assert.equal(await h.page.evaluate(() => window.__qs.engine!.serialize()), saved);
  });
});
