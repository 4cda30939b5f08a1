// What the rest of the page uses of the scene store: the session and its
// scene commands, the preferences, sketch files, the desktop bridge, and
// the scene panel and home screen.
export * from "./desktop";
export * from "./preferences";
export * from "./session";
export * from "./sketch_file";
export { HomeScreen, type HomeScreenProps } from "./home_screen";
export { DeleteSceneDialog, ScenePanel, type DeleteSceneDialogProps, type ScenePanelProps } from "./scene_panel";
