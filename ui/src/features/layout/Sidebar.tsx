import { Activity, Cog, Gauge, MonitorCog, Wand2 } from 'lucide-react';
import type { ComponentType } from 'react';
import { Link, useLocation, useNavigate } from 'react-router-dom';

import { useServerAvailability } from '../../components/serverAvailability';
import { useAppVersion } from '../../components/useAppVersion';

interface Entry {
  label: string;
  path: string;
  icon: ComponentType<{ className?: string; 'aria-hidden'?: boolean }>;
}

export function Sidebar({ expanded }: { expanded: boolean }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const availability = useServerAvailability();
  const version = useAppVersion();

  const entries: Entry[] = [
    { label: 'Calibration & Curves', path: '/dashboard', icon: Gauge },
    ...(availability.state === 'available' ? [{ label: 'Mechanical Setup', path: '/dashboard/beta', icon: Cog }] : []),
    { label: 'Travel Analyzer (Beta)', path: '/dashboard/travel', icon: Activity },
    { label: 'System & Diagnostics', path: '/dashboard/system', icon: MonitorCog },
  ];

  return (
    <aside
      data-testid="sidebar"
      data-state={expanded ? 'expanded' : 'collapsed'}
      className={`flex shrink-0 flex-col border-r border-border bg-card transition-[width] duration-200 ${expanded ? 'w-64' : 'w-12'}`}
    >
      <div className={`flex flex-col gap-3 ${expanded ? 'p-4' : 'items-center px-1 py-4'}`}>
        <img src="/vkt.svg" alt="Vektorik" className={expanded ? 'h-10 w-10' : 'h-8 w-8'} />
        <button
          type="button"
          onClick={() => navigate('/dashboard?wizard=true')}
          title="Calibration Wizard"
          className={`inline-flex items-center gap-2 rounded-lg bg-primary text-sm text-primary-foreground hover:bg-primary/90 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-primary ${expanded ? 'px-3 py-2' : 'justify-center p-2'}`}
        >
          <Wand2 aria-hidden className="size-4 shrink-0" />
          <span className={expanded ? '' : 'sr-only'}>Calibration Wizard</span>
        </button>
      </div>
      <nav className={`flex flex-1 flex-col gap-1 ${expanded ? 'px-3' : 'items-center px-1'}`}>
        {entries.map(({ label, path, icon: Icon }) => {
          const active = pathname === path;
          return (
            <Link
              key={path}
              to={path}
              title={label}
              aria-current={active ? 'page' : undefined}
              data-active={active}
              className={`flex items-center gap-3 rounded-lg text-sm transition-colors focus-visible:outline-2 focus-visible:outline-primary ${expanded ? 'px-3 py-2' : 'justify-center p-2'} ${active ? 'bg-primary/15 text-primary' : 'text-foreground/80 hover:bg-primary/10'}`}
              style={{ fontFamily: 'var(--font-heading)' }}
            >
              <Icon aria-hidden className="size-4 shrink-0" />
              <span className={expanded ? 'truncate' : 'sr-only'}>{label}</span>
            </Link>
          );
        })}
      </nav>
      <p data-testid="app-version" className={`px-4 py-3 text-xs text-muted-foreground ${expanded ? '' : 'sr-only'}`}>
        VKT Config v{version ?? '...'}
      </p>
    </aside>
  );
}
