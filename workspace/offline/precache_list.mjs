// The files the offline worker stores when it is installed, relative to
// its scope, in order: the entry page under both of its addresses, the
// icons and brand images, and the ten handwriting fonts under the
// addresses by which the style sheet asks for them (queries included).
// The page build reads this list as well: a build whose web root lacks a
// file of the list fails.

const families = ["Field", "Scribble", "Fast"];
const cuts = ["", "Sketch", "Rough"];

/** @type {readonly string[]} */
export const precacheList = [
  "./",
  "./index.html",
  "./favicon.png",
  "./favicon-32.png",
  "./icon.svg",
  "./icon-192.png",
  "./icon-512.png",
  "./apple-touch-icon.png",
  "./splash.svg",
  "./sketch-mark.svg",
  "./sketch-logo.svg",
  "./sketch-wordmark.svg",
  "./sketch-wordmark-light.svg",
  "./fonts/PatrickHand-Regular.ttf",
  ...families.flatMap((family) => cuts.map((cut) => `./fonts/Quilora${family}${cut}-Regular.ttf${family === "Fast" ? "?v=2" : ""}`)),
];
