// Gathers what a diagnostics upload can hold: the system log from the core, this interface's own log and,
// with a pedal connected, the snapshot of its settings; everything is free of personal details before it
// leaves this function, so that not even the dialog shows them.
import { invoke } from '../../bridge';
import { logText, storedLogs } from '../logCapture';
import { supportCode } from '../supportCode';
import { redact } from './redact';
import { readPedalSnapshot } from './snapshot';
import type { Collected } from './upload';

export interface CollectContext {
  appVersion: string;
  // The connected pedal's firmware version; null without a pedal.
  firmwareVersion: string | null;
  connected: boolean;
}

export interface Collection extends Collected {
  // A pedal was connected but gave no identifier: its part is not offered.
  pedalUnreadable: boolean;
}

export async function collectDiagnostics(context: CollectContext): Promise<Collection> {
  const systemLog = await invoke('support_system_log');
  const personal = { home: systemLog.home, user: systemLog.user, os: systemLog.os };
  const clean = (text: string) => redact(text, personal);
  const snapshot = context.connected ? await readPedalSnapshot(invoke) : null;
  const pedal = snapshot?.uid ? { supportCode: supportCode(snapshot.uid), settings: clean(snapshot.settings) } : null;
  return {
    versions: {
      appVersion: context.appVersion,
      buildKind: 'customer',
      os: systemLog.os,
      osVersion: systemLog.osVersion,
      firmwareVersion: context.connected ? context.firmwareVersion : null,
    },
    pedal,
    pedalUnreadable: context.connected && pedal === null,
    frontendLog: clean(logText(storedLogs())),
    systemLog: clean(systemLog.text),
  };
}
