import './bridge';
import './index.css';

import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

import { App } from './App';
import { prefetchLazyParts } from './components/lazyPart';
import { applyStoredTheme } from './components/theme';
import { installLogCapture } from './lib/logCapture';

// For the window benchmark's start-up phases, with the script's own first mark (vite.config.ts).
performance.mark('vkt-modules-set-up');
installLogCapture();
applyStoredTheme();

// The program opens its start page, /index.html, which the router would answer with a redirect to "/": that
// renders the first page only in a later transition, and the window drew empty frames meanwhile.
if (window.location.pathname === '/index.html') {
  window.history.replaceState(window.history.state, '', `/${window.location.search}${window.location.hash}`);
}

const root = document.getElementById('root');
if (!root) throw new Error('index.html lacks the #root element');

// The first page is rendered at once, as this script runs, rather than in slices with pauses between them:
// in a pause the window began drawing the still empty page, and the first page then waited for that frame.
const reactRoot = createRoot(root);
flushSync(() =>
  reactRoot.render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);

performance.mark('vkt-first-render');
prefetchLazyParts();
