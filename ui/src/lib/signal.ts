// A raw reading at 99 % of the 24-bit range or more is a sensor that is not there. Firmware that pulls a
// missing sensor low instead is only believed once real readings have arrived in this session.
export const NO_SIGNAL_HIGH = 16609442; // 0xFD70A2
export const NO_SIGNAL_LOW = 167773; // 0x28F5D

export function hasNoSignal(raw: number, lowReadingsDisconnect: boolean, readingReceived: boolean): boolean {
  if (raw >= NO_SIGNAL_HIGH) return true;
  return lowReadingsDisconnect && readingReceived && raw < NO_SIGNAL_LOW;
}
