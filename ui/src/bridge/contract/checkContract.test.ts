import { describe, expect, it } from 'vitest';
import schemaText from '../command-schema.json?raw';
import { contractProblems, programFor, type CommandSchema, type SchemaType } from './checkContract';

// The interface's command map against the core's schema (regenerate the schema with
// `build/vkt-configurator --print-command-schema > ui/src/bridge/command-schema.json`; the core's side
// of the same file is checked by the e2e test command_contract).
describe('the command contract', () => {
  it('holds between commands.ts and the core', () => {
    const schema = JSON.parse(schemaText) as CommandSchema;
    // Not `new URL(..., import.meta.url)` written out, which Vite would turn into an asset's address.
    const here = import.meta.url;
    const fileName = decodeURIComponent(new URL('../commands.ts', here).pathname);
    expect(contractProblems(schema, programFor(fileName), fileName)).toEqual([]);
  });
});

// A command map of one command `c` whose args are `args`, beside the pieces the real file has.
function problemsFor(params: Record<string, SchemaType>, args: string, extra: { onlyWith?: string; more?: string } = {}) {
  const fileName = '/virtual/commands.ts';
  const text = `
    class Channel<T = unknown> { message?: T }
    type NoArgs = Record<string, never>;
    interface Point { x: number; y: number }
    export interface SimulatedPedalCommands { ${extra.onlyWith ? `c: { args: ${args}; result: null };` : ''} }
    export interface Commands extends SimulatedPedalCommands {
      ${extra.onlyWith ? '' : `c: { args: ${args}; result: null };`}
      ${extra.more ?? ''}
    }
    export type Unused = [Channel, NoArgs, Point];`;
  const schema: CommandSchema = { commands: { c: { params, ...(extra.onlyWith ? { onlyWith: extra.onlyWith } : {}) } } };
  return contractProblems(schema, programFor(fileName, text), fileName);
}

const u8: SchemaType = { type: 'u8' };
const text: SchemaType = { type: 'text' };
const point: SchemaType = { type: 'record', fields: { x: { type: 'i32' }, y: { type: 'i32' } } };

describe('contractProblems', () => {
  it.each<[string, Record<string, SchemaType>, string]>([
    ['no arguments', {}, 'NoArgs'],
    ['an integer as a number', { slot: u8 }, '{ slot: number }'],
    ['an integer as chosen numbers', { slot: u8 }, '{ slot: 1 | 2 | 3 }'],
    ['a text as chosen literals', { kind: text }, "{ kind: 'profile' | 'mechanical-setup' }"],
    ['a text as an open union', { kind: text }, "{ kind: 'profile' | (string & {}) }"],
    ['a boolean', { on: { type: 'bool' } }, '{ on: boolean }'],
    ['null where the core takes null', { v: { type: 'text', nullable: true } }, '{ v: string | null }'],
    ['a left-out argument where the core takes null', { n: { type: 'u32', nullable: true } }, '{ n?: number | null }'],
    ['anything where the core takes anything', { content: { type: 'any' } }, '{ content: unknown }'],
    ['a channel', { onEvent: { type: 'channel' } }, '{ onEvent: Channel<{ percent: number }> }'],
    ['a list', { values: { type: 'list', of: { type: 'u16' } } }, '{ values: number[] }'],
    ['a list of a fixed length as a tuple', { a: { type: 'list', of: u8, length: 3 } }, '{ a: [number, number, number] }'],
    ['a record through a named type', { p: point }, '{ p: Point }'],
    ['a nullable record', { p: { ...point, nullable: true } }, '{ p: Point | null }'],
    ['a record field that may be null', { r: { type: 'record', fields: { id: { type: 'text', nullable: true } } } }, '{ r: { id: string | null } }'],
  ])('accepts %s', (_name, params, args) => {
    expect(problemsFor(params, args)).toEqual([]);
  });

  it.each<[string, Record<string, SchemaType>, string, string]>([
    ['a text for an integer', { slot: u8 }, '{ slot: string }', 'c.slot: the core takes a number (u8), the interface types string'],
    ['a number for a text', { name: text }, '{ name: number }', 'c.name: the core takes a text (text), the interface types number'],
    ['a text for a boolean', { on: { type: 'bool' } }, "{ on: 'yes' }", 'c.on: the core takes a boolean'],
    ['a missing argument', { slot: u8, name: text }, '{ slot: number }', 'c: the core takes `name`, the interface does not pass it'],
    ['an argument the core does not take', { slot: u8 }, '{ slot: number; slotId: number }', 'c: the interface passes `slotId`, which the core does not take'],
    ['a renamed argument', { slotId: u8 }, '{ slot: number }', 'c: the core takes `slotId`'],
    ['arguments where the core takes none', {}, '{ slot: number }', 'c: the interface passes `slot`'],
    ['an optional required argument', { slot: u8 }, '{ slot?: number }', 'c.slot: optional in the interface, required by the core'],
    ['null where the core refuses it', { slot: u8 }, '{ slot: number | null }', 'c.slot: the interface allows null, the core refuses it'],
    ['no null where the core takes it', { v: { type: 'text', nullable: true } }, '{ v: string }', 'c.v: the core takes null, the interface does not allow it'],
    ['a Channel where the core takes a number', { id: u8 }, '{ id: Channel }', 'c.id: the core takes a number'],
    ['a number for a channel', { onEvent: { type: 'channel' } }, '{ onEvent: number }', 'c.onEvent: the core takes a Channel'],
    ['a list of texts for numbers', { values: { type: 'list', of: u8 } }, '{ values: string[] }', 'c.values[]: the core takes a number'],
    ['a single value for a list', { values: { type: 'list', of: u8 } }, '{ values: number }', 'c.values: the core takes a list'],
    ['an open list for a fixed length', { a: { type: 'list', of: u8, length: 3 } }, '{ a: number[] }', 'c.a: the core takes a list of exactly 3 (a tuple)'],
    ['a tuple of another length', { a: { type: 'list', of: u8, length: 3 } }, '{ a: [number, number] }', 'c.a: the core takes a list of exactly 3'],
    ['a tuple with a wrong element', { a: { type: 'list', of: u8, length: 2 } }, '{ a: [number, string] }', 'c.a[1]: the core takes a number'],
    ['a record without a field', { p: point }, '{ p: { x: number } }', 'c.p: the core takes `y`'],
    ['a record with a field too many', { p: point }, '{ p: { x: number; y: number; z: number } }', 'c.p: the interface passes `z`'],
    ['a record field typed wrong', { p: point }, '{ p: { x: number; y: string } }', 'c.p.y: the core takes a number'],
    ['an optional record field', { p: point }, '{ p: { x: number; y?: number } }', 'c.p.y: optional in the interface, required by the core'],
    ['a list for a record', { p: point }, '{ p: number[] }', 'c.p: the core takes an object'],
  ])('finds %s', (_name, params, args, problem) => {
    const problems = problemsFor(params, args);
    expect(problems.some((found) => found.startsWith(problem)), problems.join('\n')).toBe(true);
  });

  it('finds commands on one side only', () => {
    expect(problemsFor({}, 'NoArgs', { more: 'd: { args: NoArgs; result: null };' })).toEqual([
      'd: in Commands, but the core registers no such command',
    ]);
    const fileName = '/virtual/commands.ts';
    const program = programFor(fileName, 'export interface SimulatedPedalCommands {}\nexport interface Commands {}');
    expect(contractProblems({ commands: { c: { params: {} } } }, program, fileName)).toEqual([
      'c: registered by the core, missing from Commands',
    ]);
  });

  it('keeps the commands of the simulated pedal apart', () => {
    expect(problemsFor({}, 'NoArgs', { onlyWith: '--simulated-pedal' })).toEqual([]);
    // Registered only with the simulated pedal, typed among the interface's own commands.
    const fileName = '/virtual/commands.ts';
    const program = programFor(fileName, 'export interface SimulatedPedalCommands {}\nexport interface Commands { c: { args: {}; result: null } }');
    expect(contractProblems({ commands: { c: { params: {}, onlyWith: '--simulated-pedal' } } }, program, fileName)).toEqual([
      'c: registered only with --simulated-pedal, so it belongs in SimulatedPedalCommands',
    ]);
    expect(contractProblems({ commands: { c: { params: {}, onlyWith: '--other-mode' } } }, program, fileName)).toEqual([
      'c: registered only with --other-mode, which has no interface of its own here',
    ]);
  });
});
