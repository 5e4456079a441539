import { request } from './transport';

export interface DeviceSummary {
  vid: number;
  pid: number;
  manufacturer: string;
  product: string;
  serial_number: string;
}

type NoArgs = Record<string, never>;

// Every command the host answers, with its arguments and result. A Channel may appear among the
// arguments; it goes on the wire as {"__channel__": N}.
export interface Commands {
  scan_for_devices: { args: NoArgs; result: DeviceSummary[] };
  connect_device: { args: { vid: number; pid: number }; result: string };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandResult<K extends CommandName> = Commands[K]['result'];

// Commands without arguments can be called with the name alone.
type ArgsParam<K extends CommandName> =
  NoArgs extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

export function invoke<K extends CommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<CommandResult<K>> {
  return request({ cmd, args: args ?? {} }) as Promise<CommandResult<K>>;
}
