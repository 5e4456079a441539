// Share failures as the commands give them, and the words the dialogs use for them.
import type { ShareFailure } from '../../bridge';
import { errorText } from '../errorText';

const KINDS: ShareFailure['kind'][] = ['notFound', 'rateLimited', 'refused', 'failed'];

// The command's failure object; anything else (a bridge error, say) counts as "failed" with its text.
export function shareFailure(error: unknown): ShareFailure {
  if (typeof error === 'object' && error !== null) {
    const { kind, message, retryAfter } = error as Record<string, unknown>;
    if (KINDS.includes(kind as ShareFailure['kind']) && typeof message === 'string') {
      return {
        kind: kind as ShareFailure['kind'],
        message,
        retryAfter: typeof retryAfter === 'number' && Number.isFinite(retryAfter) ? retryAfter : null,
      };
    }
  }
  return { kind: 'failed', message: errorText(error), retryAfter: null };
}

export const failed = (message: string): ShareFailure => ({ kind: 'failed', message, retryAfter: null });

// "1 minute", "5 minutes": a server's Retry-After in whole minutes, at least one.
export function minutesToWait(retryAfterSeconds: number | null, fallbackSeconds: number): string {
  const minutes = Math.max(1, Math.ceil((retryAfterSeconds ?? fallbackSeconds) / 60));
  return `${minutes} ${minutes === 1 ? 'minute' : 'minutes'}`;
}

const SHARE_RETRY_DEFAULT_S = 60;

export function shareFailureText(failure: ShareFailure): string {
  if (failure.kind === 'rateLimited') {
    return `Too many shares from this computer. Try again in ${minutesToWait(failure.retryAfter, SHARE_RETRY_DEFAULT_S)}.`;
  }
  return `Couldn't share: ${failure.message}. Try again later, or export a file.`;
}

export const NOT_A_CODE = "That isn't a share code.";

export function openFailureText(failure: ShareFailure): string {
  if (failure.kind === 'notFound') return failure.message === NOT_A_CODE ? NOT_A_CODE : "This code doesn't exist or has expired.";
  if (failure.kind === 'rateLimited') {
    return `Too many codes from this computer. Try again in ${minutesToWait(failure.retryAfter, SHARE_RETRY_DEFAULT_S)}.`;
  }
  return `Couldn't open the code: ${failure.message}.`;
}

export function deleteFailureText(code: string, failure: ShareFailure): string {
  return `Couldn't delete ${code}: ${failure.message}.`;
}
