import { PanelLeft } from 'lucide-react';
import { useContext } from 'react';
import { useLocation } from 'react-router-dom';

import { Button } from '../../components/Button';
import { DebugContext } from '../../components/debug';
import { Switch } from '../../components/Switch';
import { ThemeButton } from '../../components/theme';

const DEBUG_PATHS = ['/dashboard', '/dashboard/system'];

export function Header({ onToggleSidebar }: { onToggleSidebar: () => void }) {
  const { pathname } = useLocation();
  const { showDebug, setShowDebug } = useContext(DebugContext);

  return (
    // The bar is the window's drag region; the native side moves the window when it is dragged there.
    <header data-vkt-drag-region className="flex h-14 shrink-0 items-center gap-3 border-b border-border px-3 select-none">
      <Button variant="ghost" className="px-2" onClick={onToggleSidebar} aria-label="Toggle Sidebar" title="Toggle Sidebar (Ctrl+B)">
        <PanelLeft aria-hidden className="size-4" />
      </Button>
      <h2 className="flex-1 truncate text-base">
        <span className="text-primary">Vektorik</span> Configurator
      </h2>
      {DEBUG_PATHS.includes(pathname) && (
        <label className="flex cursor-pointer items-center gap-2 text-sm">
          Advanced Debug
          <Switch checked={showDebug} onCheckedChange={setShowDebug} data-testid="advanced-debug" />
        </label>
      )}
      <ThemeButton />
    </header>
  );
}
