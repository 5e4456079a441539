import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  // The program serves the build from memory at the root of its own origin.
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    // The preload polyfill is an inline script, which the page's content security policy refuses.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    // Page tests render the whole app in jsdom; on a busy two-core CI machine one can take several seconds.
    testTimeout: 20_000,
  },
});
