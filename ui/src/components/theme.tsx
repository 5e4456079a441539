import { Moon, Sun } from 'lucide-react';
import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

import { shownTheme, storedTheme, storeTheme, toggledTheme, type Shown, type ThemeChoice } from '../lib/theme';
import { Button } from './Button';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

function useSystemDark(): boolean {
  const [dark, setDark] = useState(systemPrefersDark);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(DARK_QUERY);
    const changed = () => setDark(query.matches);
    query.addEventListener('change', changed);
    return () => query.removeEventListener('change', changed);
  }, []);
  return dark;
}

// Sets the page's colours before the first render, so that a dark start never flashes white.
export function applyStoredTheme(): void {
  applyTheme(shownTheme(storedTheme(), systemPrefersDark()));
}

function applyTheme(shown: Shown): void {
  document.documentElement.classList.toggle('dark', shown === 'dark');
  document.documentElement.style.colorScheme = shown;
}

const ThemeContext = createContext<{ shown: Shown; toggle: () => void }>({ shown: 'light', toggle: () => undefined });

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [choice, setChoice] = useState<ThemeChoice>(storedTheme);
  const systemDark = useSystemDark();
  const shown = shownTheme(choice, systemDark);

  useEffect(() => applyTheme(shown), [shown]);

  const toggle = () => {
    const next = toggledTheme(choice, systemDark);
    storeTheme(next);
    setChoice(next);
  };
  return <ThemeContext.Provider value={{ shown, toggle }}>{children}</ThemeContext.Provider>;
}

export function ThemeButton({ compact = false }: { compact?: boolean }) {
  const { shown, toggle } = useContext(ThemeContext);
  const label = shown === 'dark' ? 'Dark Mode' : 'Light Mode';
  return (
    <Button variant="outline" onClick={toggle} data-testid="theme-button" aria-label={compact ? label : undefined} title={label}>
      {shown === 'dark' ? <Moon aria-hidden className="size-4" /> : <Sun aria-hidden className="size-4" />}
      {!compact && label}
    </Button>
  );
}
