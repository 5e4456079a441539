import { installFakeHost, type Reply } from './fakeHost';
import { FakePedal } from './fakePedal';

const PEDAL_COMMANDS = new Set([
  'scan_for_devices', 'connect_device', 'read_live_values', 'read_device_uid', 'read_firmware_info',
  'read_calibration', 'write_calibration', 'read_active_calibration', 'set_active_calibration', 'read_curve',
  'write_curve', 'read_active_curve', 'set_active_preset', 'read_preset_name', 'write_preset_name',
  'read_brake_zero', 'write_brake_zero', 'read_brake_linearization',
]);

// The desktop host as the program answers today, with a fake pedal behind the pedal commands. `other`
// answers any further command or host service; what it leaves out fails as a command not built yet.
export function installPedalHost(
  pedal = new FakePedal(),
  other: (request: Record<string, unknown>) => Reply | Promise<Reply> | undefined = () => undefined,
) {
  const postMessage = installFakeHost(async (request) => {
    const answered = other(request);
    if (answered) return answered;
    if (request.host === 'version') return { ok: '1.2.3' };
    if (typeof request.host === 'string') return { ok: null };
    const cmd = request.cmd as string;
    if (!PEDAL_COMMANDS.has(cmd)) return { error: `${cmd} is not available in this version yet` };
    try {
      return { ok: await pedal.invoke(cmd as never, request.args as never) };
    } catch (error) {
      return { error };
    }
  });
  return { pedal, postMessage };
}
