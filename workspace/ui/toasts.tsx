// Toasts: short messages at the foot of the workspace, each shown for
// 2600 ms. They live in a store slot that any part of the page may add to.
import { randomId } from "./random_id";
import type { Store } from "./store";

export const TOAST_LIFETIME_MS = 2600;

// A toast: a random id of 6 characters and the text shown.
export interface Toast {
  id: string;
  msg: string;
}

// The store slot that holds the toasts shown now, oldest first.
export interface ToastSlot {
  toasts: readonly Toast[];
}

// The removal timers of each store's toasts.
const timers = new WeakMap<Store<ToastSlot>, Set<ReturnType<typeof setTimeout>>>();

// Shows `msg` as a new toast, taken away after its lifetime.
export function showToast(store: Store<ToastSlot>, msg: string): void {
  const id = randomId(6);
  store.update((s) => ({ toasts: [...s.toasts, { id, msg }] }));
  let pending = timers.get(store);
  if (!pending) timers.set(store, (pending = new Set()));
  const timer = setTimeout(() => {
    pending.delete(timer);
    store.update((s) => ({ toasts: s.toasts.filter((t) => t.id !== id) }));
  }, TOAST_LIFETIME_MS);
  pending.add(timer);
}

// Stops the removal timers of the store's toasts (the page is closing).
export function stopToastTimers(store: Store<ToastSlot>): void {
  for (const timer of timers.get(store) ?? []) clearTimeout(timer);
  timers.delete(store);
}

// The toasts, oldest first; always present, also when empty.
export function ToastStack({ toasts }: { toasts: readonly Toast[] }) {
  return (
    <div class="toast-wrap" role="status" aria-live="polite">
      {toasts.map((t) => (
        <div key={t.id} class="toast" data-toast-id={t.id}>
          {t.msg}
        </div>
      ))}
    </div>
  );
}
