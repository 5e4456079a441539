// The web view's local storage, read defensively: a value that cannot be read or parsed counts as absent,
// and a write that fails is reported to the caller, which usually ignores it.

function store(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

export function readText(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function readJson(key: string): unknown {
  const text = readText(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

// Throws what the storage threw, for the callers that must report it.
export function writeTextOrThrow(key: string, value: string): void {
  const target = store();
  if (!target) throw new Error('Local storage is not available');
  target.setItem(key, value);
}

export function writeText(key: string, value: string): boolean {
  try {
    writeTextOrThrow(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    // Nothing to do: a key that cannot be removed cannot be read either.
  }
}
