// What the rest of the page uses of the media intake.
export * from "./media";
