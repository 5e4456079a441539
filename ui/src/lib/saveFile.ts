import { hasHost, invoke, messageBox } from '../bridge';
import { errorText } from './errorText';

export interface SaveRequest {
  suggestedName: string;
  filterName: string;
  extensions: string[];
  contents: string;
}

// True when the file was saved; false when the user cancelled or saving failed (the user has been told).
export async function saveFile(request: SaveRequest): Promise<boolean> {
  if (!hasHost()) {
    offerDownload(request);
    return true;
  }
  try {
    const path = await invoke('save_file', request);
    if (path === null) return false;
    console.info('[Save] Saved', path);
    return true;
  } catch (error) {
    const text = errorText(error);
    console.error('[Save] Failed:', text);
    const shown = text.startsWith('Could not save the file') ? text : `Could not save the file: ${text}`;
    await messageBox('Save failed', shown, 'error').catch(() => undefined);
    return false;
  }
}

export function saveJson(name: string, filterName: string, value: unknown): Promise<boolean> {
  return saveFile({ suggestedName: name, filterName, extensions: ['json'], contents: JSON.stringify(value, null, 2) });
}

function offerDownload({ suggestedName, contents }: SaveRequest): void {
  const url = URL.createObjectURL(new Blob([contents], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = suggestedName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}
