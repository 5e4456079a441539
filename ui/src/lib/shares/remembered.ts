// The share codes this computer created, with the keys that delete them ("vktSharedCodes", newest first).
import type { ShareKind } from '../../bridge';
import { hasTexts, StoredList } from '../storedList';
import { isShareCode } from './code';
import { SHARE_KINDS } from './rules';

export interface RememberedShare {
  code: string;
  deleteKey: string;
  name: string;
  kind: ShareKind;
  pedal?: string;
  sharedAt: string;
  expires: string;
}

function isRemembered(value: unknown): value is RememberedShare {
  return (
    hasTexts(value, ['code', 'deleteKey', 'name', 'kind', 'sharedAt', 'expires']) &&
    isShareCode(value.code) &&
    SHARE_KINDS.includes(value.kind as ShareKind) &&
    (value.pedal === undefined || typeof value.pedal === 'string')
  );
}

export const rememberedShares = new StoredList<RememberedShare>('vktSharedCodes', isRemembered, 50, (share) => share.code);
