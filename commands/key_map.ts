// The workspace key map: one key-down handler on the window for the root's
// whole life. The bindings come with the command list; until then no key
// does anything here (the engine still handles its own keys).
export function handleWorkspaceKeyDown(_event: KeyboardEvent): void {}
