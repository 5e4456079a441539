import { hasHost, messageBox, openUrl } from '../bridge';
import { errorText } from './errorText';
import { openFailureText } from './opener';

// The web view's alert() is replaced by the host's message box.
export async function showAlert(text: string, kind: 'info' | 'error' = 'info'): Promise<void> {
  if (!hasHost()) {
    window.alert(text);
    return;
  }
  await messageBox('VKT Pedals Configurator', text, kind).catch(() => undefined);
}

// Opens a web or mail address with the desktop's default application. When the desktop cannot, the user is
// told what could not be opened and how to get there by hand (with the caller's `hint` after that), so
// callers need not handle a failure; the answer says whether it opened.
export async function openExternal(url: string, hint?: string): Promise<boolean> {
  if (!hasHost()) {
    window.open(url, '_blank', 'noopener');
    return true;
  }
  try {
    await openUrl(url);
    return true;
  } catch (error) {
    const reason = errorText(error);
    console.warn('[Opener] Could not open', url, reason);
    await showAlert(openFailureText(url, reason, hint), 'error');
    return false;
  }
}

export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    return;
  } catch {
    // Custom-scheme pages may have no clipboard API; the selection way still works there.
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.append(area);
  area.select();
  const copied = document.execCommand('copy');
  area.remove();
  if (!copied) throw new Error('The clipboard is not available');
}
