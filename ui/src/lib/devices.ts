import type { DeviceSummary } from '../bridge';

// As lsusb writes it: "1209:00a1".
export function usbId(device: Pick<DeviceSummary, 'vid' | 'pid'>): string {
  const hex = (value: number) => value.toString(16).padStart(4, '0');
  return `${hex(device.vid)}:${hex(device.pid)}`;
}

// The program's built-in pedal, offered when no hardware is plugged in, names itself so.
export function isSimulated(device: Pick<DeviceSummary, 'product'>): boolean {
  return device.product.includes('Simulated');
}
