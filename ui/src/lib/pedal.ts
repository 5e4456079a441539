// What the interface fixes about the pedal itself.
export const PEDAL_VID = 1155; // 0x0483
export const PEDAL_PID = 42357; // 0xA575

export type ChannelKey = 'ch1' | 'ch2' | 'ch3';
export type AxisKey = 'axis_1' | 'axis_2' | 'axis_3';

export interface ChannelInfo {
  index: 0 | 1 | 2;
  key: ChannelKey;
  axis: AxisKey;
  name: 'Clutch' | 'Brake' | 'Throttle';
  tag: string;
}

// Clutch, brake, throttle: the order of every per-channel list (validation, curves, cards).
export const CHANNELS: readonly ChannelInfo[] = [
  { index: 0, key: 'ch1', axis: 'axis_1', name: 'Clutch', tag: 'Ch 1' },
  { index: 1, key: 'ch2', axis: 'axis_2', name: 'Brake', tag: 'Ch 2' },
  { index: 2, key: 'ch3', axis: 'axis_3', name: 'Throttle', tag: 'Ch 3' },
];

export const SLOTS = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10] as const;

export function isPedal(device: { vid: number; pid: number }): boolean {
  return device.vid === PEDAL_VID && device.pid === PEDAL_PID;
}

// "0a:1B:..." becomes "0A1B...": the form the pedal's identifier is stored and compared in.
export function normalizePedalId(text: string): string | null {
  const hex = text.replace(/[^0-9a-fA-F]/g, '').toUpperCase();
  return hex.length > 0 ? hex : null;
}
