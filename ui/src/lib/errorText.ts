// Host errors come back as a text or as an error object; the user sees the text, or the object's JSON
// as the program itself would log it.
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}
