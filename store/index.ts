// What the rest of the page uses of the scene store: the session and its
// scene commands, the preferences, sketch files, the desktop bridge, and
// the scene panel and home screen.
//
// Sketch files and share links: the readers and codecs (sketch_file.ts,
// share_link.ts, loaded with the first link made or found) and the
// workspace's flows over them (sketch_actions.ts, share_actions.ts, and the
// session start for a link in the address).
export * from "./desktop";
export * from "./limits";
export * from "./preferences";
export * from "./session";
export * from "./sketch_file";
export * from "./sketch_actions";
export * from "./share_text";
export * from "./share_actions";
export { HomeScreen, type HomeScreenProps } from "./home_screen";
export { DeleteSceneDialog, ScenePanel, type DeleteSceneDialogProps, type ScenePanelProps } from "./scene_panel";
