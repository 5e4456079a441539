import './bridge';
import './index.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { App } from './App';
import { prefetchLazyParts } from './components/lazyPart';
import { applyStoredTheme } from './components/theme';
import { installLogCapture } from './lib/logCapture';

installLogCapture();
applyStoredTheme();

const root = document.getElementById('root');
if (!root) throw new Error('index.html lacks the #root element');

createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);

prefetchLazyParts();
