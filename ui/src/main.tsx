import './bridge';
import './index.css';

import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';

import { App } from './App';
import { prefetchLazyParts } from './components/lazyPart';
import { applyStoredTheme } from './components/theme';
import { installLogCapture } from './lib/logCapture';

installLogCapture();
applyStoredTheme();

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

prefetchLazyParts();
