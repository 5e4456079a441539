import { describe, expect, it } from 'vitest';

import { latestOnly } from './latestOnly';

describe('latestOnly', () => {
  it('keeps only the newest request current, whatever order the answers come in', () => {
    const scans = latestOnly();
    const first = scans.begin();
    expect(first()).toBe(true);
    const second = scans.begin();
    expect([first(), second()]).toEqual([false, true]);
    // The older answer arriving last still must not count.
    expect(first()).toBe(false);
  });

  it('drops every request in flight on invalidate, and later requests are current again', () => {
    const scans = latestOnly();
    const pending = scans.begin();
    scans.invalidate();
    expect(pending()).toBe(false);
    expect(scans.begin()()).toBe(true);
  });

  it('keeps separate kinds apart', () => {
    const scans = latestOnly();
    const connects = latestOnly();
    const scan = scans.begin();
    connects.begin();
    expect(scan()).toBe(true);
  });
});
