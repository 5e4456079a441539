// The services the maker server offers, in the order their routes are tried. A new service is one module
// exporting `name` and `register(router, context)`, added to this list before `files`.
import * as firmware from './firmware.mjs';
import * as stats from './stats.mjs';
import * as notices from './notices.mjs';
import * as shares from './shares.mjs';
import * as support from './support.mjs';
import * as appUpdate from './app_update.mjs';
import * as mechanism from './mechanism.mjs';
import * as files from './files.mjs';

export const services = [firmware, stats, notices, shares, support, appUpdate, mechanism, files];
