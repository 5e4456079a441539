import { readText, writeText } from './storage';

export type ThemeChoice = 'light' | 'dark' | 'system';
export type Shown = 'light' | 'dark';

export const THEME_KEY = 'ui-theme';

export function storedTheme(): ThemeChoice {
  const stored = readText(THEME_KEY);
  return stored === 'light' || stored === 'dark' || stored === 'system' ? stored : 'system';
}

export function storeTheme(choice: ThemeChoice): void {
  writeText(THEME_KEY, choice);
}

export function shownTheme(choice: ThemeChoice, systemDark: boolean): Shown {
  return choice === 'system' ? (systemDark ? 'dark' : 'light') : choice;
}

// The button always switches to the opposite of what is on the screen.
export function toggledTheme(choice: ThemeChoice, systemDark: boolean): ThemeChoice {
  return shownTheme(choice, systemDark) === 'dark' ? 'light' : 'dark';
}
