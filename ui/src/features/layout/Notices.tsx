import { AlertOctagon, AlertTriangle, Info, X } from 'lucide-react';
import { useEffect, useState, useSyncExternalStore, type ComponentType } from 'react';
import { useNavigate } from 'react-router-dom';

import { invoke } from '../../bridge';
import { Button } from '../../components/Button';
import { useSessionState } from '../../components/session';
import { useAppVersion } from '../../components/useAppVersion';
import { errorText } from '../../lib/errorText';
import { platformInfo, serverInfo } from '../../lib/hostInfo';
import { openExternal } from '../../lib/notify';
import { NoticeBoard } from '../../lib/notices/board';
import type { Notice, NoticeLevel } from '../../lib/notices/check';

// What a notice's "appUpdate" button needs: whether a newer app is known, and the update dialog.
export interface AppUpdateAction {
  newerKnown: boolean;
  open: () => void;
}

const LOOK: Record<NoticeLevel, { label: string; box: string; tag: string; icon: ComponentType<{ className?: string; 'aria-hidden'?: boolean }> }> = {
  info: { label: 'Notice', box: 'border-primary/40 bg-primary/8', tag: 'text-primary', icon: Info },
  warning: { label: 'Warning', box: 'border-amber-500/50 bg-amber-500/10', tag: 'text-amber-600 dark:text-amber-400', icon: AlertTriangle },
  important: { label: 'Important', box: 'border-destructive/50 bg-destructive/10', tag: 'text-destructive', icon: AlertOctagon },
};

const FIND_FIRMWARE_EVERY_MS = 100;
const FIND_FIRMWARE_FOR_MS = 3000;

// Scrolls to the firmware card once the System page shows it.
function scrollToFirmware() {
  const started = Date.now();
  const look = () => {
    const card = document.getElementById('pedal-firmware');
    if (card) card.scrollIntoView({ behavior: 'smooth', block: 'start' });
    else if (Date.now() - started < FIND_FIRMWARE_FOR_MS) setTimeout(look, FIND_FIRMWARE_EVERY_MS);
  };
  look();
}

// The maker's notices above every dashboard page.
export function Notices({ appUpdate }: { appUpdate?: AppUpdateAction }) {
  const [board] = useState(
    () =>
      new NoticeBoard({
        hasServer: async () => (await serverInfo()).url !== null,
        fetchNotices: () => invoke('fetch_notices'),
      }),
  );
  const notices = useSyncExternalStore(board.subscribe, board.getSnapshot);
  const appVersion = useAppVersion();
  const { firmware, status } = useSessionState();
  const firmwareVersion = status === 'connected' ? (firmware?.version ?? null) : null;
  const [os, setOs] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void platformInfo().then((info) => live && setOs(info.os));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    board.start();
    return () => board.stop();
  }, [board]);

  useEffect(() => board.setContext({ appVersion, firmwareVersion, os }), [board, appVersion, firmwareVersion, os]);

  if (notices.length === 0) return null;
  return (
    <div className="space-y-2 border-b border-border px-5 py-3" data-testid="notices">
      {notices.map((notice) => (
        <NoticeBox key={notice.id} notice={notice} appUpdate={appUpdate} onClose={() => board.close(notice)} />
      ))}
    </div>
  );
}

function NoticeBox({ notice, appUpdate, onClose }: { notice: Notice; appUpdate?: AppUpdateAction; onClose: () => void }) {
  const navigate = useNavigate();
  const look = LOOK[notice.level];
  const Icon = look.icon;
  const { action } = notice;
  const usable = action && (action.kind !== 'appUpdate' || appUpdate?.newerKnown === true);

  function act() {
    if (action?.kind === 'firmware') {
      navigate('/dashboard/system');
      scrollToFirmware();
    } else if (action?.kind === 'appUpdate') appUpdate?.open();
    else if (action?.kind === 'link') {
      openExternal(action.url).catch((error: unknown) => console.warn("[Notices] Couldn't open the link:", errorText(error)));
    }
  }

  return (
    <section
      role={notice.level === 'info' ? 'status' : 'alert'}
      data-testid={`notice-${notice.id}`}
      data-level={notice.level}
      className={`mx-auto flex max-w-6xl gap-3 rounded-xl border px-4 py-2.5 ${look.box}`}
    >
      <Icon aria-hidden className={`mt-0.5 size-5 shrink-0 ${look.tag}`} />
      <div className="min-w-0 flex-1 space-y-1">
        <p className="flex flex-wrap items-baseline gap-x-2">
          <span className={`text-xs uppercase tracking-wide ${look.tag}`} style={{ fontFamily: 'var(--font-heading)' }}>
            {look.label}
          </span>
          <span className="font-bold">{notice.title}</span>
        </p>
        <p className="whitespace-pre-line text-sm">{notice.text}</p>
      </div>
      {usable && (
        <Button variant="outline" className="shrink-0 self-center bg-transparent px-3 py-1" onClick={act} data-testid="notice-action">
          {action.label}
        </Button>
      )}
      <Button variant="ghost" className="-mr-2 -mt-1 self-start px-2 py-1" aria-label="Close" title="Close" onClick={onClose}>
        <X aria-hidden className="size-4" />
      </Button>
    </section>
  );
}
