// What the support service's answers mean to the user. Refusals come back as answers with a status, not
// as errors of the command; only a call that never reached the service fails.
import type { ServiceReply } from '../../bridge';
import { errorText } from '../errorText';
import { minutesToWait } from '../shares/failure';

const UPLOAD_RETRY_DEFAULT_S = 3600;

export interface Receipt {
  code: string;
  deleteKey: string;
  deleteAfter: string;
}

function parsed(body: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(body);
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export type SendOutcome = { receipt: Receipt } | { problem: string };

export function sendOutcome(reply: ServiceReply): SendOutcome {
  const body = parsed(reply.body);
  if (reply.status === 201 && body && typeof body.code === 'string' && typeof body.deleteKey === 'string' && typeof body.deleteAfter === 'string') {
    return { receipt: { code: body.code, deleteKey: body.deleteKey, deleteAfter: body.deleteAfter } };
  }
  if (reply.status === 429) {
    return { problem: `Too many uploads from this computer. Try again in ${minutesToWait(reply.retryAfter, UPLOAD_RETRY_DEFAULT_S)}.` };
  }
  const error = body && typeof body.error === 'object' && body.error !== null ? (body.error as Record<string, unknown>) : null;
  const reason = typeof error?.message === 'string' ? error.message : `the server answered ${reply.status}`;
  return { problem: sendProblem(reason) };
}

export function sendProblem(reason: string): string {
  return `Couldn't send the diagnostics: ${reason}. Try again later, or use Email Support.`;
}

export const sendFailure = (error: unknown): SendOutcome => ({ problem: sendProblem(errorText(error)) });

// Null when the upload is gone from the server (deleted now, or before).
export function deleteProblem(code: string, reply: ServiceReply): string | null {
  if (reply.status === 204 || reply.status === 404) return null;
  return `Couldn't delete ${code}: the server answered ${reply.status}. Try again later.`;
}

export const deleteFailure = (code: string, error: unknown) => `Couldn't delete ${code}: ${errorText(error)}. Try again later.`;
