import { readText } from './storage';

export const REFRESH_RATE_KEY = 'vktBackgroundRefreshHz';

// Live-value rate while the window is visible but not focused; 0 ("Full") means every display frame.
export function backgroundRefreshHz(): 0 | 30 | 10 {
  const stored = readText(REFRESH_RATE_KEY);
  return stored === '0' ? 0 : stored === '30' ? 30 : 10;
}
