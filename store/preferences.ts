// The user's settings, one PreferencesRecord stored whole under
// "quilorasketch:prefs" each time a setting changes, and the string-store
// keys of the workspace.
import { defaultPrintSettings, type PrintSettings } from "../export";

export const storageKeys = Object.freeze({
  sketches: "quilorasketch:sketches",
  scenes: "quilorasketch:scenes",
  activeScene: "quilorasketch:activeScene",
  scenesBackup: "quilorasketch:sketches.bak",
  prefs: "quilorasketch:prefs",
  blocks: "quilorasketch:blocks",
  // Scenes deleted in any page of the workspace: [id, time] pairs.
  deletedScenes: "quilorasketch:deletedScenes",
});

export type GridMode = "off" | "dot" | "line";
export type Theme = "dark" | "light";

// Values come from stored text: every key may hold anything. The readers
// below say what a value that is not one of the known ones stands for.
export interface PreferencesRecord {
  gridMode: GridMode;
  gridSize: number;
  background: string;
  toolPrefs: Record<string, Record<string, unknown>>;
  recentColors: string[];
  smartSnap: boolean;
  snapRadius: number;
  theme: Theme;
  paper?: PrintSettings;
  // Keys this version does not know are kept and written back.
  [key: string]: unknown;
}

export const defaultPreferences: Readonly<PreferencesRecord> = Object.freeze({
  gridMode: "dot",
  gridSize: 20,
  background: "quilora",
  toolPrefs: Object.freeze({}) as Record<string, Record<string, unknown>>,
  recentColors: Object.freeze([]) as unknown as string[],
  smartSnap: true,
  snapRadius: 14,
  theme: "dark",
});

// A record of its own, whose `toolPrefs` and `recentColors` are new too.
export function copyDefaultPreferences(): PreferencesRecord {
  return { ...defaultPreferences, toolPrefs: {}, recentColors: [] };
}

// The page's string store, or null where it cannot be reached.
export function stringStore(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

// The stored record laid over the defaults: a key present in the text
// wins; a legacy background "dark" reads as "quilora"; a `toolPrefs` that
// is no object becomes an empty one. Anything that cannot be read or
// parsed gives the defaults. Never fails.
export function loadPreferences(store: Storage | null = stringStore()): PreferencesRecord {
  try {
    const text = store?.getItem(storageKeys.prefs) ?? null;
    if (text === null) return copyDefaultPreferences();
    const stored: unknown = JSON.parse(text);
    if (!isRecord(stored)) return copyDefaultPreferences();
    const record = { ...copyDefaultPreferences(), ...stored } as PreferencesRecord;
    if (record.background === "dark") record.background = "quilora";
    if (!isRecord(record.toolPrefs)) record.toolPrefs = {};
    return record;
  } catch {
    return copyDefaultPreferences();
  }
}

// Writes the whole record as compact JSON; a store that refuses is ignored.
export function savePreferences(record: PreferencesRecord, store: Storage | null = stringStore()): void {
  try {
    store?.setItem(storageKeys.prefs, JSON.stringify(record));
  } catch {
    // A full or unavailable store keeps the text it had.
  }
}

// --- what the values of a record stand for ---

export const gridModes: readonly GridMode[] = ["off", "dot", "line"];

export function gridModeOf(record: PreferencesRecord): GridMode {
  return gridModes.includes(record.gridMode) ? record.gridMode : defaultPreferences.gridMode;
}

export function gridSizeOf(record: PreferencesRecord): number {
  const size = record.gridSize;
  return typeof size === "number" && Number.isFinite(size) && size > 0 ? size : defaultPreferences.gridSize;
}

// Snapping is on unless the record says `false`.
export function smartSnapOf(record: PreferencesRecord): boolean {
  return typeof record.smartSnap === "boolean" ? record.smartSnap : true;
}

// The snap reaches the workspace offers, in screen pixels.
export const snapReaches: readonly number[] = [8, 14, 22];

// The reach the engine uses: the stored one when it is offered, else 14.
export function snapReachOf(record: PreferencesRecord): number {
  return snapReaches.includes(record.snapRadius) ? record.snapRadius : defaultPreferences.snapRadius;
}

// The theme in force: "light" only when the record says so.
export function themeOf(record: PreferencesRecord): Theme {
  return record.theme === "light" ? "light" : "dark";
}

// The print settings the record holds laid over the defaults, or the
// defaults when it holds none.
export function printSettingsOf(record: PreferencesRecord): PrintSettings {
  return isRecord(record.paper) ? { ...defaultPrintSettings, ...(record.paper as Partial<PrintSettings>) } : { ...defaultPrintSettings };
}
