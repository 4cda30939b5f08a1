// The offline worker's build: it names every file of the pre-cache list,
// and refuses a web root that lacks one of them.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { precacheList } from "../workspace/offline/precache_list.mjs";
import { buildOfflineWorker, missingFromWebRoot } from "./build-offline.mjs";

const root = process.cwd();

// A web root holding the files of `list`, each a few bytes.
function webRoot(list: readonly string[]): string {
  const dist = mkdtempSync(path.join(tmpdir(), "qs-webroot-"));
  for (const url of list) {
    let file = new URL(url, "https://root.invalid/").pathname;
    if (file.endsWith("/")) file += "index.html";
    mkdirSync(path.dirname(path.join(dist, file)), { recursive: true });
    writeFileSync(path.join(dist, file), "x");
  }
  return dist;
}

describe("the offline worker's build", () => {
  const made: string[] = [];
  let full = "";
  before(() => {
    full = webRoot(precacheList);
    made.push(full);
  });
  after(() => {
    for (const dist of made) rmSync(dist, { recursive: true, force: true });
  });

  test("finds which listed files a web root lacks, queries aside, the folder's address as its entry page", () => {
    assert.deepEqual(missingFromWebRoot(precacheList, full), []);
    const lacking = webRoot(precacheList.filter((url) => url !== "./sketch-logo.svg" && url !== "./fonts/QuiloraFast-Regular.ttf?v=2"));
    made.push(lacking);
    assert.deepEqual(missingFromWebRoot(precacheList, lacking), ["./sketch-logo.svg", "./fonts/QuiloraFast-Regular.ttf?v=2"]);
    const noPage = webRoot(precacheList.filter((url) => url !== "./" && url !== "./index.html"));
    made.push(noPage);
    assert.deepEqual(missingFromWebRoot(precacheList, noPage), ["./", "./index.html"]);
    // A folder under a file's name is no file.
    const folderInstead = webRoot(precacheList.filter((url) => url !== "./splash.svg"));
    mkdirSync(path.join(folderInstead, "splash.svg"));
    made.push(folderInstead);
    assert.deepEqual(missingFromWebRoot(precacheList, folderInstead), ["./splash.svg"]);
  });

  test("a web root lacking a listed file fails the build and writes no worker", async () => {
    const lacking = webRoot(precacheList.filter((url) => url !== "./sketch-wordmark-light.svg"));
    made.push(lacking);
    await assert.rejects(buildOfflineWorker({ root, dist: lacking }), /sketch-wordmark-light\.svg/);
    assert.throws(() => readFileSync(path.join(lacking, "sw.js")));
  });

  test("a complete web root gets a worker that pre-caches the whole list", async () => {
    await buildOfflineWorker({ root, dist: full });
    const script = readFileSync(path.join(full, "sw.js"), "utf8");
    for (const url of precacheList) assert.ok(script.includes(JSON.stringify(url)), `sw.js names ${url}`);
  });
});
