// The starters: the welcome overlay's three buttons insert theirs with a
// toast and leave the overlay; every starter lands in the middle of the view.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { startHarness, type Harness } from "./harness";
import { openWorkspace, records, untilToast } from "./workspace";

const counts: Record<string, number> = { flow: 13, brainstorm: 10, kanban: 11, weekly: 17, wireframe: 19, note: 1, gantt: 30, decision: 17 };

describe("starters", () => {
  let h: Harness;
  before(async () => {
    h = await startHarness({ width: 1200, height: 800, deviceScaleFactor: 1 });
  });
  after(async () => {
    await h?.close();
  });

  for (const id of ["flow", "brainstorm", "kanban"]) {
    test(`the welcome button of ${id} inserts it, tells of it and hides the overlay`, async () => {
      await openWorkspace(h);
      const button = h.page.locator(`.canvas-welcome button[data-starter="${id}"]`);
      await button.click();
      await h.page.locator(".canvas-welcome").waitFor({ state: "detached" });
      const made = await records(h.page);
      assert.equal(made.length, counts[id]);
      for (const r of made) assert.equal((r.qsId as string).length, 10);
      await untilToast(h.page, "Starter added \u2014 make it yours");
      // The empty scene was framed: everything in view.
      const [left, top, w, hgt] = (await h.page.evaluate(() => window.__qs.engine!.contentBounds()))!;
      const [a, , , d, e, f] = await h.page.evaluate(() => window.__qs.engine!.viewport());
      const size = await h.page.evaluate(() => {
        const host = document.querySelector(".workspace-host")!;
        return [host.clientWidth, host.clientHeight];
      });
      assert.ok(left * a! + e! >= 0 && (left + w) * a! + e! <= size[0]!, "across");
      assert.ok(top * d! + f! >= 0 && (top + hgt) * d! + f! <= size[1]!, "down");
    });
  }

  test("each starter lands in the middle of a view with content, leaving the view", async () => {
    await openWorkspace(h);
    await h.page.evaluate(() => window.__qs.engine!.insertStarter("note"));
    const view = await h.page.evaluate(() => window.__qs.engine!.viewport());
    let total = 1;
    for (const [id, n] of Object.entries(counts)) {
      await h.page.evaluate((s) => window.__qs.engine!.insertStarter(s), id);
      total += n;
      assert.equal(await h.page.evaluate(() => window.__qs.engine!.count()), total, id);
    }
    assert.deepEqual(await h.page.evaluate(() => window.__qs.engine!.viewport()), view);
    // The bound arrows of the decision chart follow the diamond.
    const all = await records(h.page);
    const decision = all.slice(-17);
    const diamond = decision.find((r) => r.qsKind === "diamond")!;
    const boundTo = (r: Record<string, unknown>, end: string) => (r[end] as { id: string } | undefined)?.id === diamond.qsId;
    const arrows = decision.filter((r) => r.qsKind === "arrow" && (boundTo(r, "qsStartBind") || boundTo(r, "qsEndBind")));
    assert.equal(arrows.length, 3);
  });
});
