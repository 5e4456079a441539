import { KeyRound } from 'lucide-react';

import { Button } from '../../components/Button';
import { Dialog } from '../../components/Dialog';
import { IconTitle } from '../../components/IconTitle';
import { shortDate } from '../../lib/dates';
import type { Config, Pedal } from '../../lib/mechanism/types';
import type { OpenedShare } from '../../lib/shares/rules';

export type OpenedSetup = Extract<OpenedShare, { kind: 'mechanical-setup' }>;

export const SHOW_PEDAL_TAB_EVENT = 'vkt:show-pedal-tab';
export const SHARED_SETUP_EVENT = 'vkt:shared-setup';

const capitalised = (pedal: string) => pedal.charAt(0).toUpperCase() + pedal.slice(1);

// A setup opened from a code: what it is, and loading it here or handing it to its own pedal's tab.
export function OpenedSetupDialog({
  share,
  pedal,
  modelVersion,
  onClose,
  onLoad,
}: {
  share: OpenedSetup;
  pedal: Pedal;
  modelVersion: string;
  onClose: () => void;
  onLoad: (config: Config) => void;
}) {
  const here = share.pedal === pedal;
  const handOver = () => {
    onClose();
    window.dispatchEvent(new CustomEvent(SHOW_PEDAL_TAB_EVENT, { detail: { pedal: share.pedal } }));
    window.dispatchEvent(new CustomEvent(SHARED_SETUP_EVENT, { detail: { pedal: share.pedal, item: share } }));
  };
  return (
    <Dialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={<IconTitle icon={KeyRound}>Open a shared setup</IconTitle>}
      testId="opened-setup-dialog"
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            Cancel
          </Button>
          {here ? (
            <Button onClick={() => onLoad(share.content)} data-testid="opened-setup-load">
              Load
            </Button>
          ) : (
            <Button onClick={handOver} data-testid="opened-setup-hand-over">
              Open in the {capitalised(share.pedal)} tab
            </Button>
          )}
        </>
      }
    >
      <div className="space-y-2 text-sm">
        <p className="text-base" data-testid="opened-setup-name">
          {share.name}
        </p>
        <p className="text-muted-foreground">
          {capitalised(share.pedal)} setup, shared {shortDate(share.sharedAt)}
        </p>
        {share.modelVersion !== undefined && share.modelVersion !== modelVersion && (
          <p className="text-amber-700 dark:text-amber-400">Made with an older model: some settings may have changed.</p>
        )}
        {here ? (
          <p className="text-muted-foreground">Loading puts the settings on this page only: your saved setups and your pedal stay as they are.</p>
        ) : (
          <p>This code is a {share.pedal} setup.</p>
        )}
      </div>
    </Dialog>
  );
}
