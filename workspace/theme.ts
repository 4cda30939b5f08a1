// The dark and light themes: the class `light` on the html element selects
// the light token values of the style sheet. The panel tokens, which
// colour the floating panels, follow the paper colour instead.
import { knownPaper, paperColour, type PaperColourId } from "./engine/paper";
import { storageKeys, stringStore, type Theme } from "../store";

export const LIGHT_CLASS = "light";

// Before anything is drawn: the class `light` when the raw stored
// preferences say "light". Every failure, and every other value, leaves
// the dark theme.
export function applyStoredTheme(root: Element = document.documentElement, store: Storage | null = stringStore()): void {
  try {
    const text = store?.getItem(storageKeys.prefs);
    if (!text) return;
    const stored = JSON.parse(text) as { theme?: unknown } | null;
    if (stored?.theme === "light") root.classList.add(LIGHT_CLASS);
  } catch {
    // Unreadable storage or text that is not JSON: the dark theme.
  }
}

export function applyTheme(theme: Theme, root: Element = document.documentElement): void {
  root.classList.toggle(LIGHT_CLASS, theme === "light");
}

export interface ThemeSwitch {
  theme: Theme;
  // The paper after the switch.
  paper: string;
  // Whether the engine's paper must be set to `paper`.
  paperChanged: boolean;
}

// The other theme, and the paper that goes with it: the default black
// paper turns white on the way to the light theme and back on the way to
// the dark one; every other paper stays. Without an engine the paper stays.
export function switchedTheme(current: Theme, paper: string, haveEngine: boolean): ThemeSwitch {
  const theme: Theme = current === "dark" ? "light" : "dark";
  let next = paper;
  if (haveEngine && theme === "light" && paper === "quilora") next = "white";
  if (haveEngine && theme === "dark" && paper === "white") next = "quilora";
  return { theme, paper: next, paperChanged: next !== paper };
}

export interface PanelColors {
  fill: string;
  border: string;
  text: string;
}

// The panel colours for a paper: a light paper (luminance above 140) gets
// a darker fill with dark text, any other a lighter fill with light text.
// A paper the table does not hold counts as the default paper.
export function panelColors(paper: string): PanelColors {
  const hex = paperColour(knownPaper(paper) as PaperColourId);
  const rgb = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)) as [number, number, number];
  const luminance = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000;
  const light = luminance > 140;
  const offset = light ? -22 : 26;
  const [r, g, b] = rgb.map((c) => Math.min(255, Math.max(0, c + offset)));
  return {
    fill: `rgb(${r}, ${g}, ${b})`,
    border: light ? "rgba(0,0,0,0.18)" : "rgba(255,255,255,0.14)",
    text: light ? "#1a1a1f" : "#f0f0f4",
  };
}

// Writes the panel tokens of the paper on the html element, through the
// style declaration's own setter.
export function applyPanelTokens(paper: string, root: ElementCSSInlineStyle = document.documentElement): void {
  const colors = panelColors(paper);
  root.style.setProperty("--panel-fill", colors.fill);
  root.style.setProperty("--panel-border", colors.border);
  root.style.setProperty("--panel-text", colors.text);
}
