import type { BrakeLinearization, CalibrationConfig, CommandArgs, CommandName, CommandResult, FirmwareInfo, LiveValues } from '../bridge';
import { PEDAL_PID, PEDAL_VID } from '../lib/pedal';

const linear = () => Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));

export function calibration(offset = 9_000_000, scale = 2_000_000): CalibrationConfig {
  return { report_id: 2, ch1_offset: offset, ch2_offset: offset, ch3_offset: offset, ch1_scale: scale, ch2_scale: scale, ch3_scale: scale };
}

type Failure = string | ((args: Record<string, unknown>) => string | null);

// An in-memory pedal that answers the pedal commands as the program does, with switches for the faults a
// test needs: a command that fails, the pedal gone from the bus, and a pedal that doesn't keep what it is sent.
export class FakePedal {
  calibrations = new Map<number, CalibrationConfig>();
  curves = new Map<number, { accelerator: number[]; brake: number[]; clutch: number[] }>();
  names = new Map<number, string>();
  activeCalibration = 1;
  activeCurve = 1;
  firmware: FirmwareInfo | null = {
    layout: 1, major: 1, minor: 2, patch: 0, minAppMajor: 1, minAppMinor: 0, buildId: 'sim', signingKey: 'dev',
  };
  uid = '00:11:22:33:44:55:66:77:88:99:AA:BB';
  live: LiveValues = { raw: { ch1: 9_500_000, ch2: 9_500_000, ch3: 9_500_000 }, gamepad: { axis_1: 16384, axis_2: 32768, axis_3: 65535 } };
  present = true;
  failures = new Map<CommandName, Failure>();
  // Called before each command is answered, so that a test can hold or reorder answers.
  gate: ((cmd: CommandName, args: Record<string, unknown>) => Promise<void> | void) | null = null;
  // What the pedal keeps of a written calibration (the identity by default).
  keepCalibration = (config: CalibrationConfig) => config;
  keepActivePreset = true;
  // 0 means the pedal holds none.
  brakeZero = 8_800_000;
  linearization: BrakeLinearization = { enabled: false, startCounts: 0, stepCounts: 1000, tableId: 0, footCenti: [] };
  calls: { cmd: CommandName; args: Record<string, unknown> }[] = [];

  constructor() {
    for (let slot = 1; slot <= 10; slot++) {
      this.calibrations.set(slot, calibration(9_000_000 + slot, 2_000_000));
      this.curves.set(slot, { accelerator: linear(), brake: linear(), clutch: linear() });
      this.names.set(slot, `Preset ${slot}`);
    }
  }

  count(cmd: CommandName): number {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }

  invoke = async <K extends CommandName>(cmd: K, ...[args]: [args?: CommandArgs<K>]): Promise<CommandResult<K>> => {
    const given = (args ?? {}) as Record<string, unknown>;
    this.calls.push({ cmd, args: given });
    await this.gate?.(cmd, given);
    const failure = this.failures.get(cmd);
    const failed = typeof failure === 'function' ? failure(given) : failure;
    if (failed) throw failed;
    return this.#answer(cmd, given) as CommandResult<K>;
  };

  #answer(cmd: CommandName, args: Record<string, unknown>): unknown {
    const slot = (args.slot ?? args.slotId) as number;
    if (cmd === 'scan_for_devices') {
      return this.present
        ? [{ vid: PEDAL_VID, pid: PEDAL_PID, manufacturer: 'Vektorik', product: 'VKT Pedals', serial_number: 'X' }]
        : [];
    }
    if (!this.present) throw cmd === 'connect_device' ? 'VKT Pedals not found' : 'Device not connected';
    switch (cmd) {
      case 'connect_device':
        return 'Connected';
      case 'read_live_values':
        return structuredClone(this.live);
      case 'read_device_uid':
        return this.uid;
      case 'read_firmware_info':
        return this.firmware;
      case 'read_active_calibration':
        return this.activeCalibration;
      case 'read_active_curve':
        return this.activeCurve;
      case 'read_calibration':
        return { ...this.calibrations.get(slot)! };
      case 'read_curve':
        return structuredClone(this.curves.get(slot)!);
      case 'write_calibration':
        this.calibrations.set(slot, this.keepCalibration(args.config as CalibrationConfig));
        return 'ok';
      case 'write_curve':
        this.curves.set(slot, { accelerator: [...(args.accelerator as number[])], brake: [...(args.brake as number[])], clutch: [...(args.clutch as number[])] });
        return 'ok';
      case 'set_active_calibration':
        this.activeCalibration = slot;
        return 'ok';
      case 'set_active_preset':
        if (this.keepActivePreset) this.activeCurve = slot;
        return 'ok';
      case 'read_preset_name':
        return this.names.get(slot)!;
      case 'write_preset_name':
        this.names.set(slot, args.name as string);
        return 'ok';
      case 'read_brake_zero':
        return this.brakeZero;
      case 'write_brake_zero':
        this.brakeZero = args.zeroRaw as number;
        return 'Brake zero saved';
      case 'read_brake_linearization':
        return structuredClone(this.linearization);
      case 'write_brake_linearization':
        this.linearization = structuredClone(args.linearization as BrakeLinearization);
        return 'Brake linearization saved';
      default:
        throw `command ${cmd} not found`;
    }
  }
}
