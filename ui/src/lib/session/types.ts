import type { BrakeLinearization, invoke as bridgeInvoke, LiveValues } from '../../bridge';
import type { Compatibility, FirmwareInformation } from '../firmware';
import type { Profile } from '../profile';

export type Invoke = typeof bridgeInvoke;

export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected' | 'updating';
export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export interface BrakeValues {
  zero: number;
  // False while the zero is a default or this computer's value for a pedal that holds none.
  measured: boolean;
  linearization: BrakeLinearization | null;
}

export const DEFAULT_BRAKE_ZERO = 8793125;

// What the views show of the session. Each part of the session writes its own fields.
export interface SessionState {
  // connection
  status: ConnectionStatus;
  paused: boolean;
  firmware: FirmwareInformation | null;
  pedalId: string | null;
  appVersion: string | null;
  compatibility: Compatibility | null;
  activeSlot: number;
  // edited profile and apply
  loadedSlot: number;
  profile: Profile | null;
  saved: Profile | null;
  dirty: boolean;
  saveStatus: SaveStatus;
  lastError: string | null;
  applyProblem: string | null;
  loadingSlot: number | null;
  copyingSlot: number | null;
  // presets (index 0 is slot 1)
  presetNames: string[];
  presetProblem: string | null;
  // brake
  brake: BrakeValues;
}

export interface LiveState extends LiveValues {
  // At least one reading arrived in this session.
  received: boolean;
}

export const ZERO_LIVE: LiveState = {
  raw: { ch1: 0, ch2: 0, ch3: 0 },
  gamepad: { axis_1: 0, axis_2: 0, axis_3: 0 },
  received: false,
};

export interface SessionDeps {
  invoke: Invoke;
  appVersion: () => Promise<string>;
  isHidden?: () => boolean;
  hasFocus?: () => boolean;
  // Calls back at the next display frame with its time stamp (on the clock of `now`); returns a cancel function.
  nextFrame?: (callback: (time?: number) => void) => () => void;
  // Live-value rate while the window is not focused, in Hz (0 means every display frame).
  backgroundRate?: () => number;
  now?: () => number;
}

export const LIVE_VIEW_INTERVAL_MS = 16;
export const POLL_ERROR_LIMIT_MS = 2000;
export const HIDDEN_POLL_MS = 1000;
export const RETURN_TO_SETUP_MS = 60000;
export const RECONNECT_AFTER_LOSS_MS = 5000;
export const SEQUENCE_RETRY_MS = 1000;
export const LOOP_START_DELAY_MS = 1000;
export const PRESENCE_INTERVAL_MS = 1000;
export const READ_BACK_DELAY_MS = 30;

export const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
