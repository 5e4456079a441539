// The numbers calibration works with (raw readings are 24-bit sensor counts).
export const COUNTS_PER_KG = 10523; // load-cell counts per kilogram of sensor force (brake)
export const STILL_LIMIT = 10523; // largest spread of readings that counts as still: 1 kg of brake sensor force
export const MEASURING_WINDOW_MS = 1000;
export const MINIMUM_SAMPLES = 10;
export const DISPLAY_MIN = 8_000_000; // the range bar's window, and the start of the display units
export const DISPLAY_MAX = 13_000_000; // also the largest end point
export const DISPLAY_STEP = 250; // raw counts per display unit of clutch and throttle
export const PEAK_HEAD_START = 200_000;
export const WIZARD_MIN_SPAN = 1000;
export const DEADZONE = 0.025;
export const SET_MAX_MIN_SPAN = 100;
export const BRAKE_STEP_KG = 0.1;
export const REPEAT_DELAY_MS = 400;
export const REPEAT_INTERVAL_MS = 50;
