import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

// No test reaches the network: code that would fetch gets a refusal, as an offline computer does.
globalThis.fetch = () => Promise.reject(new TypeError('No network in tests'));

afterEach(() => {
  cleanup();
  delete window.webkit;
  delete window.__vktShim;
  vi.restoreAllMocks();
});
