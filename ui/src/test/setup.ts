import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

afterEach(() => {
  cleanup();
  delete window.webkit;
  delete window.__vktShim;
  vi.restoreAllMocks();
});
