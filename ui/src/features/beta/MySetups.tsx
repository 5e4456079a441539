import { FileDown, FileUp, KeyRound, Save, Share2, Upload } from 'lucide-react';
import { useEffect, useRef, useState, type ChangeEvent } from 'react';

import { Button } from '../../components/Button';
import { OpenCodeDialog } from '../../components/shares/OpenCodeDialog';
import { ShareDialog } from '../../components/shares/ShareDialog';
import { useSharesAvailable } from '../../components/shares/useSharesAvailable';
import {
  importSlots,
  presetsFile,
  presetsFileName,
  readPresetsFile,
  readSlot,
  renameSlot,
  shownName,
  SLOT_NUMBERS,
  writeSlot,
} from '../../lib/mechanism/setups';
import type { Config, Pedal } from '../../lib/mechanism/types';
import { saveJson } from '../../lib/saveFile';
import type { OpenedShare } from '../../lib/shares/rules';
import { OpenedSetupDialog, type OpenedSetup } from './OpenedSetupDialog';

const FLASH_MS = 800;
const IMPORTED_MS = 1500;

// "My setups": three named slots on this computer, the presets file, and setups shared as codes.
export function MySetups({
  pedal,
  config,
  modelVersion,
  onLoad,
  handedOver,
}: {
  pedal: Pedal;
  config: Config;
  modelVersion: string;
  onLoad: (config: Config) => void;
  handedOver: { share: OpenedSetup; id: number } | null;
}) {
  const [names, setNames] = useState(() => SLOT_NUMBERS.map((slot) => shownName(readSlot(pedal, slot), slot)));
  const [flash, setFlash] = useState<{ slot: number; text: string } | null>(null);
  const [fileNote, setFileNote] = useState<{ text: string; problem: boolean } | null>(null);
  const [lastSlot, setLastSlot] = useState<number | null>(null);
  const [dialog, setDialog] = useState<'share' | 'open' | null>(null);
  const [opened, setOpened] = useState<OpenedSetup | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);
  const sharesOn = useSharesAvailable();

  useEffect(() => () => timers.current.forEach(clearTimeout), []);
  // A share handed over from another tab opens here once.
  const [seenHandOver, setSeenHandOver] = useState<number | null>(null);
  if (handedOver && handedOver.id !== seenHandOver) {
    setSeenHandOver(handedOver.id);
    setOpened(handedOver.share);
  }

  const later = (ms: number, action: () => void) => timers.current.push(setTimeout(action, ms));
  const showFlash = (slot: number, text: string) => {
    setFlash({ slot, text });
    later(FLASH_MS, () => setFlash((shown) => (shown?.slot === slot && shown.text === text ? null : shown)));
  };
  const reread = () => setNames(SLOT_NUMBERS.map((slot) => shownName(readSlot(pedal, slot), slot)));

  const load = (slot: number) => {
    const stored = readSlot(pedal, slot);
    if (!stored) return showFlash(slot, 'Empty');
    setLastSlot(slot);
    onLoad(stored.settings);
  };
  const save = (slot: number, index: number) => {
    writeSlot(pedal, slot, { name: names[index] ?? '', settings: config });
    setLastSlot(slot);
    showFlash(slot, 'Saved');
  };
  const rename = (index: number, name: string) => {
    setNames((before) => before.map((old, i) => (i === index ? name : old)));
  };

  const pickFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const read = readPresetsFile(pedal, await file.text());
    if ('problem' in read) {
      setFileNote({ text: read.problem, problem: true });
      return;
    }
    importSlots(pedal, read.slots);
    reread();
    setFileNote({ text: 'Imported', problem: false });
    later(IMPORTED_MS, () => setFileNote(null));
  };

  const openedCode = (share: OpenedShare): string | null => {
    if (share.kind === 'profile') return 'This code holds curves, not a Mechanical Setup: open it with Import on the dashboard.';
    setDialog(null);
    setOpened(share);
    return null;
  };

  return (
    <section className="space-y-4 rounded-xl border border-border bg-card p-5 shadow-sm" data-testid="my-setups">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="space-y-0.5">
          <h2 className="text-base">My setups</h2>
          <p className="text-sm text-muted-foreground">Save up to three setups on this computer to switch between them, or export them to a file to share.</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Button variant="outline" className="px-3 py-1.5" onClick={() => void saveJson(presetsFileName(pedal), 'JSON', presetsFile(pedal))} data-testid="setups-export">
            <FileDown aria-hidden className="size-4" /> Export
          </Button>
          <Button variant="outline" className="px-3 py-1.5" onClick={() => picker.current?.click()} data-testid="setups-import">
            <FileUp aria-hidden className="size-4" /> Import
          </Button>
          <input ref={picker} type="file" accept=".json,application/json" className="hidden" data-testid="setups-file" onChange={(event) => void pickFile(event)} />
          {sharesOn && (
            <>
              <Button variant="outline" className="px-3 py-1.5" onClick={() => setDialog('share')} data-testid="setup-share">
                <Share2 aria-hidden className="size-4" /> Share
              </Button>
              <Button variant="outline" className="px-3 py-1.5" onClick={() => setDialog('open')} data-testid="setup-open-code">
                <KeyRound aria-hidden className="size-4" /> Open code
              </Button>
            </>
          )}
        </div>
      </header>
      {fileNote && (
        <p role="status" data-testid="setups-file-note" className={`text-sm ${fileNote.problem ? 'text-destructive' : 'text-primary'}`}>
          {fileNote.text}
        </p>
      )}
      <ul className="grid gap-2 md:grid-cols-3">
        {SLOT_NUMBERS.map((slot, index) => (
          <li key={slot} className="flex items-center gap-2 rounded-lg border border-border bg-background p-2" data-testid={`setup-slot-${slot}`}>
            <input
              aria-label={`Name of setup ${slot}`}
              value={names[index] ?? ''}
              onChange={(event) => rename(index, event.target.value)}
              onBlur={(event) => {
                // An empty slot keeps the typed name for its first save.
                if (renameSlot(pedal, slot, event.target.value)) reread();
              }}
              className="min-w-0 flex-1 rounded-md border border-transparent bg-transparent px-2 py-1 text-sm hover:border-border focus:border-primary focus:outline-none"
            />
            <Button variant="ghost" className="px-2 py-1 text-xs" onClick={() => load(slot)} data-testid={`setup-load-${slot}`}>
              <Upload aria-hidden className="size-3.5" />
              {flash?.slot === slot && flash.text === 'Empty' ? 'Empty' : 'Load'}
            </Button>
            <Button variant="ghost" className="px-2 py-1 text-xs" onClick={() => save(slot, index)} data-testid={`setup-save-${slot}`}>
              <Save aria-hidden className="size-3.5" />
              {flash?.slot === slot && flash.text === 'Saved' ? 'Saved' : 'Save'}
            </Button>
          </li>
        ))}
      </ul>
      {dialog === 'share' && (
        <ShareDialog
          onClose={() => setDialog(null)}
          title={`Share this ${pedal} setup`}
          kind="mechanical-setup"
          pedal={pedal}
          defaultName={lastSlot !== null ? (names[lastSlot - 1] ?? `My ${pedal} setup`) : `My ${pedal} setup`}
          content={config}
        />
      )}
      {dialog === 'open' && <OpenCodeDialog onClose={() => setDialog(null)} title="Open a shared setup" kind="mechanical-setup" onOpened={openedCode} />}
      {opened && (
        <OpenedSetupDialog
          share={opened}
          pedal={pedal}
          modelVersion={modelVersion}
          onClose={() => setOpened(null)}
          onLoad={(settings) => {
            setOpened(null);
            onLoad(settings);
          }}
        />
      )}
    </section>
  );
}
