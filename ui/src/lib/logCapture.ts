import { hostLog, type LogLevel } from '../bridge';
import { errorText } from './errorText';
import { readJson, removeKey, writeTextOrThrow } from './storage';

export const LOG_KEY = 'vkt_error_logs';
export const LOG_LIMIT = 100;

export type LogEntryLevel = 'info' | 'warn' | 'error';

export interface LogEntry {
  timestamp: string;
  level: LogEntryLevel;
  message: string;
  stack?: string;
}

const HOST_LEVEL: Record<LogEntryLevel, LogLevel> = { info: 3, warn: 4, error: 5 };

type ConsoleMethod = 'log' | 'info' | 'warn' | 'error';

// The console as it was before capture, so that capture's own complaints do not loop back into it.
const original: Record<ConsoleMethod, (...args: unknown[]) => void> = {
  log: (...args) => console.log(...args),
  info: (...args) => console.info(...args),
  warn: (...args) => console.warn(...args),
  error: (...args) => console.error(...args),
};

let hostLogFailed = false;
const listeners = new Set<() => void>();

function isEntry(value: unknown): value is LogEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  return (
    typeof entry.timestamp === 'string' &&
    (entry.level === 'info' || entry.level === 'warn' || entry.level === 'error') &&
    typeof entry.message === 'string' &&
    (entry.stack === undefined || typeof entry.stack === 'string')
  );
}

export function storedLogs(): LogEntry[] {
  const stored = readJson(LOG_KEY);
  return Array.isArray(stored) ? stored.filter(isEntry) : [];
}

export function clearLogs(): void {
  removeKey(LOG_KEY);
  for (const listener of listeners) listener();
}

export function onLogsChanged(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// "fn@file:line:col" for the host log, from the first stack frame outside this file.
function callerLocation(): { location: string; file: string; line: number } {
  const frames = (new Error().stack ?? '').split('\n').slice(1);
  for (const frame of frames) {
    if (frame.includes('logCapture')) continue;
    const v8 = /^\s*at (?:(.*?) \()?(.*):(\d+):(\d+)\)?$/.exec(frame);
    const other = v8 ? null : /^(.*?)@(.*):(\d+):(\d+)$/.exec(frame.trim());
    const match = v8 ?? other;
    if (match) {
      const name = match[1] || 'anonymous';
      return { location: `${name}@${match[2]}:${match[3]}:${match[4]}`, file: match[2]!, line: Number(match[3]) };
    }
  }
  return { location: 'unknown@unknown:0:0', file: 'unknown', line: 0 };
}

export function logEntry(level: LogEntryLevel, message: string, stack?: string): void {
  const entry: LogEntry = { timestamp: new Date().toISOString(), level, message, ...(stack ? { stack } : {}) };
  try {
    writeTextOrThrow(LOG_KEY, JSON.stringify([entry, ...storedLogs()].slice(0, LOG_LIMIT)));
  } catch (error) {
    original.error('Failed to write to local error log', error);
  }
  for (const listener of listeners) listener();

  const { location, file, line } = callerLocation();
  hostLog(HOST_LEVEL[level], stack ? `${message}\n${stack}` : message, location, file, line).catch((error: unknown) => {
    if (hostLogFailed) return;
    hostLogFailed = true;
    original.error('Failed to write to the system log file', error);
  });
}

function argumentText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (value instanceof Error) return String(value);
  if (typeof value === 'object' && value !== null) {
    try {
      return JSON.stringify(value);
    } catch {
      // A cycle: the object's own text is all there is to say.
      return Object.prototype.toString.call(value);
    }
  }
  return String(value);
}

export function messageText(args: unknown[]): string {
  return args.map(argumentText).join(' ');
}

let installed = false;

export function installLogCapture(): void {
  if (installed) return;
  installed = true;
  const wrap = (method: ConsoleMethod, level: LogEntryLevel) => {
    original[method] = console[method].bind(console);
    console[method] = (...args: unknown[]) => {
      original[method](...args);
      const last = args[args.length - 1];
      const stack = level === 'error' && last instanceof Error ? last.stack : undefined;
      logEntry(level, messageText(args), stack);
    };
  };
  wrap('log', 'info');
  wrap('info', 'info');
  wrap('warn', 'warn');
  wrap('error', 'error');

  window.addEventListener('error', (event: ErrorEvent) => {
    const error: unknown = event.error;
    const message = error instanceof Error ? error.message : event.message;
    logEntry('error', `[Uncaught] ${message}`, error instanceof Error ? error.stack : undefined);
  });
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    logEntry('error', `[Promise Rejected] ${errorText(reason)}`, reason instanceof Error ? reason.stack : undefined);
  });
}

export function logText(entries: LogEntry[]): string {
  return entries
    .map((entry) => `[${entry.timestamp}] [${entry.level.toUpperCase()}] ${entry.message}\n${entry.stack ? `Stack: ${entry.stack}\n` : ''}`)
    .join('\n');
}
