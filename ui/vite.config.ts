import tailwindcss from '@tailwindcss/vite';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  // The program serves the build from memory at the root of its own origin.
  base: '/',
  plugins: [react(), tailwindcss()],
  // Scripts in ASCII, the few other characters as escapes: WebKit keeps a script's text as one byte per
  // character only when every character fits in Latin-1, else two, and the first page's script is over
  // half a megabyte held as text in the web process.
  esbuild: { charset: 'ascii' },
  build: {
    // The preload polyfill is an inline script, which the page's content security policy refuses.
    modulePreload: { polyfill: false },
    // A User Timing mark as each script file starts to run: the window benchmark splits the first page's
    // start-up into fetching and parsing the script, setting up its modules and rendering.
    rollupOptions: { output: { banner: 'performance.mark("vkt-script-parsed");' } },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/test/setup.ts'],
    // Page tests render the whole app in jsdom; on a busy two-core CI machine one can take several seconds.
    testTimeout: 20_000,
  },
});
