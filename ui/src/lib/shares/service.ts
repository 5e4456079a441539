// Creating, opening and deleting share codes through the core's share commands, with the interface's own
// checks before and after each request. Every outcome is a value: the share, or the failure to show.
import { invoke, type ShareFailure, type ShareKind } from '../../bridge';
import { askOnce } from '../askOnce';
import { errorText } from '../errorText';
import { normalizeShareCode } from './code';
import { failed, NOT_A_CODE, shareFailure } from './failure';
import { rememberedShares, type RememberedShare } from './remembered';
import { isCreateAnswer, nameProblem, openedShare, type OpenedShare } from './rules';

export type Outcome<T> = { ok: T } | { failure: ShareFailure };

export interface NewShare {
  kind: ShareKind;
  pedal: string | null;
  name: string;
  content: unknown;
}

export async function createShare({ kind, pedal, name, content }: NewShare, now = new Date()): Promise<Outcome<RememberedShare>> {
  const problem = nameProblem(name);
  if (problem) return { failure: { kind: 'refused', message: problem, retryAfter: null } };
  let answer: unknown;
  try {
    answer = await invoke('share_create', { kind, pedal, name: name.trim(), content });
  } catch (error) {
    return { failure: shareFailure(error) };
  }
  if (!isCreateAnswer(answer)) return { failure: failed("the server's answer isn't a share") };
  const share: RememberedShare = {
    code: answer.code,
    deleteKey: answer.deleteKey,
    name: name.trim(),
    kind,
    ...(pedal !== null && { pedal }),
    sharedAt: now.toISOString(),
    expires: answer.expires,
  };
  try {
    rememberedShares.add(share);
  } catch (error) {
    // The code works all the same; only deleting it from this computer later is lost.
    console.warn('[Shares] Couldn\'t remember the code:', errorText(error));
  }
  return { ok: share };
}

// Opens what the user typed; a text that cannot be a code is refused before any request.
export async function openShare(typed: string): Promise<Outcome<OpenedShare>> {
  const code = normalizeShareCode(typed);
  if (code === null) return { failure: { kind: 'notFound', message: NOT_A_CODE, retryAfter: null } };
  let answer: unknown;
  try {
    answer = await invoke('share_open', { code });
  } catch (error) {
    return { failure: shareFailure(error) };
  }
  const share = openedShare(answer);
  return share ? { ok: share } : { failure: failed("what the server sent for this code isn't a valid share") };
}

export async function deleteShare(share: RememberedShare): Promise<Outcome<null>> {
  try {
    await invoke('share_delete', { code: share.code, deleteKey: share.deleteKey });
  } catch (error) {
    return { failure: shareFailure(error) };
  }
  try {
    rememberedShares.remove(share.code);
  } catch (error) {
    console.warn('[Shares] Couldn\'t update the list of shared codes:', errorText(error));
  }
  return { ok: null };
}

const availability = askOnce(() => invoke('shares_available'));

// Whether this build can share at all (an https server); a failing answer counts as no, and is asked again.
export function sharesAvailable(): Promise<boolean> {
  return availability.get().then(
    (answer) => answer === true,
    () => false,
  );
}

// For tests: forget what this run learned.
export function forgetSharesAvailable(): void {
  availability.forget();
}
