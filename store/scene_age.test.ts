// The age texts of the scene panel rows and the home-screen tiles.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { homeRelativeTime, panelRelativeTime } from "./scene_age";

const NOW = Date.UTC(2026, 5, 15, 12, 0, 0);
const S = 1000;
const MIN = 60 * S;
const HR = 60 * MIN;
const DAY = 24 * HR;

describe("scene ages", () => {
  // Each step rounds the value the step before rounded, halves upwards.
  const cases: { age: number; panel: string; home: string | null }[] = [
    { age: -5 * MIN, panel: "just now", home: "Just now" },
    { age: 0, panel: "just now", home: "Just now" },
    { age: 59.4 * S, panel: "just now", home: "Just now" },
    { age: 59.6 * S, panel: "1 min ago", home: "1 min ago" },
    { age: 89.6 * S, panel: "2 min ago", home: "2 min ago" },
    { age: 59 * MIN + 29 * S, panel: "59 min ago", home: "59 min ago" },
    { age: 59 * MIN + 30 * S, panel: "1 hr ago", home: "1 hr ago" },
    { age: 23 * HR + 29 * MIN, panel: "23 hr ago", home: "23 hr ago" },
    { age: 23 * HR + 30 * MIN, panel: "1 day ago", home: "Yesterday" },
    { age: 30 * HR, panel: "1 day ago", home: "Yesterday" },
    { age: 36 * HR, panel: "2 days ago", home: "2 days ago" },
    { age: 6 * DAY + 11 * HR, panel: "6 days ago", home: "6 days ago" },
    { age: 6 * DAY + 12 * HR, panel: "7 days ago", home: null },
    { age: 10 * DAY, panel: "10 days ago", home: null },
  ];
  for (const { age, panel, home } of cases) {
    test(`${age / S} s ago reads "${panel}" in the panel and ${home === null ? "the date" : `"${home}"`} on the home screen`, () => {
      assert.equal(panelRelativeTime(NOW - age, NOW), panel);
      const date = new Date(NOW - age).toLocaleDateString("en-GB", { dateStyle: "short" });
      assert.equal(homeRelativeTime(NOW - age, NOW, "en-GB"), home ?? date);
    });
  }

  test("a week or more shows the date in the user's locale, short form", () => {
    const t = NOW - 10 * DAY;
    assert.equal(homeRelativeTime(t, NOW, "en-US"), "6/5/26");
    assert.equal(homeRelativeTime(t, NOW, "de-DE"), "05.06.26");
  });
});
