import { describe, expect, it } from 'vitest';

import { fnv1a64, identifierBytes, supportCode } from './supportCode';

describe('the support code', () => {
  it.each([
    // Published FNV-1a 64 values: the empty input is the offset basis; "a" is 0xaf63dc4c8601ec8c.
    [[], 0xcbf29ce484222325n],
    [[0x61], 0xaf63dc4c8601ec8cn],
  ])('hashes %j as FNV-1a', (bytes, hash) => {
    expect(fnv1a64(bytes)).toBe(hash);
  });

  it('reads the identifier as bytes, skipping separators and pairs that are not hex', () => {
    expect(identifierBytes('00:11:22')).toEqual([0x00, 0x11, 0x22]);
    expect(identifierBytes('0a-1B 2c')).toEqual([0x0a, 0x1b, 0x2c]);
    expect(identifierBytes('00zz11')).toEqual([0x00, 0x11]);
  });

  it('writes the hash of 00:11:22 in four groups', () => {
    const expected = fnv1a64([0x00, 0x11, 0x22]).toString(16).toUpperCase().padStart(16, '0');
    expect(supportCode('00:11:22')).toBe(expected.match(/.{4}/g)!.join('-'));
    expect(supportCode('00:11:22')).toMatch(/^[0-9A-F]{4}(-[0-9A-F]{4}){3}$/);
    expect(supportCode('00-11-22')).toBe(supportCode('001122'));
  });
});
