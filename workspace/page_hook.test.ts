// The page handle's report of an engine module that aborted.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { engineAborted, onEngineAbort, page } from "./page_hook";

describe("an aborted engine module", () => {
  test("makes the page's last error say so, with the module's reason or none", () => {
    page.lastError = "";
    engineAborted("Cannot enlarge memory");
    assert.equal(page.lastError, "The drawing engine stopped: Cannot enlarge memory");
    engineAborted(undefined);
    assert.equal(page.lastError, "The drawing engine stopped: Aborted()");
    page.lastError = "";
  });

  test("is told to every listener until it stops listening", () => {
    const heard: string[] = [];
    const stopA = onEngineAbort(() => heard.push("a"));
    const stopB = onEngineAbort(() => heard.push("b"));
    engineAborted("first");
    stopA();
    engineAborted("second");
    stopB();
    engineAborted("third");
    assert.deepEqual(heard, ["a", "b", "b"]);
    page.lastError = "";
  });
});
