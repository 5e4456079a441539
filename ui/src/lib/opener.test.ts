import { describe, expect, it, vi } from 'vitest';

import { installFakeHost, sent } from '../test/fakeHost';
import { openExternal } from './notify';
import { openFailureText } from './opener';

describe('what the user is told when an address could not be opened', () => {
  it.each([
    {
      url: 'mailto:support@vektorik.com?subject=VKT%20Configurator%20Bug%20Report&body=Logs%0Aline',
      text:
        'No e-mail program opened for support@vektorik.com (Operation not supported). Write to support@vektorik.com ' +
        'from your e-mail program, with the subject "VKT Configurator Bug Report".',
    },
    {
      url: 'mailto:support@vektorik.com',
      text:
        'No e-mail program opened for support@vektorik.com (Operation not supported). Write to support@vektorik.com ' +
        'from your e-mail program.',
    },
    {
      url: 'https://vektorik.com/configurator',
      text:
        'No web browser opened https://vektorik.com/configurator (Operation not supported). Open your web browser ' +
        'and go to https://vektorik.com/configurator.',
    },
    {
      url: 'http://127.0.0.1:8787/privacy',
      text:
        'No web browser opened http://127.0.0.1:8787/privacy (Operation not supported). Open your web browser and go ' +
        'to http://127.0.0.1:8787/privacy.',
    },
    { url: 'ftp://example.com/x', text: 'ftp://example.com/x could not be opened (Operation not supported).' },
  ])('$url', ({ url, text }) => {
    expect(openFailureText(url, 'Operation not supported')).toBe(text);
  });

  it('leaves out an empty reason and adds the caller\'s hint', () => {
    expect(openFailureText('https://vektorik.com', '  ', 'The page lists the downloads.')).toBe(
      'No web browser opened https://vektorik.com. Open your web browser and go to https://vektorik.com. ' +
        'The page lists the downloads.',
    );
  });
});

describe('opening an address through the desktop', () => {
  it('opens it and tells nothing more', async () => {
    const postMessage = installFakeHost(() => ({ ok: null }));
    await expect(openExternal('https://vektorik.com/configurator')).resolves.toBe(true);
    expect(sent(postMessage)).toEqual([{ host: 'open_url', url: 'https://vektorik.com/configurator' }]);
  });

  it('shows a message box naming the address and the way by hand when the desktop cannot open it', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const postMessage = installFakeHost((request) =>
      request.host === 'open_url' ? { error: 'Operation not supported' } : { ok: null },
    );
    await expect(openExternal('mailto:support@vektorik.com', 'Copy the log first.')).resolves.toBe(false);
    expect(sent(postMessage)).toEqual([
      { host: 'open_url', url: 'mailto:support@vektorik.com' },
      {
        host: 'message',
        title: 'VKT Pedals Configurator',
        message:
          'No e-mail program opened for support@vektorik.com (Operation not supported). Write to ' +
          'support@vektorik.com from your e-mail program. Copy the log first.',
        kind: 'error',
      },
    ]);
    expect(warn).toHaveBeenCalledWith('[Opener] Could not open', 'mailto:support@vektorik.com', 'Operation not supported');
  });
});
