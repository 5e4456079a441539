import { displayName } from '../../lib/presetNames';
import type { SessionState } from '../../lib/session/pedalSession';

export type ApplyState = 'applying' | 'apply' | 'applied' | 'upToDate' | 'idle';

export function applyState(state: Pick<SessionState, 'status' | 'saveStatus' | 'dirty' | 'loadedSlot' | 'activeSlot'>): ApplyState {
  if (state.saveStatus === 'saving') return 'applying';
  if (state.status !== 'connected') return 'idle';
  if (state.dirty || state.loadedSlot !== state.activeSlot || state.saveStatus === 'error') return 'apply';
  return state.saveStatus === 'saved' ? 'applied' : 'upToDate';
}

export function applyText(state: ApplyState, loadedSlot: number, names: string[]): string {
  switch (state) {
    case 'applying':
      return 'Applying to Board...';
    case 'applied':
      return 'Applied Successfully';
    case 'upToDate':
      return 'Applied';
    default:
      return `Apply Configuration (P${loadedSlot}: ${displayName(names[loadedSlot - 1], loadedSlot).toUpperCase()})`;
  }
}
