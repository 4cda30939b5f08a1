// The interface pieces every part of the page may use: the dialog shell,
// the icons, the brand marks, toasts, the plain store with its hook and
// random ids, and the names of the tool table.
export { BrandMark, BrandWordmark, type BrandMarkProps } from "./brand";
export { ModalDialog, type ModalDialogProps } from "./dialogs";
export { Icon, icons, type IconName, type IconProps } from "./icons";
export { ID_ALPHABET, randomId, type RandomBytes } from "./random_id";
export { createStore, useStore, type Store } from "./store";
export { TOAST_LIFETIME_MS, ToastStack, showToast, stopToastTimers, type Toast, type ToastSlot } from "./toasts";
export type { ToolChoice, ToolEntry, ToolId } from "../tools";
export { toolTable } from "../tools";
export { fontStacks, type FontKey } from "../fonts";
