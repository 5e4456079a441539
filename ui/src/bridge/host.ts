import { request } from './transport';

// The same numbering as the program's log: 1 trace, 2 debug, 3 info, 4 warn, 5 error.
export type LogLevel = 1 | 2 | 3 | 4 | 5;
export type MessageKind = 'error' | 'warning' | 'info';

export async function appVersion(): Promise<string> {
  return (await request({ host: 'version' })) as string;
}

export async function hostLog(
  level: LogLevel,
  message: string,
  location: string,
  file: string,
  line: number,
  keyValues: Record<string, string> = {},
): Promise<void> {
  await request({ host: 'log', level, message, location, file, line, keyValues });
}

export async function messageBox(title: string, message: string, kind: MessageKind): Promise<void> {
  await request({ host: 'message', title, message, kind });
}

export async function openUrl(url: string): Promise<void> {
  await request({ host: 'open_url', url });
}
