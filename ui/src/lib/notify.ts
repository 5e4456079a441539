import { hasHost, messageBox, openUrl } from '../bridge';

// The web view's alert() is replaced by the host's message box.
export async function showAlert(text: string, kind: 'info' | 'error' = 'info'): Promise<void> {
  if (!hasHost()) {
    window.alert(text);
    return;
  }
  await messageBox('VKT Pedals Configurator', text, kind).catch(() => undefined);
}

export async function openExternal(url: string): Promise<void> {
  if (!hasHost()) {
    window.open(url, '_blank', 'noopener');
    return;
  }
  await openUrl(url);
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
