import { useEffect, useState } from 'react';

import type { StoredList } from '../lib/storedList';

// A stored list as it is now, following changes made anywhere in the page.
export function useStoredList<T>(list: StoredList<T>, select: (entries: T[]) => T[] = (entries) => entries): T[] {
  const [entries, setEntries] = useState(() => select(list.read()));
  useEffect(() => list.subscribe(() => setEntries(select(list.read()))), [list, select]);
  return entries;
}
