// A plain store of one state object: read it, update some of its keys,
// and be told after every update that changed something. A component
// reads it through useStore, which renders it again after each change.
import { useLayoutEffect, useReducer, useRef } from "preact/hooks";

export interface Store<S extends object> {
  // The state now; a new object after every change, never changed in place.
  read(): S;
  // Replaces the given keys; a change computed from the state now may be
  // given as a function of it. Keys whose value stays the same change
  // nothing, and an update that changes nothing tells no one.
  update(change: Partial<S> | ((state: S) => Partial<S>)): void;
  // Calls `listener` after every change; gives the function that stops it.
  subscribe(listener: (state: S) => void): () => void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<(state: S) => void>();
  return {
    read: () => state,
    update(change) {
      const patch = typeof change === "function" ? change(state) : change;
      const keys = Object.keys(patch) as (keyof S)[];
      if (keys.every((key) => Object.is(state[key], patch[key]))) return;
      state = { ...state, ...patch };
      for (const listener of [...listeners]) listener(state);
    },
    subscribe(listener) {
      const own = (s: S) => listener(s);
      listeners.add(own);
      return () => listeners.delete(own);
    },
  };
}

// The store's state in a component, which renders again after each change.
export function useStore<S extends object>(store: Store<S>): S {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const state = store.read();
  const shown = useRef(state);
  shown.current = state;
  useLayoutEffect(() => {
    const stop = store.subscribe(() => rerender(0));
    // A change made between the render and the subscription.
    if (store.read() !== shown.current) rerender(0);
    return stop;
  }, [store]);
  return state;
}
